// Sorting a level's list by its sort key: d date (newest first), s size
// (largest first, directories before files), g drive and group, e extension,
// a attribute, x description, n name only; every key ends with the name, then
// the drive and the extension.
#pragma once

#include <cstdint>

#include "core/records.h"

namespace kivo {

// Sorts the current level's list by its sort_key.  The table of handles it
// needs lives in the arena's free space; when that is too small, ERR_SORT_MEMORY
// goes on view.cursor_entry and the list keeps its order.
void sort_list();

// Whether a list sorted by key needs its entries' metadata (date, size,
// attribute) to be in order; the other keys need only names and descriptions.
constexpr bool sort_reads_metadata(uint8_t key) { return key == 'd' || key == 's' || key == 'a'; }

// Positive when a belongs before b under key, negative when after, 0 when
// the key cannot tell them apart.
int compare_entries(const FileEntry& a, const FileEntry& b, char key);

}  // namespace kivo
