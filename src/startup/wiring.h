// The program put together: what the floors below cannot name, handed down
// to them at start-up.  Start-up and the tests' fresh state both call it.
#pragma once

#include "core/up_calls.h"

namespace kivo {

// The interpreter's entries for the editors below it.
UpCalls program_up_calls();

// Fills up_calls from calls and checks that every entry is there (a missing
// one stops the program with its name), then hands every subsystem's state
// reset to reset_program_state().
void wire_program(const UpCalls& calls = program_up_calls());

}  // namespace kivo
