// The status line's fields at their columns (level, byte total with its two
// commas, file count, position, free memory from 100 columns, the clock),
// the three modes, the busy marker (shown on the display at once), the
// start-up error display, and the function-key labels for each shift state
// and keyboard.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keys.h"
#include "screen/list_screen.h"
#include "screen/status_line.h"
#include "screen_builder.h"
#include "support/fixture.h"

namespace kivo {
namespace {

using test::ExpectedRow;
using test::rep;
using test::row_is;

constexpr uint8_t STATUS = 0x1C;
const std::string TEMPLATE = "KIVO V1.10 \xDD Level   \xDD            bytes in      files \xDD File      ";

class StatusLineTest : public ::testing::Test {
 protected:
  void start(int columns, uint32_t paragraphs = 65536) {
    backend_.set_size(columns, 25);
    test::fresh_state(backend_, paragraphs);
    test::fill_sentinel();
  }
  std::string field(int column, int n) { return row_text(0).substr(column, n); }
  HeadlessBackend backend_{80, 25};
};

TEST_F(StatusLineTest, WholeLineAt80Columns) {
  start(80);
  test::add_group("C:", "\\", "*", ".*");
  for (int i = 0; i < 3; ++i) test::add_entry("F", "", 0, 0);
  view.cursor_entry = level_stack.current_level->last_entry;
  level_stack.current_level->total_bytes = 1234567;
  level_stack.current_level_number = 3;
  backend_.set_time({0, 7, 5, 9});
  console.current_attr = 0x33;
  scr_goto(7, 9);
  draw_status_line(1);

  ExpectedRow want(80, ' ', STATUS);
  want.put(0, TEMPLATE, STATUS).put(19, "3", STATUS).put(24, "1,234,567", STATUS).put(43, "   3", STATUS);
  want.put(61, "   3", STATUS).put(70, "\xDD  9:05:07", STATUS);
  EXPECT_TRUE(row_is(0, want));
  EXPECT_EQ(status_line_state.clock_second, 7);
  // Drawn between other output, it leaves the write position and colour.
  EXPECT_EQ(console.write_column, 7);
  EXPECT_EQ(console.write_row, 9);
  EXPECT_EQ(console.current_attr, 0x33);
}

TEST_F(StatusLineTest, ByteTotals) {
  struct Case {
    uint32_t total;
    int first_column;
    const char* text;
  } cases[] = {
      {123, 30, "123"},
      {1234, 28, "1,234"},
      {0, 32, "0"},
      {1234567, 24, "1,234,567"},
      // Ten digits: no third comma, and the first lands on the separator.
      {4294967295u, 21, "4294,967,295"},
  };
  for (const Case& c : cases) {
    start(80);
    level_stack.current_level->total_bytes = c.total;
    draw_status_line(1);
    EXPECT_EQ(field(c.first_column, 33 - c.first_column), c.text) << c.total;
    if (c.first_column > 22) {
      EXPECT_EQ(field(22, c.first_column - 22), rep(' ', c.first_column - 22));
    }
  }
}

// While a background read still counts the level's total: the figure and a
// "+", never more than counted (units rounded down), in the total's room
// cleared of what stood there; the version's place says how far the read
// has come, 99% at most until its end.  A read of another level, or one
// whose every entry is counted, leaves the line as it is without one.
TEST_F(StatusLineTest, ATotalStillCountingIsMarked) {
  struct Case {
    uint64_t total;
    uint32_t counted;
    bool other_level;
    const char* version;
    const char* bytes;  // columns 21 to 38
  } cases[] = {
      {84, 25, false, "Reading  2%", "\xDD        84+ bytes"},
      {99999999, 370, false, "Reading 37%",
       "\xDD"
       "99,999,999+ bytes"},
      {100000000, 999, false, "Reading 99%", "\xDD       95M+ bytes"},
      {131244430, 0, false, "Reading  0%", "\xDD      125M+ bytes"},
      // 4.19T: one decimal below ten, rounded down.
      {4606997385236ull, 500, false, "Reading 50%", "\xDD      4.1T+ bytes"},
      {UINT64_MAX, 1, false, "Reading  0%", "\xDD       15E+ bytes"},
      {131244430, 1000, false, "KIVO V1.10 ",
       "\xDD"
       "131,244,430 bytes"},
      {131244430, 10, true, "KIVO V1.10 ",
       "\xDD"
       "131,244,430 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.total);
    start(80);
    Level& level = *level_stack.current_level;
    level.total_bytes = 4294967295u;  // twelve characters, over the separator
    draw_status_line(1);
    level.total_bytes = c.total;
    read_progress = ReadProgress{c.other_level ? &level_stack.levels[1] : &level, 1000, c.counted};
    draw_status_totals();
    EXPECT_EQ(field(0, 11), c.version);
    EXPECT_EQ(field(21, 18), c.bytes);
    // The whole line says the same.
    draw_status_line(1);
    EXPECT_EQ(field(0, 11), c.version);
    EXPECT_EQ(field(21, 18), c.bytes);
    read_progress = ReadProgress{};
  }
}

TEST_F(StatusLineTest, NoEntriesShowBlankCountAndPosition) {
  start(80);
  draw_status_line(1);
  EXPECT_EQ(field(43, 4), "    ");
  EXPECT_EQ(field(61, 4), "    ");
  EXPECT_EQ(field(48, 5), "files");
}

TEST_F(StatusLineTest, CountsPastFourDigitsAreShownInThousandsOrMillions) {
  struct Case {
    uint32_t count;
    const char* text;
  } cases[] = {
      {9999, "9999"},   {10000, " 10K"},   {65536, " 65K"},    {100000, "100K"},
      {999999, "999K"}, {1000000, "  1M"}, {42000000, " 42M"},
  };
  for (const Case& c : cases) {
    start(80);
    level_stack.current_level->entry_count = c.count;
    draw_status_line(1);
    EXPECT_EQ(field(43, 4), c.text) << c.count;
    EXPECT_EQ(field(47, 6), " files") << c.count;
  }
}

TEST_F(StatusLineTest, PositionPastFourDigitsIsShownInThousands) {
  start(80, 1u << 20);
  test::add_group("C:", "\\", "*", ".*");
  for (int i = 0; i < 12345; ++i) test::add_entry("F", "", 0, 0);
  view.cursor_entry = level_stack.current_level->last_entry;
  draw_status_line(0);
  EXPECT_EQ(field(61, 4), " 12K");
}

TEST_F(StatusLineTest, MemoryFigureOnlyFrom100Columns) {
  // 4096 paragraphs, one entry carved: (4096 - 8) x 16 = 65,408 bytes.
  start(99, 4096);
  test::add_group("C:", "\\", "*", ".*");
  test::add_entry("F", "", 0, 0);
  draw_status_line(1);
  EXPECT_EQ(field(66, 20), rep(' ', 20));

  start(100, 4096);
  test::add_group("C:", "\\", "*", ".*");
  test::add_entry("F", "", 0, 0);
  draw_status_line(1);
  const uint64_t free_bytes = (static_cast<uint64_t>(arena.arena_last) + 1 - arena.mem_fnext) * 16;
  ASSERT_EQ(free_bytes, 65408u);
  ExpectedRow want(100, ' ', STATUS);
  want.put(0, TEMPLATE, STATUS).put(19, "0", STATUS).put(32, "0", STATUS).put(43, "   1", STATUS);
  want.put(61, "   1", STATUS).put(68, "\xDD ", STATUS).put(71, "Memory 65408", STATUS);
  EXPECT_TRUE(row_is(0, want));  // ends at column 82; the clock has not ticked
}

TEST_F(StatusLineTest, LongMemoryFigureNeverCoversItsSeparator) {
  start(132, 65536);  // 1 MiB: seven digits
  draw_status_line(1);
  EXPECT_EQ(field(68, 16), "\xDD Memory 1048576");
}

TEST_F(StatusLineTest, ModesDrawOnlyTheirParts) {
  start(80);
  test::add_group("C:", "\\", "*", ".*");
  test::add_entry("A", "", 0, 0);
  Handle b = test::add_entry("B", "", 0, 0);
  backend_.set_time({0, 30, 0, 12});
  view.cursor_entry = b;
  draw_status_line(0);
  EXPECT_EQ(row_text(0), rep('~', 61) + "   2" + rep('~', 15));

  test::fill_sentinel();
  draw_status_line(2);
  EXPECT_EQ(row_text(0), rep('~', 70) + "\xDD 12:00:30");
  EXPECT_EQ(cell_attr(70, 0), STATUS);

  // The same second again: nothing is drawn.
  test::fill_sentinel();
  draw_status_line(2);
  EXPECT_EQ(row_text(0), rep('~', 80));

  // The whole line blanks the clock without forgetting the second, so the
  // clock comes back at the next change of second.
  draw_status_line(1);
  EXPECT_EQ(field(70, 10), rep(' ', 10));
  backend_.set_time({0, 31, 0, 12});
  draw_status_line(2);
  EXPECT_EQ(field(70, 10), "\xDD 12:00:31");
}

TEST_F(StatusLineTest, BusyMarkerBlinksTheCursorRow) {
  start(80);
  test::add_group("C:", "\\", "*", ".*");
  Handle a = test::add_entry("A", "", 0, 0);
  view.cursor_row = 6;
  mark_busy();
  EXPECT_EQ(entry_at(a).repaint, 1);
  for (int c = 0; c < 80; ++c) {
    ASSERT_EQ(cell_attr(c, 6), 0xDA) << c;
    ASSERT_EQ(cell_char(c, 6), '~') << c;
  }
  EXPECT_EQ(cell_attr(0, 5), 0x5A);
  EXPECT_EQ(cell_attr(0, 7), 0x5A);
}

// Keeps the attributes of row 6 each time the screen is sent to the display.
class BusyBackend : public HeadlessBackend {
 public:
  using HeadlessBackend::HeadlessBackend;
  void present(const ConsoleState& state, const uint16_t* cells) override {
    HeadlessBackend::present(state, cells);
    std::vector<uint8_t> attrs;
    for (int c = 0; c < console.columns; ++c) attrs.push_back(cell_attr(c, 6));
    row6_attrs.push_back(attrs);
  }
  std::vector<std::vector<uint8_t>> row6_attrs;
};

// The marker goes before a sort, a list read or applying changes, none of
// which waits: it must reach the display by itself or it is never seen.
TEST(BusyMarker, ReachesTheDisplayBeforeTheWork) {
  BusyBackend backend(80, 25);
  test::fresh_state(backend);
  test::add_group("C:", "\\", "*", ".*");
  test::add_entry("A", "", 0, 0);
  console.current_attr = 0x02;
  scr_clear();
  view.cursor_row = 6;
  mark_busy();
  ASSERT_FALSE(backend.row6_attrs.empty());
  for (int c = 0; c < 80; ++c) ASSERT_EQ(backend.row6_attrs.back()[c], 0x82) << c;
}

// The start-up error display: row 2 blanked and the message written in the
// attribute then current, the tone or the same pause without sound, keys
// typed meanwhile discarded, the write position given back.
TEST_F(StatusLineTest, StartupErrorOnRowTwo) {
  for (int sound : {1, 0}) {
    SCOPED_TRACE(testing::Message() << "sound " << sound);
    start(80);
    profile.options.sound = static_cast<uint8_t>(sound);
    backend_.bells = backend_.slept_ms = 0;
    backend_.type("ab");
    console.current_attr = 0x4E;
    scr_goto(9, 11);
    show_startup_error(-5);
    EXPECT_TRUE(row_is(2, ExpectedRow(80, ' ', 0x4E).put(0, "Access Denied", 0x4E)));
    EXPECT_EQ(row_text(1), rep('~', 80));
    EXPECT_EQ(row_text(3), rep('~', 80));
    EXPECT_EQ(backend_.bells, sound);
    EXPECT_EQ(backend_.slept_ms, 250);
    EXPECT_EQ(kbd_peek(), 0);
    EXPECT_EQ(console.write_column, 9);
    EXPECT_EQ(console.write_row, 11);
  }
}

class KeyLabelTest : public StatusLineTest {
 protected:
  void label(int block, int number, const char* text) {
    test::copy_field(profile.function_key_table[block * 12 + number - 1].label, 12, text);
  }
  void show(uint16_t shift) {
    backend_.set_shift(shift);
    kbd_peek();
    draw_key_labels();
  }
};

TEST_F(KeyLabelTest, TwelveKeysIn13ColumnSlotsAt80Columns) {
  start(80);
  session.enhanced_keyboard = true;
  label(0, 1, "Help");
  label(0, 7, "Edit");
  label(0, 12, "TwelveLetter");
  show(0);
  ExpectedRow top(80, '~', 0x5A), bottom(80, '~', 0x5A);
  for (int k = 0; k < 6; ++k) {
    char number[3];
    std::snprintf(number, sizeof number, "%02d", k + 1);
    top.put(13 * k,
            std::string("\xDD"
                        "F") +
                number + "\x10",
            0x70)
        .put(13 * k + 5, test::bytes("", 8), 0x03);
    std::snprintf(number, sizeof number, "%02d", k + 7);
    bottom
        .put(13 * k,
             std::string("\xDD"
                         "F") +
                 number + "\x10",
             0x70)
        .put(13 * k + 5, test::bytes("", 8), 0x03);
  }
  top.put(5, test::bytes("Help", 8), 0x03);
  bottom.put(5, test::bytes("Edit", 8), 0x03).put(70, "TwelveLe", 0x03);
  EXPECT_TRUE(row_is(23, top));
  EXPECT_TRUE(row_is(24, bottom));
}

TEST_F(KeyLabelTest, FiveKeysPerRowWithoutTheEnhancedKeyboard) {
  start(80);
  session.enhanced_keyboard = false;
  label(0, 6, "SixthKey");
  label(0, 11, "Eleven");
  show(0);
  // Slots of 16 columns with 11-character labels; F11 and F12 are not shown.
  EXPECT_EQ(row_text(23).substr(64, 5),
            "\xDD"
            "F05\x10");
  EXPECT_EQ(row_text(24).substr(0, 16),
            "\xDD"
            "F06\x10SixthKey   ");
  EXPECT_EQ(row_text(24).substr(64, 5),
            "\xDD"
            "F10\x10");
  EXPECT_EQ(row_text(24).substr(69, 11), "           ");
  EXPECT_EQ(cell_attr(79, 24), 0x03);
  EXPECT_EQ(cell_attr(80 - 16, 24), 0x70);
  EXPECT_EQ(row_text(24).find("Eleven"), std::string::npos);
}

TEST_F(KeyLabelTest, ShiftStatesChooseTheirBlocks) {
  start(132);
  session.enhanced_keyboard = true;
  label(0, 1, "Plain");
  label(1, 1, "Shifted");
  label(2, 1, "Control");
  label(3, 1, "Alternate");
  struct Case {
    uint16_t shift;
    const char* text;
  } cases[] = {
      {0, "Plain"},
      {SHIFT_LEFT, "Shifted"},
      {SHIFT_RIGHT, "Shifted"},
      {SHIFT_CTRL, "Control"},
      {SHIFT_CTRL | SHIFT_LEFT, "Control"},
      {SHIFT_ALT | SHIFT_CTRL, "Alternate"},
      {SHIFT_SCROLL_LOCK | SHIFT_NUM_LOCK, "Plain"},  // lock keys are not held keys
  };
  for (const Case& c : cases) {
    show(c.shift);
    // 132 columns: slots of 22, labels of at most 13 characters.
    EXPECT_EQ(row_text(23).substr(5, 13), (std::string(c.text) + rep(' ', 13)).substr(0, 13)) << c.shift;
    EXPECT_EQ(row_text(23).substr(22, 5),
              "\xDD"
              "F02\x10");
    EXPECT_EQ(cell_char(18, 23), '~');
  }
}

}  // namespace
}  // namespace kivo
