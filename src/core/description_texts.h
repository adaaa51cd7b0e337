// The UTF-8 text of descriptions that their entry's 40 bytes cannot hold.
// An entry of a UTF-8 DESCRIPT.ION keeps one byte per character (grapheme
// cluster) in FileEntry::description, its code page 437 byte where that
// code page has the character; a character it lacks is the stand-in byte
// DESCRIPTION_TEXT_MARK there, and the whole description is kept here, by
// entry, character by character (lists/description_text.h gives an entry
// its characters, screen/description_cells.h reads them together with the
// field).  Each character is kept apart, not as one text: put side by side,
// two characters could join into one cluster (an e and a combining accent
// after a deletion).  Entries whose characters all have their byte keep
// nothing here, so a list of plain descriptions costs nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/arena.h"

namespace kivo {

// SUB: never a typed character (the editors refuse control codes), never a
// blank, so a field's word moves and ends treat it as a character.
constexpr char DESCRIPTION_TEXT_MARK = 0x1A;

// The kept text of an entry, or nullptr.
const std::string* description_text(Handle entry);
void set_description_text(Handle entry, std::string_view text);
void forget_description_text(Handle entry);
// The kept text of characters, each with its length in four bytes before
// it, and the characters a kept text holds (a cut-off tail dropped).
std::string kept_description_form(const std::vector<std::string>& characters);
std::vector<std::string> kept_description_characters(const std::string& kept);
// Every text: a fresh program state.
void forget_description_texts();

}  // namespace kivo
