// A description as the screen shows it: the characters of an entry's field
// (its code page 437 bytes, or the kept characters where the field holds
// DESCRIPTION_TEXT_MARK, core/description_texts.h), the cells they take and
// which of them is shown first when they are wider than the field.  A byte
// written into the field by any editor wins over the kept text at its
// place, so the two can never disagree about what the user sees.  Turning
// text into a description and back is lists/description_text.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"

namespace kivo {

// The byte a character takes in the field: the code page 437 byte whose
// glyph is exactly it, else DESCRIPTION_TEXT_MARK.
char description_byte_of(std::string_view character);

// The DESCRIPTION_LENGTH characters of the entry's field in UTF-8: the kept
// character where the field holds the mark, the byte's glyph elsewhere
// (NUL and the PC's blank FFh as blanks).
std::vector<std::string> description_characters(Handle handle, const FileEntry& entry);

// The cells characters [from, to) take on screen.
int description_cells(const std::vector<std::string>& characters, int from, int to);
// The first character shown when the field must show the character at
// cursor within its DESCRIPTION_LENGTH cells (wide characters take two).
int description_first_shown(const std::vector<std::string>& characters, int cursor);

}  // namespace kivo
