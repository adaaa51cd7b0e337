// What a command text means: a built-in, an entry jump, a recall of the last
// command, or a command for the host shell.
#pragma once

#include <cstdint>

#include "core/arena.h"

namespace kivo {

// What the interpreter keeps between command lines.
struct CommandLineState {
  // field_offset as it stood when execute_command last began (it then sets
  // field_offset to 0); the w command keeps it for the field it leaves.
  uint16_t executed_field_offset = 0;
  // The entry whose own command line runs now (0: none, or a key's text):
  // a handler that reads the list again leaves that line out of what it
  // keeps, since it has run.
  Handle running_line = 0;
};
extern CommandLineState command_line_state;

void reset_command_line_state();

// text: a command text, or nullptr to take the entry's command line; entry:
// an entry of the current level, or 0 for its first entry.  Returns 0, or the
// error that was put on the entry's line.
int execute_command(const char* text, Handle entry);
// The command text of a function key or Alt-key macro.
void run_key_command(const char* text);

}  // namespace kivo
