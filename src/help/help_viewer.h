// The help viewer: the topic menu and the topic texts of the help file.
#pragma once

#include "core/arena.h"

namespace kivo {

// The h built-in.  Errors go on entry's line.  Returns 0.
int show_help(const char* text, Handle entry);

}  // namespace kivo
