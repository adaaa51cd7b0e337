// Fuzz target for names from outside shown in the long-name view: the input
// is a width byte, then the name's bytes (any: UTF-8 or not, controls).
// Clusters cover the name exactly and their widths add up to its display
// width; the middle cut keeps a prefix and a suffix and never passes the
// width; written into the grid, the row read back as the terminal gets it
// is valid UTF-8 without a control character; a name without wildcards
// matches itself, and the folded comparison is an order.  Small inputs are
// also cut in two, a pattern and a name, and the matcher must agree with
// a plain table of every pattern position against every name position.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/headless_backend.h"
#include "core/utf8_text.h"
#include "screen/list_screen.h"

using namespace kivo;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

bool folded_equal(std::string_view a, std::string_view b) {
  auto next = [](std::string_view& s) -> int64_t {
    char32_t c = 0;
    int n = utf8_decode(s, c);
    if (n == 0) {
      int64_t byte = static_cast<uint8_t>(s[0]);
      s.remove_prefix(1);
      return byte - 256;
    }
    s.remove_prefix(static_cast<size_t>(n));
    return utf8_fold_case(c);
  };
  while (!a.empty() && !b.empty())
    if (next(a) != next(b)) return false;
  return a.empty() && b.empty();
}

// Whether pattern from byte i matches text from byte j: a star is either
// nothing or one more character of the text; memo holds 0 unknown, 1 no,
// 2 yes.
struct Reference {
  std::string_view pattern, text;
  std::vector<uint8_t> memo;
  bool match(size_t i, size_t j) {
    uint8_t& known = memo[i * (text.size() + 1) + j];
    if (known == 0) known = decide(i, j) ? 2 : 1;
    return known == 2;
  }
  bool decide(size_t i, size_t j) {
    if (i == pattern.size()) return j == text.size();
    const size_t unit = utf8_next_grapheme(text.substr(j)).length;
    if (pattern[i] == '*') return match(i + 1, j) || (j < text.size() && match(i, j + unit));
    if (j == text.size()) return false;
    if (pattern[i] == '?') return match(i + 1, j + unit);
    const size_t literal = utf8_next_grapheme(pattern.substr(i)).length;
    return folded_equal(pattern.substr(i, literal), text.substr(j, unit)) && match(i + literal, j + unit);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static HeadlessBackend backend(132, 25);
  static bool attached = (console_attach(&backend), true);
  (void)attached;
  const int width = 1 + data[0] % 131;
  const std::string_view name(reinterpret_cast<const char*>(data + 1), size - 1);

  size_t covered = 0;
  uint32_t cells = 0;
  for (std::string_view rest = name; !rest.empty();) {
    Grapheme g = utf8_next_grapheme(rest);
    check(g.length >= 1 && g.length <= rest.size() && g.width >= 1 && g.width <= g.length);
    covered += g.length;
    cells += g.width;
    rest.remove_prefix(g.length);
  }
  check(covered == name.size() && cells == utf8_display_width(name));

  std::string_view head, tail;
  long_name_cut(name, width, &head, &tail);
  check(name.substr(0, head.size()) == head);
  check(tail.size() <= name.size() && name.substr(name.size() - tail.size()) == tail);
  const bool cut = head.size() < name.size();
  check(!cut || head.size() + tail.size() <= name.size());
  check(utf8_display_width(head) + (cut ? 1 : 0) + utf8_display_width(tail) <= static_cast<uint32_t>(width));

  scr_clear();
  scr_goto(0, 0);
  int used = scr_text_utf8(name, width);
  check(used >= 0 && used <= width);
  const std::string row = scr_row_utf8(0);
  check(utf8_valid(row));
  for (std::string_view rest = row; !rest.empty();) {
    char32_t c = 0;
    int n = utf8_decode(rest, c);
    check(n > 0);
    check(c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0));
    rest.remove_prefix(static_cast<size_t>(n));
  }

  if (name.find_first_of("*?") == std::string_view::npos) check(utf8_glob_match(name, name));
  check(utf8_compare_folded(name, name) == 0);
  const std::string_view a = name.substr(0, name.size() / 2), b = name.substr(name.size() / 2);
  check(utf8_compare_folded(a, b) == -utf8_compare_folded(b, a));

  if (name.size() <= 64) {
    const size_t cut = data[0] % (name.size() + 1);
    Reference reference{name.substr(0, cut), name.substr(cut), {}};
    reference.memo.assign((reference.pattern.size() + 1) * (reference.text.size() + 1), 0);
    check(utf8_glob_match(reference.pattern, reference.text) == reference.match(0, 0));
  }
  return 0;
}
