// Text primitives over a blank-padded field.  "Blank" is the program's blank
// set (NUL, TAB, LF, CR, space), so a field padded with zero bytes, as names
// and descriptions read from disk are, behaves like one padded with spaces.
#include "edit/text_primitives.h"

#include <cstring>

#include "console/keys.h"
#include "core/char_class.h"

namespace kivo {

namespace {

// The cast keeps characters above 7Fh from reaching is_blank as negative values where char is
// signed.
bool blank_at(const char* text, int i) { return is_blank(static_cast<uint8_t>(text[i])); }

struct ScanKey {
  uint8_t scan;
  TextKey key;
};

// Backspace is not listed because text_key_of matches it by its whole code. Row order does not
// matter as long as no scan code appears twice.
const ScanKey SCAN_KEYS[] = {
    {scan_code(KEY_LEFT), TEXT_LEFT},
    {scan_code(KEY_RIGHT), TEXT_RIGHT},
    {scan_code(KEY_END), TEXT_END},
    {scan_code(KEY_CTRL_LEFT), TEXT_WORD_LEFT},
    {scan_code(KEY_CTRL_RIGHT), TEXT_WORD_RIGHT},
    {scan_code(KEY_DEL), TEXT_DELETE},
    {scan_code(KEY_CTRL_END), TEXT_BLANK_TO_END},
};

}  // namespace

bool text_key_changes(TextKey k) {
  return k == TEXT_NONE || k == TEXT_DELETE || k == TEXT_BACKSPACE || k == TEXT_BLANK_TO_END;
}

// With reach 8, "ABCDEFG " takes a character at any offset. "ABCDEFGH" refuses every insert, and
// takes an overwrite at 6 but not at 7.
bool text_type_fits(const TextField& field, int offset, bool insert) {
  if (field.reach <= 0) return false;
  const int last = field.reach - 1;
  const int p = offset < field.reach ? offset : last;
  return blank_at(field.text, last) || (!insert && p < last);
}

// Moves and typing are bounded by reach, deletions by length, so text beyond the cursor's limit is
// still pulled in when a gap closes.
int apply_text_key(const TextField& field, TextKey k, int offset, char c, bool insert) {
  const int p = offset < field.reach ? offset : field.reach - 1;
  switch (k) {
    case TEXT_LEFT: return text_left(p);
    case TEXT_RIGHT: return text_right(p, field.reach);
    case TEXT_END: return text_end(field.text, field.reach);
    case TEXT_WORD_LEFT: return text_word_left(field.text, field.reach, p);
    case TEXT_WORD_RIGHT: return text_word_right(field.text, field.reach, p);
    case TEXT_DELETE: text_delete(field.text, field.length, p); return offset;
    case TEXT_BACKSPACE: return text_backspace(field.text, field.length, p);
    case TEXT_BLANK_TO_END: text_blank_to_end(field.text, field.length, p); return offset;
    case TEXT_NONE: return text_type(field.text, field.reach, p, c, insert);
  }
  // Every TextKey returns above; only a value outside the enum gets here.
  return offset;
}

TextKey text_key_of(uint16_t key) {
  // Tested first: its character code is not 0, so the next check would take it for typed text.
  if (key == KEY_BACKSPACE) return TEXT_BACKSPACE;
  uint8_t c = char_code(key);
  if (c != 0 && c != 0xE0) return TEXT_NONE;
  for (const ScanKey& k : SCAN_KEYS) {
    if (k.scan == scan_code(key)) return k.key;
  }
  return TEXT_NONE;
}

int text_left(int p) { return p > 0 ? p - 1 : 0; }

int text_right(int p, int length) { return p + 1 < length ? p + 1 : length - 1; }

// For length 8, "AB" and six blanks give 2, and a full field gives 7.
int text_end(const char* text, int length) {
  int last = length - 1;
  while (last >= 0 && blank_at(text, last)) --last;
  if (last < 0) return 0;
  return last == length - 1 ? last : last + 1;
}

// Skips the rest of the word under p, then the blanks after it. In "AB CD" padded to 8, p = 0
// gives 3, while p = 3 runs off the end and stays.
int text_word_right(const char* text, int length, int p) {
  int i = p;
  while (i < length && !blank_at(text, i)) ++i;
  if (i >= length) return p;
  while (i < length && blank_at(text, i)) ++i;
  if (i >= length) return p;
  return i;
}

// Goes to the word before the one under p, not to the start of the current one: in "AB CD", p = 4
// gives 0, and p = 1 stays at 1.
int text_word_left(const char* text, int length, int p) {
  if (p >= length) p = length - 1;
  int i = p;
  while (i >= 0 && !blank_at(text, i)) --i;
  if (i < 0) return p;
  while (i >= 0 && blank_at(text, i)) --i;
  if (i < 0) return p;
  while (i > 0 && !blank_at(text, i - 1)) --i;
  return i;
}

// The ranges overlap, hence memmove. At the last place nothing moves and the character is just
// blanked.
void text_delete(char* text, int length, int p) {
  if (p < 0 || p >= length) return;
  std::memmove(text + p, text + p + 1, static_cast<size_t>(length - p - 1));
  text[length - 1] = ' ';
}

int text_backspace(char* text, int length, int p) {
  p = text_left(p);
  text_delete(text, length, p);
  return p;
}

void text_blank_to_end(char* text, int length, int p) {
  if (p < 0 || p >= length) return;
  std::memset(text + p, ' ', static_cast<size_t>(length - p));
}

// Inserting X at 1 in "ABC" gives "AXB" and returns 2. At the last place the cursor stays, so the
// next character overwrites this one.
int text_type(char* text, int length, int p, char c, bool insert) {
  if (p < 0 || p >= length) return p;
  if (insert && p < length - 1) std::memmove(text + p + 1, text + p, static_cast<size_t>(length - p - 1));
  text[p] = c;
  return text_right(p, length);
}

}  // namespace kivo
