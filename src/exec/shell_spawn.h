// Running the command processor for one command, with kivo kept in memory:
// on this host there is no conventional memory to free and nothing to swap
// out, so every command runs directly.
#pragma once

namespace kivo {

// Runs program as `program -c command`, or interactively when command is
// nullptr, in the working directory, with the process environment.  Returns
// the exit status (0-255), 128 + n for a child ended or stopped by signal n,
// or the message code of a shell that could not be started
// (ERR_COMMAND_NOT_FOUND, ERR_ACCESS_DENIED, ERR_NO_MEMORY, ERR_INVALID_FORMAT,
// ERR_UNEXPECTED_DOS_ERROR for anything else).
int run_in_place(const char* program, const char* command);

// Whether every process of the process group has stopped (or ended): the
// shell that runs a command stops at once on Ctrl-Z, while the command
// itself (less, an editor) may still be putting the terminal back.
bool process_group_stopped(int group);

}  // namespace kivo
