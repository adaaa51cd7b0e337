// Running a command text through the host shell on behalf of one entry.
#pragma once

#include "core/arena.h"

namespace kivo {

// Runs the sub-commands of text (split at the separator) for entry; the
// result goes on the entry's line.  Returns 1, or ERR_NOT_EXECUTED_ESC when the
// user cancelled at the pause prompt.
int run_dos_command(const char* text, Handle entry);

}  // namespace kivo
