// UTF-8 descriptions in the entry's field and its kept text.
#include "lists/description_text.h"

#include <cstring>

#include "core/description_texts.h"
#include "core/utf8_text.h"
#include "screen/description_cells.h"

namespace kivo {

namespace {

// An empty string counts as a blank, just as set_description_characters stores one as " ".
bool blank_character(const std::string& c) { return c.empty() || c == " "; }

}  // namespace

// The limit counts clusters, not bytes: e with a combining acute accent is three bytes but takes
// one place.
std::vector<std::string> description_characters_of(std::string_view text) {
  std::vector<std::string> characters;
  while (!text.empty() && characters.size() < static_cast<size_t>(DESCRIPTION_LENGTH)) {
    Grapheme g = utf8_next_grapheme(text);
    std::string c(text.substr(0, g.length));
    if (c == std::string(1, '\0')) c = " ";
    characters.push_back(std::move(c));
    text.remove_prefix(g.length);
  }
  return characters;
}

bool utf8_description_field(std::string_view text, char field[DESCRIPTION_LENGTH]) {
  std::memset(field, 0, DESCRIPTION_LENGTH);
  bool marked = false;
  int i = 0;
  // The list never exceeds DESCRIPTION_LENGTH, so i stays inside the field; places after the last
  // character keep their zeros.
  for (const std::string& c : description_characters_of(text)) {
    field[i] = description_byte_of(c);
    if (field[i++] == DESCRIPTION_TEXT_MARK) marked = true;
  }
  return marked;
}

void set_description_characters(Handle handle, FileEntry& entry, const std::vector<std::string>& characters) {
  std::memset(entry.description, 0, DESCRIPTION_LENGTH);
  std::vector<std::string> kept;
  bool marked = false;
  for (size_t i = 0; i < characters.size() && i < static_cast<size_t>(DESCRIPTION_LENGTH); ++i) {
    // Field and kept text are built from the same normalized list, so place i means the same
    // character in both.
    kept.push_back(characters[i].empty() ? std::string(" ") : characters[i]);
    entry.description[i] = description_byte_of(kept.back());
    if (entry.description[i] == DESCRIPTION_TEXT_MARK) marked = true;
  }
  if (marked) {
    set_description_text(handle, kept_description_form(kept));
  } else {
    // Without a mark the field alone holds the description; text kept earlier under this handle
    // would otherwise outlive it.
    forget_description_text(handle);
  }
}

void set_utf8_description(Handle handle, FileEntry& entry, std::string_view text) {
  set_description_characters(handle, entry, description_characters_of(text));
}

// Blanks are dropped only from the end: "a", " ", "b", " " gives "a b", and a description of
// blanks alone gives an empty string.
std::string utf8_description(Handle handle, const FileEntry& entry) {
  std::vector<std::string> characters = description_characters(handle, entry);
  size_t n = characters.size();
  while (n > 0 && blank_character(characters[n - 1])) --n;
  std::string text;
  for (size_t i = 0; i < n; ++i) text += characters[i];
  return text;
}

void cp437_description(const char field[DESCRIPTION_LENGTH], char out[DESCRIPTION_LENGTH]) {
  // One byte in, one byte out: positions and zero fill stay, and no terminator is added.
  for (int i = 0; i < DESCRIPTION_LENGTH; ++i) out[i] = field[i] == DESCRIPTION_TEXT_MARK ? '?' : field[i];
}

}  // namespace kivo
