// UTF-8 descriptions in the entry's field and its kept text.
#include "screen/description_text.h"

#include <cstring>

#include "core/description_texts.h"
#include "core/utf8_text.h"
#include "console/cp437.h"

namespace kivo {

namespace {

// NUL and FFh both become a plain space, a form blank_character recognises, so the zero fill after
// a short description can be trimmed by utf8_description.
std::string glyph_text(uint8_t byte) {
  if (byte == 0 || byte == 0xFF) return " ";
  char out[4];
  int n = utf8_encode(cp437_code_point(byte), out);
  return std::string(out, static_cast<size_t>(n));
}

bool blank_character(const std::string& c) { return c.empty() || c == " "; }

// The kept form: each character with its length in four bytes before it.
std::string kept_form(const std::vector<std::string>& characters) {
  std::string kept;
  for (const std::string& c : characters) {
    const uint32_t n = static_cast<uint32_t>(c.size());
    // The length goes lowest byte first: a two-byte "é" is kept as 02 00 00 00 C3 A9.
    for (int shift = 0; shift < 32; shift += 8) kept += static_cast<char>((n >> shift) & 0xFF);
    kept += c;
  }
  return kept;
}

std::vector<std::string> kept_characters(const std::string& kept) {
  std::vector<std::string> characters;
  size_t at = 0;
  while (at + 4 <= kept.size()) {
    uint32_t n = 0;
    // Rebuilt from the highest byte down. The cast keeps a length byte of 80h or more from being
    // sign-extended into the bits above it.
    for (int i = 3; i >= 0; --i) n = n << 8 | static_cast<uint8_t>(kept[at + static_cast<size_t>(i)]);
    at += 4;
    // at never exceeds the size here, so the subtraction cannot wrap. A length that runs past the
    // end stops the reading, and the characters before it still count.
    if (n > kept.size() - at) break;
    characters.push_back(kept.substr(at, n));
    at += n;
  }
  return characters;
}

}  // namespace

char description_byte_of(std::string_view character) {
  char32_t code_point = 0;
  int n = utf8_decode(character, code_point);
  // A cluster of several code points has no single byte: for e with a combining accent, decoding
  // takes one byte of three, so the place gets the mark.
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
    // The one-character string is needed because a literal "\0" would compare as an empty string.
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
    // i stays inside the field because description_characters_of returns at most
    // DESCRIPTION_LENGTH characters.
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
    kept.push_back(characters[i].empty() ? std::string(" ") : characters[i]);
    entry.description[i] = description_byte_of(kept.back());
    if (entry.description[i] == DESCRIPTION_TEXT_MARK) marked = true;
  }
  // One mark is enough to keep all the characters, since place i of the field is looked up as
  // character i of the kept text. Without a mark the bytes say everything, and text left from an
  // earlier description has to go.
  if (marked) {
    set_description_text(handle, kept_form(kept));
  } else {
    forget_description_text(handle);
  }
}

void set_utf8_description(Handle handle, FileEntry& entry, std::string_view text) {
  set_description_characters(handle, entry, description_characters_of(text));
}

std::vector<std::string> description_characters(Handle handle, const FileEntry& entry) {
  std::vector<std::string> kept;
  if (const std::string* text = description_text(handle)) kept = kept_characters(*text);
  std::vector<std::string> out(DESCRIPTION_LENGTH);
  for (int i = 0; i < DESCRIPTION_LENGTH; ++i) {
    const uint8_t byte = static_cast<uint8_t>(entry.description[i]);
    const bool have = static_cast<size_t>(i) < kept.size();
    // A kept character counts only while its place holds the mark or the byte that character would
    // give. If "é" (82h) was kept and an editor has since written "x" (78h), the bytes differ and
    // the glyph of "x" is used.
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

// Bounds outside the list are clipped, and an empty character counts as one blank cell.
int description_cells(const std::vector<std::string>& characters, int from, int to) {
  int cells = 0;
  for (int i = from < 0 ? 0 : from; i < to && i < static_cast<int>(characters.size()); ++i)
    cells += characters[i].empty() ? 1 : static_cast<int>(utf8_display_width(characters[i]));
  return cells;
}

// The count runs through the cursor's own character. With 40 two-cell characters and the cursor at
// 25, 26 of them need 52 cells, so first moves up to 6, where 20 characters fill the 40 cells.
int description_first_shown(const std::vector<std::string>& characters, int cursor) {
  int first = 0;
  while (first < cursor && description_cells(characters, first, cursor + 1) > DESCRIPTION_LENGTH) ++first;
  return first;
}

// Zero fill is copied as it is, and out gets no terminator.
void cp437_description(const char field[DESCRIPTION_LENGTH], char out[DESCRIPTION_LENGTH]) {
  for (int i = 0; i < DESCRIPTION_LENGTH; ++i) out[i] = field[i] == DESCRIPTION_TEXT_MARK ? '?' : field[i];
}

}  // namespace kivo
