// The file the level editor (v) hands to the user's editor, and reading it
// back: one line per file, its name, then a tab and its description when it
// has one.  A pure function of bytes, so that tests and the fuzz target
// call it without a screen or a disk.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

struct EditorLine {
  std::string name;
  std::string description;  // empty: none (no tab on the line)
};

// Whether text may stand on a line as it is: valid UTF-8 without control
// characters (C0, DEL, C1), so that no tab, line break or terminal control
// is ever part of a name or description in the file.  Entries that fail it
// are not offered to the editor.
bool editor_line_safe(std::string_view text);

// The file's bytes: each line ended by a line feed.
std::string editor_file_text(const std::vector<EditorLine>& lines);

enum class EditorFileFault {
  NONE,
  FEWER_LINES,  // lines were deleted
  MORE_LINES,   // lines were added
  NOT_TEXT,     // a line holds a control character or is not UTF-8
};

struct EditorFile {
  EditorFileFault fault = EditorFileFault::NONE;
  size_t line = 0;  // the first faulty line, from 1, for NOT_TEXT
  std::vector<EditorLine> lines;
};

// Reads the edited file, which must hold expected lines.  A line ends at a
// line feed (a carriage return before it is dropped; the last line may lack
// its line feed); its name is everything before its first tab, its
// description everything after it without trailing blanks.
EditorFile read_editor_file(std::string_view text, size_t expected);

}  // namespace kivo
