// The diagnostic display: its two pages on the label rows, each dismissed by
// a key that goes no further, then the key labels back in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "screen/status_line.h"
#include "screen_builder.h"
#include "support/fixture.h"

namespace kivo {
namespace {

// Keeps the two label rows each time the screen is shown during a wait.
class PageBackend : public HeadlessBackend {
 public:
  using HeadlessBackend::HeadlessBackend;
  void present(const ConsoleState& state, const uint16_t* cells) override {
    HeadlessBackend::present(state, cells);
    pages.push_back({row_text(console.rows - 2), row_text(console.rows - 1)});
    attrs.push_back(cell_attr(79, console.rows - 1));
  }
  std::vector<std::vector<std::string>> pages;
  std::vector<uint8_t> attrs;
};

TEST(Diagnostics, TwoPagesThenTheLabels) {
  PageBackend backend(80, 25);
  test::fresh_state(backend);
  session.enhanced_keyboard = true;
  test::add_group("C:", "\\", "*", ".*");
  Handle first = test::add_entry("A", "", 0, 0);
  Handle last = test::add_entry("B", "", 0, 0);
  // Each page waits with nothing typed yet, then gets its key (typed twice
  // the second time: the extra one is discarded).  The flush after the
  // first page takes one empty step of the script.
  backend.push_shift(0);
  backend.push_key(0x1E61);
  backend.push_shift(0);
  backend.push_shift(0);
  backend.push_key(0x1E61);
  backend.push_key(0x3062);
  show_diagnostics();

  ASSERT_GE(backend.pages.size(), 2u);
  // The values in lower-case hex, right-aligned in four places, written out
  // here rather than through the display's own format.
  auto hex4 = [](unsigned value) {
    std::string digits;
    do {
      digits.insert(digits.begin(), "0123456789abcdef"[value % 16]);
      value /= 16;
    } while (value != 0);
    return std::string(4 - std::min<size_t>(4, digits.size()), ' ') + digits;
  };
  ASSERT_LT(arena.mem_fnext, 0x10000u);
  ASSERT_LT(last, 0x10000u);
  std::string text = "     psp\x10    0  mem_fnext\x10 " + hex4(arena.mem_fnext) + "   lvl_bot\x10 " +
                     hex4(first) + "    lvl_top\x10 " + hex4(last) + " video\x10 5";
  ASSERT_NE(arena.mem_fnext, 0u) << "a list of two entries has used the arena";
  EXPECT_EQ(backend.pages[0][0], text + std::string(80 - text.size(), ' '));
  text = "DIR_PARA\x10    8  DIR_PARAW\x10   14  CMD_PARA\x10    9  CMD_PARAW\x10   14";
  EXPECT_EQ(backend.pages[0][1], text + std::string(80 - text.size(), ' '));
  EXPECT_EQ(backend.attrs[0], 0x70);
  EXPECT_EQ(backend.pages[1][0], std::string(80, ' '));
  text = " \x04 KIVO Version 1.10 Generated at: Nov 29 1991 01:38:14 \x04 ";
  EXPECT_EQ(backend.pages[1][1], text + std::string(80 - text.size(), ' '));

  EXPECT_EQ(kbd_peek(), 0);  // every key was consumed
  EXPECT_EQ(row_text(23).substr(0, 5),
            "\xDD"
            "F01\x10");
  EXPECT_EQ(cell_attr(79, 24), 0x03);  // blanked in the label colour
  EXPECT_EQ(cell_char(79, 24), ' ');
}

}  // namespace
}  // namespace kivo
