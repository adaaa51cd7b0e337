#include "core/utf8_text.h"

#include <utf8proc.h>

#include <cstdint>
#include <vector>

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

// The matcher below is the usual greedy one with a single backtrack point:
// on "*" it remembers where pattern and text stand, and on a mismatch it
// goes back to the last star with the text one unit further on.  That is
// exact here because every other pattern unit ("?" or a literal cluster)
// takes exactly one unit of the text, and it bounds the work by pattern
// times text, where trying every split at every star would be exponential
// (a few stars against a long name took minutes).
template <class IsStar, class Matches>
bool greedy_glob(size_t pattern_units, size_t text_units, IsStar is_star, Matches matches) {
  size_t p = 0, t = 0;
  size_t star = SIZE_MAX, star_t = 0;
  while (t < text_units) {
    if (p < pattern_units && is_star(p)) {
      star = p++;
      star_t = t;
    } else if (p < pattern_units && matches(p, t)) {
      ++p;
      ++t;
    } else if (star != SIZE_MAX) {
      p = star + 1;
      t = ++star_t;
    } else {
      return false;
    }
  }
  while (p < pattern_units && is_star(p)) ++p;
  return p == pattern_units;
}

// Printable ASCII: every byte is a cluster of its own, whatever stands
// beside it, and folds to itself or its lower-case letter.
bool printable_ascii(uint8_t b) { return b >= 0x20 && b < 0x7F; }
bool all_printable_ascii(std::string_view bytes) {
  for (char c : bytes)
    if (!printable_ascii(static_cast<uint8_t>(c))) return false;
  return true;
}
uint8_t ascii_fold(uint8_t b) { return b >= 'A' && b <= 'Z' ? static_cast<uint8_t>(b + 32) : b; }

// "*" and then plain printable ASCII ("*.jpg", the common mask), decided
// by the text's last bytes alone: 1 or 0, or -1 when those bytes are not
// all ASCII, and clusters have to be found after all.  Any ASCII byte
// ends a cluster before a printable one, so the last n bytes are then the
// last n units of the text.
int ascii_suffix_glob(std::string_view pattern, std::string_view text) {
  if (pattern.size() < 2 || pattern[0] != '*') return -1;
  const std::string_view suffix = pattern.substr(1);
  for (char c : suffix)
    if (!printable_ascii(static_cast<uint8_t>(c)) || c == '*' || c == '?') return -1;
  // Each literal takes a unit of one byte or more.
  if (text.size() < suffix.size()) return 0;
  const size_t from = text.size() - suffix.size();
  if (from > 0 && static_cast<uint8_t>(text[from - 1]) >= 0x80) return -1;
  bool equal = true;
  for (size_t i = 0; i < suffix.size(); ++i) {
    const auto b = static_cast<uint8_t>(text[from + i]);
    if (b >= 0x80) return -1;
    if (ascii_fold(b) != ascii_fold(static_cast<uint8_t>(suffix[i]))) equal = false;
  }
  return equal ? 1 : 0;
}

// One unit of a comparison: a cluster of the text or a literal one of the
// pattern, with its one folded code point (next_folded), or MULTI for a
// cluster of several, which only another of as many can equal.
constexpr int64_t MULTI = INT64_MIN;
constexpr int64_t STAR = INT64_MIN + 1;
constexpr int64_t ANY = INT64_MIN + 2;
struct Unit {
  uint32_t offset;
  uint32_t length;
  int64_t key;
};

int64_t unit_key(std::string_view cluster) {
  int64_t key = next_folded(cluster);
  return cluster.empty() ? key : MULTI;
}

// Units held on the stack for names, on the heap for longer text.
class Units {
 public:
  explicit Units(size_t most) {
    if (most > INLINE) {
      heap_.resize(most);
      data_ = heap_.data();
    }
  }
  Unit& operator[](size_t i) { return data_[i]; }
  const Unit& operator[](size_t i) const { return data_[i]; }

 private:
  static constexpr size_t INLINE = 256;
  Unit inline_[INLINE];
  std::vector<Unit> heap_;
  Unit* data_ = inline_;
};

size_t text_units(std::string_view text, Units& out) {
  size_t n = 0;
  for (size_t at = 0; at < text.size(); ++n) {
    const uint32_t length = utf8_next_grapheme(text.substr(at)).length;
    out[n] = Unit{static_cast<uint32_t>(at), length, unit_key(text.substr(at, length))};
    at += length;
  }
  return n;
}

// "*" and "?" are found at unit boundaries only, by their byte, as the
// pattern is read from its start.
size_t pattern_units(std::string_view pattern, Units& out) {
  size_t n = 0;
  for (size_t at = 0; at < pattern.size(); ++n) {
    if (pattern[at] == '*' || pattern[at] == '?') {
      out[n] = Unit{static_cast<uint32_t>(at), 1, pattern[at] == '*' ? STAR : ANY};
      ++at;
      continue;
    }
    const uint32_t length = utf8_next_grapheme(pattern.substr(at)).length;
    out[n] = Unit{static_cast<uint32_t>(at), length, unit_key(pattern.substr(at, length))};
    at += length;
  }
  return n;
}

bool glob(std::string_view pattern, std::string_view text) {
  if (const int suffix = ascii_suffix_glob(pattern, text); suffix >= 0) return suffix == 1;
  if (all_printable_ascii(pattern) && all_printable_ascii(text)) {
    return greedy_glob(
        pattern.size(), text.size(), [&](size_t p) { return pattern[p] == '*'; },
        [&](size_t p, size_t t) {
          return pattern[p] == '?' ||
                 ascii_fold(static_cast<uint8_t>(pattern[p])) == ascii_fold(static_cast<uint8_t>(text[t]));
        });
  }
  Units p(pattern.size()), t(text.size());
  const size_t pn = pattern_units(pattern, p);
  const size_t tn = text_units(text, t);
  return greedy_glob(
      pn, tn, [&](size_t i) { return p[i].key == STAR; },
      [&](size_t i, size_t j) {
        const Unit& a = p[i];
        const Unit& b = t[j];
        if (a.key == ANY) return true;
        if (a.key != b.key) return false;
        return a.key != MULTI || folded_equal(pattern.substr(a.offset, a.length), text.substr(b.offset, b.length));
      });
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

bool utf8_glob_match(std::string_view pattern, std::string_view text) { return glob(pattern, text); }

std::vector<size_t> utf8_grapheme_starts(std::string_view text) {
  std::vector<size_t> starts;
  for (size_t at = 0; at < text.size(); at += utf8_next_grapheme(text.substr(at)).length) starts.push_back(at);
  starts.push_back(text.size());
  return starts;
}

size_t utf8_grapheme_start_at(const std::vector<size_t>& starts, size_t p) {
  size_t b = 0;
  for (size_t s : starts) {
    if (s > p) break;
    b = s;
  }
  return b;
}

}  // namespace kivo
