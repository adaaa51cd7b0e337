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
// ERR_CANNOT_START when no process can be made now, ERR_UNEXPECTED_DOS_ERROR
// for anything else).  *started, when given, says whether the shell started.
int run_in_place(const char* program, const char* command, bool* started = nullptr);

// Whether every process of the process group has stopped (or ended): the
// shell that runs a command stops at once on Ctrl-Z, while the command
// itself (less, an editor) may still be putting the terminal back.
bool process_group_stopped(int group);

#ifdef KIVO_TEST_SEAMS  // test builds only (CMakeLists.txt)
// Test seam: every start fails with errno error, as a process limit fails
// them, before anything runs; 0 lets them run again.
void refuse_spawns(int error);
#endif

}  // namespace kivo
