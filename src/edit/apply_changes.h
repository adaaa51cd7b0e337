// The x command: applies every pending rename, attribute, date and time
// change of the current level and runs its pending command lines.
#pragma once

#include "core/arena.h"

namespace kivo {

int apply_changes(const char* text, Handle entry);

}  // namespace kivo
