// Starting a thread, which the system may refuse: a limit on the processes
// of a user (RLIMIT_NPROC) counts threads too, and std::thread then throws.
// Every thread kivo starts is an aid to speed, never a need: on a refusal
// the caller does the work on its own thread, more slowly, and nothing
// pending is lost.
#pragma once

#include <cstdint>
#include <system_error>
#include <thread>
#include <utility>

namespace kivo {

// False when this start is to be refused for a test (refuse_threads_after).
bool thread_start_allowed();
// Counts a start the system refused.
void thread_start_refused();

// Starts body on thread; false when the system (or a test) refuses.
template <class Body>
bool try_start_thread(std::thread& thread, Body&& body) {
  if (!thread_start_allowed()) return false;
  try {
    thread = std::thread(std::forward<Body>(body));
    return true;
  } catch (const std::system_error&) {
    thread_start_refused();
    return false;
  }
}

#ifdef KIVO_TEST_SEAMS  // test builds only (CMakeLists.txt)
// Test seam: the next `allowed` starts go ahead and every one after is
// refused, as a process limit refuses them; UINT32_MAX lets all go ahead.
void refuse_threads_after(uint32_t allowed);
// Starts refused since the last refuse_threads_after, by the seam or the
// system.
uint32_t threads_refused();
#endif

}  // namespace kivo
