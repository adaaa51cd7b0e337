// Calls that go up a floor: the editors run command lines and the commands
// of function and Alt keys, which the command interpreter above them
// understands (the interpreter runs editors, so the cycle is real); the list
// screen has the lines it is about to draw read at once when a directory's
// metadata is still being read in the background (lists/background_read.h).
// Start-up fills the entries in (startup/wiring.cpp) and checks them; a call
// through an entry that was never filled stops the program with a message
// naming it rather than doing nothing.
#pragma once

#include "core/arena.h"

namespace kivo {

struct UpCalls {
  int (*execute_command)(const char* text, Handle entry);
  void (*run_key_command)(const char* text);
  bool (*read_pending_entries)(Handle first, uint32_t count);
};
extern UpCalls up_calls;

// Stops the program when an entry of up_calls is empty, naming it.
void require_up_calls();

// Each through its entry in up_calls, with the callee's own signature.
int up_execute_command(const char* text, Handle entry);
void up_run_key_command(const char* text);
bool up_read_pending_entries(Handle first, uint32_t count);

// Says on standard error that what was never wired in, then aborts: a
// program put together wrongly must not run on silently.
[[noreturn]] void wiring_fault(const char* what);

}  // namespace kivo
