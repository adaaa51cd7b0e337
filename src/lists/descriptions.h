// Description files (DESCRIPT.ION): read when a directory is listed,
// rewritten when changes are applied.
#pragma once

#include "core/records.h"

namespace kivo {

// Reads the file named in path_buffer; attach mode with first_entry given.
// Returns 1 when the file could not be opened, 0 otherwise.
int read_description_file(Handle first_entry, int group);
// Writes the group's DESCRIPT.ION from the level's entries, merging when the
// list shows only part of the directory.  Returns 0, or nonzero after putting
// its error on cursor_entry's line.
int rewrite_description_file(Level& level, int group);
// Marks every other active level that lists the group's path as stale.
void mark_other_levels_stale(Level& level, int group);

}  // namespace kivo
