// UTF-8 descriptions in the entry's field and its kept text.
#include "screen/description_text.h"

#include <cstring>

#include "core/description_texts.h"
#include "core/utf8_text.h"
#include "console/cp437.h"

namespace kivo {

namespace {

std::string glyph_text(uint8_t byte) {
  if (byte == 0 || byte == 0xFF) return " ";
  char out[4];
  int n = utf8_encode(cp437_code_point(byte), out);
  return std::string(out, static_cast<size_t>(n));
}

bool blank_character(const std::string& c) { return c.empty() || c == " "; }

}  // namespace

char description_byte_of(std::string_view character) {
  char32_t code_point = 0;
  int n = utf8_decode(character, code_point);
  if (n == 0 || static_cast<size_t>(n) != character.size()) return DESCRIPTION_TEXT_MARK;
  // Control codes are not text: they keep their own bytes in the kept text.
  if (code_point < 0x20 || code_point == 0x7F) return code_point == 0 ? ' ' : DESCRIPTION_TEXT_MARK;
  int byte = cp437_byte_showing(code_point);
  if (byte < 0 || byte == static_cast<uint8_t>(DESCRIPTION_TEXT_MARK)) return DESCRIPTION_TEXT_MARK;
  return static_cast<char>(byte);
}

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
  for (const std::string& c : description_characters_of(text)) {
    field[i] = description_byte_of(c);
    if (field[i++] == DESCRIPTION_TEXT_MARK) marked = true;
  }
  return marked;
}

void set_description_characters(Handle handle, FileEntry& entry, const std::vector<std::string>& characters) {
  std::memset(entry.description, 0, DESCRIPTION_LENGTH);
  std::string kept;
  bool marked = false;
  for (size_t i = 0; i < characters.size() && i < static_cast<size_t>(DESCRIPTION_LENGTH); ++i) {
    const std::string& c = characters[i].empty() ? std::string(" ") : characters[i];
    entry.description[i] = description_byte_of(c);
    if (entry.description[i] == DESCRIPTION_TEXT_MARK) marked = true;
    kept += c;
  }
  if (marked) {
    set_description_text(handle, kept);
  } else {
    forget_description_text(handle);
  }
}

void set_utf8_description(Handle handle, FileEntry& entry, std::string_view text) {
  set_description_characters(handle, entry, description_characters_of(text));
}

std::vector<std::string> description_characters(Handle handle, const FileEntry& entry) {
  std::vector<std::string> kept;
  if (const std::string* text = description_text(handle)) kept = description_characters_of(*text);
  std::vector<std::string> out(DESCRIPTION_LENGTH);
  for (int i = 0; i < DESCRIPTION_LENGTH; ++i) {
    const uint8_t byte = static_cast<uint8_t>(entry.description[i]);
    const bool have = static_cast<size_t>(i) < kept.size();
    if (have && (byte == static_cast<uint8_t>(DESCRIPTION_TEXT_MARK) ||
                 static_cast<uint8_t>(description_byte_of(kept[i])) == byte)) {
      out[i] = kept[i];
    } else {
      out[i] = glyph_text(byte);
    }
  }
  return out;
}

std::string utf8_description(Handle handle, const FileEntry& entry) {
  std::vector<std::string> characters = description_characters(handle, entry);
  size_t n = characters.size();
  while (n > 0 && blank_character(characters[n - 1])) --n;
  std::string text;
  for (size_t i = 0; i < n; ++i) text += characters[i];
  return text;
}

void cp437_description(const char field[DESCRIPTION_LENGTH], char out[DESCRIPTION_LENGTH]) {
  for (int i = 0; i < DESCRIPTION_LENGTH; ++i) out[i] = field[i] == DESCRIPTION_TEXT_MARK ? '?' : field[i];
}

}  // namespace kivo
