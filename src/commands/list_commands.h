// The a and r built-ins: add a file specification to the list as one more
// group, replace the list, or read every group of it again.  l builds its
// new level's list with the same code.
#pragma once

#include "core/arena.h"

namespace kivo {

int add_command(const char* text, Handle entry);
int read_command(const char* text, Handle entry);

// Reads every group of the current level again, in group order.  Returns 0,
// or the first failure (which stops the re-reading).
int reread_all_groups();
// The file specification of a, r and l: the argument's first word with its
// codes expanded (DOS names), or the whole name of entry when there is no
// argument.  out holds FILE_SPEC_SIZE characters.
constexpr int FILE_SPEC_SIZE = 128;
void file_spec_argument(const char* argument, Handle entry, char* out);
// Shows a list operation's result on the first entry of the current level
// (0 clears its message) and repaints the status line.
int show_list_result(int code);

}  // namespace kivo
