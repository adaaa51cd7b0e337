// Running a command text through the host shell on behalf of one entry.
#pragma once

#include "core/arena.h"

namespace kivo {

// Runs the sub-commands of text (split at the separator) for entry; the
// result goes on the entry's line.  Returns 1, ERR_NOT_EXECUTED_ESC when the
// user cancelled at the pause prompt, or COMMAND_NOT_STARTED when the shell
// could not be started and nothing of the text ran: the line is not done.
constexpr int COMMAND_NOT_STARTED = 2;
int run_dos_command(const char* text, Handle entry);

}  // namespace kivo
