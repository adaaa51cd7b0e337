// Description files (DESCRIPT.ION): read when a directory is listed,
// rewritten when changes are applied.
#pragma once

#include "core/records.h"

namespace kivo {

// Reads the file named in path_buffer; attach mode with first_entry given.
// Returns 1 when the file could not be opened, 0 otherwise.
int read_description_file(Handle first_entry, int group);

}  // namespace kivo
