// The characters of a description as shown, and their cells.
#include "screen/description_cells.h"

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

}  // namespace

// The string must hold exactly one code point. Empty text, or a base letter followed by a
// combining accent, decodes to a length other than its size and yields the mark.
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

std::vector<std::string> description_characters(Handle handle, const FileEntry& entry) {
  std::vector<std::string> kept;
  // With no kept text the list stays empty, so every position below falls back to its byte's
  // glyph.
  if (const std::string* text = description_text(handle)) kept = kept_description_characters(*text);
  std::vector<std::string> out(DESCRIPTION_LENGTH);
  for (int i = 0; i < DESCRIPTION_LENGTH; ++i) {
    const uint8_t byte = static_cast<uint8_t>(entry.description[i]);
    const bool have = static_cast<size_t>(i) < kept.size();
    // A kept character counts only while the byte is the mark or the very byte that character maps
    // to. Any other byte was written over it later and is shown instead.
    if (have && (byte == static_cast<uint8_t>(DESCRIPTION_TEXT_MARK) ||
                 static_cast<uint8_t>(description_byte_of(kept[i])) == byte)) {
      out[i] = kept[i];
    } else {
      out[i] = glyph_text(byte);
    }
  }
  return out;
}

// An empty string counts as one cell, and the range is clipped to the characters that exist.
int description_cells(const std::vector<std::string>& characters, int from, int to) {
  int cells = 0;
  for (int i = from < 0 ? 0 : from; i < to && i < static_cast<int>(characters.size()); ++i)
    cells += characters[i].empty() ? 1 : static_cast<int>(utf8_display_width(characters[i]));
  return cells;
}

// Drops characters from the left until those from first through cursor fit. The end is cursor + 1
// because the range excludes its end, so a wide character at the cursor counts both its cells.
int description_first_shown(const std::vector<std::string>& characters, int cursor) {
  int first = 0;
  while (first < cursor && description_cells(characters, first, cursor + 1) > DESCRIPTION_LENGTH) ++first;
  return first;
}

}  // namespace kivo
