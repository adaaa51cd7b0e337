// The v built-in: the current level's names and descriptions in the user's
// editor, each line changed there becoming that file's pending rename or
// description, applied by the next Enter like any edit typed in place.
#pragma once

#include "core/arena.h"

namespace kivo {

// Writes the level's files to a temporary file (commands/editor_lines.h),
// runs the editor and takes back what changed.  Refuses the whole file,
// leaving nothing pending, when lines were deleted, added, moved or copied,
// when two lines give one name, when a line holds a name or description the
// view cannot take, and when the editor fails.  Returns 0 when the edits (or
// none) were taken, 1 after a refusal; the status line says which.
int level_editor_command(const char* text, Handle entry);

}  // namespace kivo
