// A description as text in either form of DESCRIPT.ION.  A code page 437
// file's description is its entry's 40 bytes, as ever.  A UTF-8 file's is
// up to 40 characters (grapheme clusters: what the user sees as one, so e
// and a combining accent count once, and a CJK ideograph once though it
// takes two cells); each takes one place of the entry's field, as the
// code page 437 byte showing it, or DESCRIPTION_TEXT_MARK with the
// character in the entry's kept text (core/description_texts.h).  How the
// field is read back as characters and shown: screen/description_cells.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"

namespace kivo {

// The first DESCRIPTION_LENGTH characters of UTF-8 text, a NUL as a blank.
std::vector<std::string> description_characters_of(std::string_view text);

// The field of a UTF-8 description (zero-filled after its characters), and
// whether any place holds the mark.
bool utf8_description_field(std::string_view text, char field[DESCRIPTION_LENGTH]);

// Gives the entry a UTF-8 description: its field, and its kept text when a
// character has no byte.
void set_utf8_description(Handle handle, FileEntry& entry, std::string_view text);
// Gives the entry these characters (one per place, blanks as " ").
void set_description_characters(Handle handle, FileEntry& entry, const std::vector<std::string>& characters);

// The description as a UTF-8 file holds it: its characters, trailing
// blanks dropped.
std::string utf8_description(Handle handle, const FileEntry& entry);

// The field's bytes as a code page 437 file holds them: a mark, which such
// a file cannot hold, as '?'.
void cp437_description(const char field[DESCRIPTION_LENGTH], char out[DESCRIPTION_LENGTH]);

}  // namespace kivo
