/*
 * Forwards calls from this floor through one table of function pointers, which must be filled
 * before the first call. Each forwarder tests its own pointer first, so an empty entry ends the
 * program with a message naming it instead of a jump through null.
 */
#include "core/up_calls.h"

#include <cstdio>
#include <cstdlib>

namespace kivo {

// Zeroed before any file's static initialiser runs, so the null tests hold from the start.
UpCalls up_calls{};

void wiring_fault(const char* what) {
  std::fprintf(stderr, "kivo: %s was never wired in at start-up\n", what);
  std::abort();
}

void require_up_calls() {
  if (up_calls.execute_command == nullptr) wiring_fault("up_calls.execute_command");
  if (up_calls.run_key_command == nullptr) wiring_fault("up_calls.run_key_command");
  if (up_calls.read_pending_entries == nullptr) wiring_fault("up_calls.read_pending_entries");
}

int up_execute_command(const char* text, Handle entry) {
  if (up_calls.execute_command == nullptr) wiring_fault("up_calls.execute_command");
  return up_calls.execute_command(text, entry);
}

void up_run_key_command(const char* text) {
  if (up_calls.run_key_command == nullptr) wiring_fault("up_calls.run_key_command");
  up_calls.run_key_command(text);
}

bool up_read_pending_entries(Handle first, uint32_t count) {
  if (up_calls.read_pending_entries == nullptr) wiring_fault("up_calls.read_pending_entries");
  return up_calls.read_pending_entries(first, count);
}

}  // namespace kivo
