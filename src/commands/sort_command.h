// The sd, se, sg, sn, ss, sx and sa built-ins: sort the current level's
// list by another key (lists/sort.h) and show it from its first entry.
#pragma once

#include "core/arena.h"

namespace kivo {

// The key is the third character of the text.  Nothing happens when the
// level already has it; otherwise the cursor's line is marked busy first,
// since a long list takes a moment to sort.
int sort_command(const char* text, Handle entry);

}  // namespace kivo
