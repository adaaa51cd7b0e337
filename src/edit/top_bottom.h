// The t and b built-ins: the first screenful of the list with the cursor on
// its first entry, and the last screenful with the cursor on its first row.
// Ctrl-PgUp and Ctrl-PgDn call them too.
#pragma once

#include "core/arena.h"

namespace kivo {

int top_command(const char* text, Handle entry);
int bottom_command(const char* text, Handle entry);

}  // namespace kivo
