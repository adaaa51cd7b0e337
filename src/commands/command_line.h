// What a command text means: a built-in, an entry jump, a recall of the last
// command, or a command for the host shell.
#pragma once

#include "core/arena.h"

namespace kivo {

// text: a command text, or nullptr to take the entry's command line; entry:
// an entry of the current level, or 0 for its first entry.
int execute_command(const char* text, Handle entry);
// The command text of a function key or Alt-key macro.
void run_key_command(const char* text);

}  // namespace kivo
