/*
 * Spends an optional budget of thread starts, shared atomically between callers, and counts its
 * own refusals together with the system's.
 */
#include "core/threads.h"

#include <atomic>

namespace kivo {

namespace {

std::atomic<uint32_t> allowance{UINT32_MAX};
std::atomic<uint32_t> refused{0};

}  // namespace

bool thread_start_allowed() {
  uint32_t left = allowance.load();
  while (left != UINT32_MAX) {
    if (left == 0) {
      ++refused;
      return false;
    }
    // A failed exchange reloads left, so of two callers racing for the last start only one gets
    // it.
    if (allowance.compare_exchange_weak(left, left - 1)) return true;
  }
  return true;
}

void thread_start_refused() { ++refused; }

#ifdef KIVO_TEST_SEAMS  // test builds only (CMakeLists.txt)
void refuse_threads_after(uint32_t allowed) {
  allowance = allowed;
  refused = 0;
}

uint32_t threads_refused() { return refused.load(); }
#endif

}  // namespace kivo
