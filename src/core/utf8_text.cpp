/*
 * Decodes, measures and compares UTF-8 text with utf8proc's tables. Decoding feeds the grapheme
 * step, whose length and cell width drive the width, count and glob walks; comparison and matching
 * share a case fold by code point. Outside the validity test, a byte that does not decode counts
 * as a unit of its own, so the walks always move on. No state is kept between calls.
 */
#include "core/utf8_text.h"

#include <utf8proc.h>

namespace kivo {

namespace {

// Characters that must never reach a terminal as themselves: controls, the
// invisible format characters (bidirectional overrides among them), line
// and paragraph separators, and anything that would take no cell.
bool shown_as_stand_in(char32_t c) {
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
    case UTF8PROC_CATEGORY_CS: return true;
    default: return utf8proc_charwidth(static_cast<utf8proc_int32_t>(c)) <= 0;
  }
}

}  // namespace

// Returns the bytes used, or 0 for empty or malformed input. On 0 code_point is left unset, so
// callers test for that before reading it or advancing.
int utf8_decode(std::string_view bytes, char32_t& code_point) {
  if (bytes.empty()) return 0;
  utf8proc_int32_t c = -1;
  utf8proc_ssize_t n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(bytes.data()),
                                        static_cast<utf8proc_ssize_t>(bytes.size()), &c);
  if (n <= 0 || c < 0) return 0;
  code_point = static_cast<char32_t>(c);
  return static_cast<int>(n);
}

int utf8_encode(char32_t code_point, char out[4]) {
  // Surrogates and values above 10FFFFh give 0 and leave out unwritten.
  if (!utf8proc_codepoint_valid(static_cast<utf8proc_int32_t>(code_point))) return 0;
  return static_cast<int>(
      utf8proc_encode_char(static_cast<utf8proc_int32_t>(code_point), reinterpret_cast<utf8proc_uint8_t*>(out)));
}

bool utf8_valid(std::string_view bytes) {
  while (!bytes.empty()) {
    char32_t c;
    int n = utf8_decode(bytes, c);
    if (n == 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

Grapheme utf8_next_grapheme(std::string_view bytes) {
  if (bytes.empty()) return {0, 0, false};
  char32_t first;
  int n = utf8_decode(bytes, first);
  if (n == 0) return {1, 1, true};
  if (shown_as_stand_in(first)) return {static_cast<uint32_t>(n), static_cast<uint32_t>(n), true};
  Grapheme g{static_cast<uint32_t>(n),
             static_cast<uint32_t>(utf8proc_charwidth(static_cast<utf8proc_int32_t>(first))), false};
  // The break rules look further back than one pair: of four regional indicators in a row, the
  // state makes the break fall after the second.
  utf8proc_int32_t state = 0;
  char32_t previous = first;
  while (g.length < bytes.size()) {
    char32_t next;
    int m = utf8_decode(bytes.substr(g.length), next);
    if (m == 0) break;  // an invalid byte is a stand-in of its own
    if (utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(previous),
                                         static_cast<utf8proc_int32_t>(next), &state))
      break;
    int w = utf8proc_charwidth(static_cast<utf8proc_int32_t>(next));
    // Zero-width parts add bytes but no cells: e with U+0301 has length 3 and width 1.
    if (w > 0) g.width += static_cast<uint32_t>(w);
    g.length += static_cast<uint32_t>(m);
    previous = next;
  }
  // A cluster is drawn in one place: at most two cells, whatever its parts
  // would add up to (conjoining jamo, emoji joined into one picture).
  if (g.width > 2) g.width = 2;
  return g;
}

uint32_t utf8_display_width(std::string_view bytes) {
  uint32_t width = 0;
  while (!bytes.empty()) {
    Grapheme g = utf8_next_grapheme(bytes);
    width += g.width;
    bytes.remove_prefix(g.length);
  }
  return width;
}

uint32_t utf8_grapheme_count(std::string_view bytes) {
  uint32_t count = 0;
  while (!bytes.empty()) {
    bytes.remove_prefix(utf8_next_grapheme(bytes).length);
    ++count;
  }
  return count;
}

// One code point maps to one, so a sharp s never equals "ss".
char32_t utf8_fold_case(char32_t code_point) {
  return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(code_point)));
}

namespace {

// The next unit of a folded comparison: a folded code point, or a byte that
// is not UTF-8 (as -256 + byte, below every code point).
int64_t next_folded(std::string_view& text) {
  char32_t c;
  int n = utf8_decode(text, c);
  if (n == 0) {
    int64_t byte = static_cast<uint8_t>(text[0]);
    text.remove_prefix(1);
    // Byte 80h gives -128 and FFh gives -1, which keeps invalid bytes distinct and in byte order.
    return byte - 256;
  }
  text.remove_prefix(static_cast<size_t>(n));
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  return utf8_fold_case(c);
}

// Equal texts may differ in byte length: the three-byte Kelvin sign folds to k.
bool folded_equal(std::string_view a, std::string_view b) {
  while (!a.empty() && !b.empty()) {
    if (next_folded(a) != next_folded(b)) return false;
  }
  return a.empty() && b.empty();
}

bool glob_from(std::string_view pattern, std::string_view text) {
  while (!pattern.empty()) {
    if (pattern[0] == '*') {
      while (!pattern.empty() && pattern[0] == '*') pattern.remove_prefix(1);
      if (pattern.empty()) return true;
      // The rest of the pattern is tried at each grapheme boundary, the current one included, so a
      // star may match nothing. With a*c over abc, c fails at bc and then matches at c.
      for (;;) {
        if (glob_from(pattern, text)) return true;
        if (text.empty()) return false;
        text.remove_prefix(utf8_next_grapheme(text).length);
      }
    }
    if (text.empty()) return false;
    Grapheme t = utf8_next_grapheme(text);
    if (pattern[0] == '?') {
      pattern.remove_prefix(1);
    } else {
      Grapheme p = utf8_next_grapheme(pattern);
      // Nothing is normalised: a precomposed accented letter does not match its decomposed form.
      if (!folded_equal(pattern.substr(0, p.length), text.substr(0, t.length))) return false;
      pattern.remove_prefix(p.length);
    }
    text.remove_prefix(t.length);
  }
  // Text left over fails the match, so the pattern must cover the whole name.
  return text.empty();
}

}  // namespace

int utf8_compare_folded(std::string_view a, std::string_view b) {
  std::string_view x = a, y = b;
  while (!x.empty() && !y.empty()) {
    int64_t p = next_folded(x);
    int64_t q = next_folded(y);
    if (p != q) return p < q ? -1 : 1;
  }
  if (x.empty() != y.empty()) return x.empty() ? -1 : 1;
  // Folded ties fall back to byte order, so README sorts before readme and 0 means identical
  // bytes.
  int d = a.compare(b);
  return (d > 0) - (d < 0);
}

bool utf8_glob_match(std::string_view pattern, std::string_view text) { return glob_from(pattern, text); }

}  // namespace kivo
