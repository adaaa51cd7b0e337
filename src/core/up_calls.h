// Calls that go up a floor.  The editors run command lines and the commands
// of function and Alt keys, which the command interpreter above them
// understands; the interpreter hands host commands to the shell runner and
// h to the help viewer, both above it.  Each of those fills in its entry as
// the program is loaded; an entry left empty does nothing and returns 0.
#pragma once

#include "core/arena.h"

namespace kivo {

struct UpCalls {
  int (*execute_command)(const char* text, Handle entry);
  void (*run_key_command)(const char* text);
  int (*run_dos_command)(const char* text, Handle entry);
  int (*show_help)(const char* text, Handle entry);
};
extern UpCalls up_calls;

// Each through its entry in up_calls, with the callee's own signature, so
// that a table of handlers can hold them.
int up_execute_command(const char* text, Handle entry);
void up_run_key_command(const char* text);
int up_run_dos_command(const char* text, Handle entry);
int up_show_help(const char* text, Handle entry);

}  // namespace kivo
