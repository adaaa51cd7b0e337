// The level built-ins: l opens a level or switches to another one, q closes
// the current level (or ends the program on the last one), c ends the
// program.
#pragma once

#include "core/arena.h"

namespace kivo {

int level_command(const char* text, Handle entry);
int quit_level_command(const char* text, Handle entry);
int end_program_command(const char* text, Handle entry);

}  // namespace kivo
