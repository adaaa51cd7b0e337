// The memory managers a command could be swapped out to, and running the
// command processor with the program kept in memory.  On this host there is
// no conventional memory to free: the detectors find nothing, no swap file
// is ever made, and every command runs directly.
#pragma once

namespace kivo {

// Nonzero when an extended-memory driver is present: never here.
int detect_xms();
// The expanded-memory version (major * 10 + minor), 0 when absent: always 0.
int detect_ems();
// Start-up preparation for running in place: nothing to prepare here.
void detect_save_area();

// Runs program as `program -c command`, or interactively when command is
// nullptr, in the working directory, with the process environment.  Returns
// the exit status (0-255), 128 + n for a child ended or stopped by signal n,
// or the message code of a shell that could not be started
// (ERR_COMMAND_NOT_FOUND, ERR_ACCESS_DENIED, ERR_NO_MEMORY, ERR_INVALID_FORMAT,
// ERR_UNEXPECTED_DOS_ERROR for anything else).
int run_in_place(const char* program, const char* command);

}  // namespace kivo
