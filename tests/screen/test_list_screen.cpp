// The list screen cell by cell: the whole 80 x 25 screen with one group, the
// wide layouts at 97, 96 and 132 columns, three groups on 132 x 60, the
// colours of the cursor line, changed fields and the clipboard entry, the
// command area that widens over the other columns, bracketed numbers and
// messages (with the find pattern), the incremental rule, and the full
// repaint's geometry, hold and too-small-screen paths.
#include <gtest/gtest.h>

#include <string>

#include "core/message_codes.h"
#include "core/edit_state.h"
#include "screen/list_screen.h"
#include "screen/status_line.h"
#include "screen_builder.h"
#include "support/fixture.h"

namespace kivo {
namespace {

using test::ExpectedRow;
using test::add_entry;
using test::add_group;
using test::bytes;
using test::rep;
using test::row_is;

constexpr uint8_t C1 = 0x01, C2 = 0x02, C3 = 0x03, C4 = 0x04, C6 = 0x03, C8 = 0x06, C9 = 0x00, C10 = 0x71,
                  C11 = 0x47, C12 = 0x1C;
const std::string H = "\xC4", V = "\xB3", DOWN = "\xC2", UP = "\xC1", DOT = "\xFA";

class ListScreenTest : public ::testing::Test {
 protected:
  void start(int columns, int rows) {
    backend_.set_size(columns, rows);
    test::fresh_state(backend_);
    backend_.take_resize();
    session.enhanced_keyboard = true;
  }
  // Start-up's drawing sequence.
  void draw_first_screen() {
    console.current_attr = 0x02;
    scr_clear();
    compute_column_layout();
    draw_status_line(1);
    draw_frame_rules();
    repaint_list();
    draw_key_labels();
  }
  HeadlessBackend backend_{80, 25};
};

// An ordinary 80-column line with the default options, column by column.
ExpectedRow line80(const std::string& name8, const std::string& ext3, const std::string& attrs,
                   const std::string& size, const std::string& date, const std::string& time) {
  ExpectedRow r(80);
  r.put(0, "C1", C2).put(2, " ", C9).put(3, name8, C2).put(11, " ", C9).put(12, ext3, C2).put(15, " ", C9);
  r.put(16, V, C1).put(17, " ", C9).put(18, rep(' ', 31), C3).put(49, " ", C9).put(50, V, C1).put(51, " ", C9);
  r.put(52, attrs, C2).put(56, " ", C9).put(57, size, C2).put(65, " ", C9).put(66, date, C2).put(74, " ", C9);
  r.put(75, time, C2);
  return r;
}

ExpectedRow cursor_line(int width, const std::string& text) {
  ExpectedRow r(width);
  return r.put(0, text, C10);
}

TEST_F(ListScreenTest, WholeScreenAt80By25WithOneGroup) {
  start(80, 25);
  add_group("C:", "\\DOC\\", "*", ".*");
  Handle docs = add_entry("DOCS", "", 0, test::DIRECTORY, 1990, 12, 31, 23, 59);
  add_entry("REPORT", "TXT", ATTR_ARCHIVE | ATTR_READ_ONLY, 1234, 1991, 1, 5, 9, 5);
  add_entry("EMPTY", "", ATTR_HIDDEN | ATTR_SYSTEM, 0, 2001, 10, 15, 14, 30);
  view.cursor_entry = docs;
  test::copy_field(profile.function_key_table[0].label, 12, "Help");
  test::copy_field(profile.function_key_table[11].label, 12, "Quit now please");
  backend_.set_time({0, 7, 5, 9});
  draw_first_screen();

  // Row 0: the status line (its fields are pinned in the status-line tests).
  EXPECT_EQ(row_text(0).substr(0, 11), "KIVO V1.10 ");
  EXPECT_EQ(row_text(1), rep('\xC4', 80));
  EXPECT_TRUE(row_is(1, ExpectedRow(80).repeat(0, 0xC4, 80, C1)));
  EXPECT_TRUE(row_is(2, ExpectedRow(80, ' ', C2).put(0, "C1 C:\\DOC\\*.*", C2)));
  EXPECT_TRUE(row_is(3, ExpectedRow(80).repeat(0, 0xC4, 80, C1).put(16, DOWN, C1).put(50, DOWN, C1)));
  // The cursor line: every cell in the cursor colour.
  EXPECT_TRUE(
      row_is(4, cursor_line(80, "C1 " + bytes("DOCS", 8) + " " + bytes("", 3) + " " + V + " " + rep(' ', 31) +
                                    " " + V + " " + DOT + DOT + DOT + DOT + "  SUB-DIR 12-31-90 23:59")));
  EXPECT_TRUE(
      row_is(5, line80(bytes("REPORT", 8), "TXT", "A" + DOT + DOT + "R", "    1234", " 1-05-91", " 9:05")));
  EXPECT_TRUE(
      row_is(6, line80(bytes("EMPTY", 8), bytes("", 3), DOT + "SH" + DOT, "       0", "10-15-01", "14:30")));
  for (int row = 7; row <= 21; ++row) {
    EXPECT_TRUE(row_is(row, ExpectedRow(80).put(16, V, C1).put(50, V, C1)));
  }
  EXPECT_TRUE(row_is(22, ExpectedRow(80).repeat(0, 0xC4, 80, C1).put(16, UP, C1).put(50, UP, C1)));
  EXPECT_EQ(view.list_rows, 18);

  // Key labels: 13-column slots, 5 cells of number then 8 of label; the two
  // cells after the last slot are left as the clear made them.
  ExpectedRow top(80, ' ', C2), bottom(80, ' ', C2);
  const char* numbers[12] = {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12"};
  for (int k = 0; k < 6; ++k) {
    top.put(13 * k,
            std::string("\xDD"
                        "F") +
                numbers[k] + "\x10",
            0x70)
        .put(13 * k + 5, bytes("", 8), C6);
    bottom
        .put(13 * k,
             std::string("\xDD"
                         "F") +
                 numbers[6 + k] + "\x10",
             0x70)
        .put(13 * k + 5, bytes("", 8), C6);
  }
  top.put(5, bytes("Help", 8), C6);
  bottom.put(70, "Quit now", C6);
  EXPECT_TRUE(row_is(23, top));
  EXPECT_TRUE(row_is(24, bottom));

  // The write position and the hardware cursor stand in the command column
  // of the cursor row.
  EXPECT_EQ(view.cursor_row, 4);
  EXPECT_EQ(console.cursor_column, 18);
  EXPECT_EQ(console.cursor_row, 4);
  EXPECT_EQ(view.bottom_entry, level_stack.current_level->last_entry);
  EXPECT_EQ(console.cursor_shape, list_screen.normal_cursor_shape);
}

TEST_F(ListScreenTest, ChangedFieldsAndClipboardColours) {
  start(132, 25);
  add_group("C:", "\\", "*", ".*");
  Handle first = add_entry("A", "B", ATTR_ARCHIVE, 5);
  Handle second = add_entry("NEW", "TXT", 0, 7);
  std::memcpy(entry_at(second).description, "notes", 5);
  for (Handle h : {first, second}) {
    FileEntry& e = entry_at(h);
    e.name_changed = e.ext_changed = e.attribute_changed = e.date_changed = e.time_changed = 1;
  }
  entry_at(first).description_changed = 1;
  editing.clipboard_entry = second;
  draw_first_screen();

  // The cursor line keeps the changed colour on the changed fields.
  ExpectedRow cur =
      cursor_line(132, "C1 " + bytes("A", 8) + " " + bytes("B", 3) + " " + V + " " + rep(' ', 40) + " " + V +
                           " A" + DOT + DOT + DOT + "        5  1-05-91  9:05 " + V + " " + bytes("", 40));
  cur.put(3, bytes("A", 8), C11).put(12, bytes("B", 3), C11).put(61, "A" + DOT + DOT + DOT, C11);
  cur.put(75, " 1-05-91", C11).put(84, " 9:05", C11).put(92, bytes("", 40), C11);
  EXPECT_TRUE(row_is(4, cur));

  // 132 columns: rule 59, attributes 61, size 66, date 75, time 84, │ 90,
  // description 92; the clipboard entry's description and the blank before
  // it in colour 12.
  ExpectedRow r(132);
  r.put(0, "C1", C2).put(2, " ", C9).put(3, bytes("NEW", 8), C11).put(11, " ", C9).put(12, "TXT", C11);
  r.put(15, " ", C9).put(16, V, C1).put(17, " ", C9).put(18, rep(' ', 40), C3).put(58, " ", C9).put(59, V, C1);
  r.put(60, " ", C9).put(61, DOT + DOT + DOT + DOT, C11).put(65, " ", C9).put(66, "       7", C2).put(74, " ", C9);
  r.put(75, " 1-05-91", C11).put(83, " ", C9).put(84, " 9:05", C11).put(89, " ", C9).put(90, V, C1);
  r.put(91, " ", C12).put(92, bytes("notes", 40), C12);
  EXPECT_TRUE(row_is(5, r));
  EXPECT_TRUE(
      row_is(3, ExpectedRow(132).repeat(0, 0xC4, 132, C1).put(16, DOWN, C1).put(59, DOWN, C1).put(90, DOWN, C1)));
}

// 97 columns show everything whatever the options; 96 columns with the
// description show only command and description.
// At 100 columns the command area is 8 cells: a longer message goes over
// the description field, and the rule, the attribute letters and the size
// stay; a short one stays in the command area.
TEST_F(ListScreenTest, ALongMessageLeavesTheAttributesOfAWideScreen) {
  start(100, 25);
  add_group("C:", "\\", "*", ".*");
  Handle denied = add_entry("DENIED", "", ATTR_ARCHIVE, 42);
  Handle two = add_entry("TWO", "", ATTR_ARCHIVE, 42);
  add_entry("CURSOR", "", 0, 1);
  view.cursor_entry = level_stack.current_level->last_entry;
  std::memcpy(entry_at(denied).description, "hidden for a while", 18);
  entry_at(denied).message = ERR_ACCESS_DENIED;
  entry_at(two).message = 2;
  draw_first_screen();
  ASSERT_EQ(column_layout.command_width, 8);
  ASSERT_EQ(column_layout.desc_column, 60);
  EXPECT_EQ(row_text(4).substr(18, 8), rep(' ', 8));
  EXPECT_EQ(row_text(4).substr(26, 16), " " + V + " A" + DOT + DOT + DOT + " " + "      42");
  EXPECT_EQ(cell_attr(27, 4), C1);
  EXPECT_EQ(row_text(4).substr(60, 40), "Access Denied" + rep(' ', 27));
  EXPECT_EQ(cell_attr(60, 4), C4);
  EXPECT_EQ(cell_attr(99, 4), C4);
  EXPECT_EQ(row_text(5).substr(18, 10), "[002]    " + V);
}

TEST_F(ListScreenTest, NinetySevenAndNinetySixColumns) {
  struct Case {
    int width;
    int show_dscr;
  };
  for (Case c : {Case{97, 0}, Case{97, 1}, Case{96, 1}, Case{96, 0}}) {
    SCOPED_TRACE(testing::Message() << c.width << " columns, show_dscr " << c.show_dscr);
    start(c.width, 25);
    profile.options.show_dscr = static_cast<uint8_t>(c.show_dscr);
    add_group("C:", "\\", "*", ".*");
    add_entry("ONE", "", 0, 1);
    Handle file = add_entry("README", "MD", ATTR_ARCHIVE, 42, 1999, 7, 4, 0, 7);
    std::memcpy(entry_at(file).description, "read me first", 13);
    draw_first_screen();

    ExpectedRow r(c.width);
    r.put(0, "C1", C2).put(2, " ", C9).put(3, bytes("README", 8), C2).put(11, " ", C9).put(12, bytes("MD", 3), C2);
    r.put(15, " ", C9).put(16, V, C1).put(17, " ", C9);
    if (c.width == 97) {
      r.put(18, rep(' ', 5), C3).put(23, " ", C9).put(24, V, C1).put(25, " ", C9);
      r.put(26, "A" + DOT + DOT + DOT, C2).put(30, " ", C9).put(31, "      42", C2).put(39, " ", C9);
      r.put(40, " 7-04-99", C2).put(48, " ", C9).put(49, " 0:07", C2).put(54, " ", C9).put(55, V, C1);
      r.put(56, " ", C9).put(57, bytes("read me first", 40), C8);
    } else if (c.show_dscr) {
      r.put(18, rep(' ', 35), C3).put(53, " ", C9).put(54, V, C1).put(55, " ", C9);
      r.put(56, bytes("read me first", 40), C8);
    } else {
      r.put(18, rep(' ', 47), C3).put(65, " ", C9).put(66, V, C1).put(67, " ", C9);
      r.put(68, "A" + DOT + DOT + DOT, C2).put(72, " ", C9).put(73, "      42", C2).put(81, " ", C9);
      r.put(82, " 7-04-99", C2).put(90, " ", C9).put(91, " 0:07", C2);
    }
    EXPECT_TRUE(row_is(5, r));
    ExpectedRow rule(c.width);
    rule.repeat(0, 0xC4, c.width, C1).put(16, UP, C1);
    if (c.width == 97) rule.put(24, UP, C1).put(55, UP, C1);
    if (c.width == 96) rule.put(c.show_dscr ? 54 : 66, UP, C1);
    EXPECT_TRUE(row_is(22, rule));
  }
}

TEST_F(ListScreenTest, ThreeGroupsOn132By60) {
  start(132, 60);
  add_group("C:", "\\SRC\\", "*", ".CPP");
  add_group("D:", "\\", "README", "");
  add_group("E:", "\\A\\B\\", "*", ".*");
  add_entry("MAIN", "CPP", ATTR_ARCHIVE, 99999999, 2000, 2, 29, 12, 0, 0);
  add_entry("README", "", 0, 10, 1991, 1, 5, 9, 5, 1);
  add_entry("X", "", 0, test::DIRECTORY, 1991, 1, 5, 9, 5, 2);
  view.cursor_entry = level_stack.current_level->last_entry;
  draw_first_screen();

  EXPECT_TRUE(row_is(2, ExpectedRow(132, ' ', C2).put(0, "C1 C:\\SRC\\*.CPP", C2)));
  EXPECT_TRUE(row_is(3, ExpectedRow(132, ' ', C2).put(0, "D2 D:\\README", C2)));
  EXPECT_TRUE(row_is(4, ExpectedRow(132, ' ', C2).put(0, "E3 E:\\A\\B\\*.*", C2)));
  const ExpectedRow junctions = ExpectedRow(132).repeat(0, 0xC4, 132, C1);
  EXPECT_TRUE(row_is(5, ExpectedRow(junctions).put(16, DOWN, C1).put(59, DOWN, C1).put(90, DOWN, C1)));
  EXPECT_EQ(view.list_rows, 51);
  EXPECT_EQ(row_text(6).substr(0, 15), "C1 MAIN     CPP");
  EXPECT_EQ(row_text(6).substr(66, 8), "99999999");
  EXPECT_EQ(row_text(6).substr(75, 8), " 2-29-00");
  EXPECT_EQ(row_text(7).substr(0, 3), "D2 ");
  EXPECT_TRUE(row_is(8, cursor_line(132, "E3 " + bytes("X", 8) + " " + bytes("", 3) + " " + V + " " +
                                             rep(' ', 40) + " " + V + " " + DOT + DOT + DOT + DOT +
                                             "  SUB-DIR  1-05-91  9:05 " + V + " " + bytes("", 40))));
  for (int row = 9; row <= 56; ++row) {
    ASSERT_TRUE(row_is(row, ExpectedRow(132).put(16, V, C1).put(59, V, C1).put(90, V, C1)));
  }
  EXPECT_TRUE(row_is(57, ExpectedRow(junctions).put(16, UP, C1).put(59, UP, C1).put(90, UP, C1)));
  EXPECT_EQ(view.cursor_row, 8);
}

TEST_F(ListScreenTest, LongCommandCoversTheLineOnlyInTheCommandColumn) {
  start(80, 25);
  add_group("C:", "\\", "*", ".*");
  Handle first = add_entry("FIRST", "", 0, 1);
  Handle second = add_entry("SECOND", "", 0, 2);
  const std::string text = "copy this-file to-a-rather-distant/place/with/a/long/path now";
  test::set_command(second, text);
  test::set_command(first, "echo short");
  draw_first_screen();

  // In the command column: the text runs from column 18 to the edge.
  ExpectedRow wide(80);
  wide.put(0, "C1", C2).put(2, " ", C9).put(3, bytes("SECOND", 8), C2).put(11, " ", C9).put(12, bytes("", 3), C2);
  wide.put(15, " ", C9).put(16, V, C1).put(17, " ", C9).put(18, (text + rep(' ', 62)).substr(0, 62), C3);
  EXPECT_TRUE(row_is(5, wide));
  EXPECT_EQ(row_text(4).substr(18, 32), "echo short" + rep(' ', 21) + " ");
  EXPECT_EQ(cell_char(50, 4), 0xB3);

  // In another column it is cut at the command width, and the rule stands.
  editing.current_column = 3;
  view.painted_top_entry = 0;
  repaint_list();
  EXPECT_EQ(row_text(5).substr(18, 31), text.substr(0, 31));
  EXPECT_EQ(cell_char(50, 5), 0xB3);
  EXPECT_EQ(console.cursor_column, 52);

  // The cursor entry widens once the cursor itself passes the width.
  editing.current_column = 2;
  test::set_command(first, "x");
  editing.field_offset = 32;
  view.painted_top_entry = 0;
  repaint_list();
  EXPECT_EQ(cell_attr(60, 4), C10);
  EXPECT_EQ(cell_char(50, 4), ' ');
  EXPECT_EQ(console.cursor_column, 50);
  editing.field_offset = 31;
  view.painted_top_entry = 0;
  repaint_list();
  EXPECT_EQ(cell_char(50, 4), 0xB3);
}

TEST_F(ListScreenTest, MessagesOverTheCommandArea) {
  start(80, 25);
  add_group("C:", "\\", "*", ".*");
  Handle two = add_entry("TWO", "", 0, 1);
  Handle big = add_entry("BIG", "", 0, 1);
  Handle denied = add_entry("DENIED", "", 0, 1);
  Handle missing = add_entry("MISSING", "", 0, 1);
  add_entry("CURSOR", "", 0, 1);
  view.cursor_entry = level_stack.current_level->last_entry;
  test::set_command(two, "some command text");
  entry_at(two).message = 2;
  entry_at(big).message = 258;
  entry_at(denied).message = ERR_ACCESS_DENIED;
  entry_at(missing).message = ERR_NOT_FOUND;
  std::strcpy(list_screen.find_pattern, "*.BAK");
  draw_first_screen();

  // A number: "[002]" over the command text, the rest of the text stays.
  ExpectedRow r = line80(bytes("TWO", 8), bytes("", 3), DOT + DOT + DOT + DOT, "       1", " 1-05-91", " 9:05");
  r.put(18, "[002]", C4).put(23, ("some command text" + rep(' ', 14)).substr(5), C3);
  EXPECT_TRUE(row_is(4, r));
  EXPECT_EQ(row_text(5).substr(18, 6), "[002] ");
  EXPECT_EQ(cell_attr(22, 5), C4);
  // An error: its text and blanks to the end of the command area.
  EXPECT_TRUE(
      row_is(6, line80(bytes("DENIED", 8), bytes("", 3), DOT + DOT + DOT + DOT, "       1", " 1-05-91", " 9:05")
                    .put(18, "Access Denied" + rep(' ', 18), C4)));
  // "Not Found" follows the find pattern; the blanks stop at the end of the
  // command area, so the rule and the attribute letters stay.
  EXPECT_TRUE(
      row_is(7, line80(bytes("MISSING", 8), bytes("", 3), DOT + DOT + DOT + DOT, "       1", " 1-05-91", " 9:05")
                    .put(18, "*.BAKNot Found" + rep(' ', 17), C4)));
}

TEST_F(ListScreenTest, OnlyFlaggedLinesRepaintWhileTheTopStays) {
  start(80, 25);
  add_group("C:", "\\", "*", ".*");
  Handle a = add_entry("ALPHA", "", 0, 1);
  Handle b = add_entry("BETA", "", 0, 2);
  Handle c = add_entry("GAMMA", "", 0, 3);
  draw_first_screen();
  EXPECT_EQ(entry_at(a).repaint, 0);

  test::fill_sentinel();
  std::memcpy(entry_at(b).name, "BETTER", 6);
  entry_at(c).repaint = 1;
  display.key_since_repaint = 0x1C0D;
  repaint_list();
  EXPECT_EQ(row_text(4), rep('~', 80));  // ALPHA: not flagged
  EXPECT_EQ(row_text(5), rep('~', 80));  // BETA changed but not flagged
  EXPECT_EQ(row_text(6).substr(0, 8), "C1 GAMMA");
  EXPECT_EQ(row_text(3), rep('~', 80));  // the rule under the header
  EXPECT_EQ(row_text(7), rep('~', 80));  // empty rows are left alone
  EXPECT_EQ(entry_at(c).repaint, 0);
  EXPECT_EQ(display.key_since_repaint, 0);

  // A moved top redraws every list line, headers and empty rows included.
  test::fill_sentinel();
  view.top_entry = b;
  view.cursor_entry = c;
  repaint_list();
  EXPECT_EQ(row_text(2).substr(0, 10), "C1 C:\\*.* ");
  EXPECT_EQ(row_text(4).substr(0, 9), "C1 BETTER");
  EXPECT_EQ(row_text(5).substr(0, 8), "C1 GAMMA");
  EXPECT_TRUE(row_is(6, ExpectedRow(80).put(16, V, C1).put(50, V, C1)));
  EXPECT_EQ(view.cursor_row, 5);
  EXPECT_EQ(row_text(0), rep('~', 61) + "   3" + rep('~', 15));  // only the position field
}

TEST_F(ListScreenTest, EmptyListDrawsHeadersAndEmptyRowsEveryTime) {
  start(80, 25);
  add_group("C:", "\\", "*", ".*");
  draw_first_screen();
  EXPECT_TRUE(row_is(3, ExpectedRow(80).repeat(0, 0xC4, 80, C1).put(16, DOWN, C1).put(50, DOWN, C1)));
  EXPECT_TRUE(row_is(4, ExpectedRow(80).put(16, V, C1).put(50, V, C1)));
  EXPECT_EQ(view.bottom_entry, 0u);
}

TEST_F(ListScreenTest, FullRepaintTakesTheGeometryAgain) {
  start(80, 25);
  add_group("C:", "\\", "*", ".*");
  for (int i = 0; i < 30; ++i) {
    std::string name = "F";  // not "F" + ...: a false -Wrestrict in GCC 12 -O3
    name += std::to_string(i);
    add_entry(name.c_str(), "", 0, i);
  }
  draw_first_screen();
  // The cursor on row 24 of a 40-row screen: too low once the screen has
  // 25 rows again, so it moves to the top entry.
  backend_.set_size(100, 40);
  ++display.repaint_all;
  repaint_list();
  EXPECT_EQ(display.screen_columns, 100);
  EXPECT_EQ(display.screen_rows, 40);
  EXPECT_EQ(column_layout.command_rule, 27);
  EXPECT_EQ(view.list_rows, 33);
  EXPECT_EQ(display.repaint_all, 0);
  EXPECT_TRUE(
      row_is(37, ExpectedRow(100).repeat(0, 0xC4, 100, C1).put(16, UP, C1).put(27, UP, C1).put(58, UP, C1)));
  view.cursor_entry = step_forward(view.top_entry, 20);
  view.painted_top_entry = 0;
  repaint_list();
  EXPECT_EQ(view.cursor_row, 24);

  backend_.set_size(80, 25);
  ++display.repaint_all;
  repaint_list();
  EXPECT_EQ(view.cursor_entry, view.top_entry);
  EXPECT_EQ(view.cursor_row, 4);
  EXPECT_EQ(view.bottom_entry, step_forward(view.top_entry, 17));
  EXPECT_EQ(row_text(24).substr(0, 5),
            "\xDD"
            "F07\x10");
}

// A back end that keeps what the screen showed whenever it was presented,
// so that what stood on screen during a wait can be checked.
class CapturingBackend : public HeadlessBackend {
 public:
  using HeadlessBackend::HeadlessBackend;
  void present(const ConsoleState& state, const uint16_t* cells) override {
    HeadlessBackend::present(state, cells);
    shown.emplace_back();
    for (int r = 0; r < console.rows; ++r) shown.back().push_back(row_text(r));
  }
  std::vector<std::vector<std::string>> shown;
};

TEST(ListScreenHold, CommandOutputIsHeldUntilAKey) {
  CapturingBackend backend(80, 25);
  test::fresh_state(backend);
  add_group("C:", "\\", "*", ".*");
  add_entry("A", "", 0, 1);
  console.current_attr = 0x07;
  scr_clear();
  scr_goto(0, 0);
  scr_text("output of the command");
  backend.push_shift(0);  // nothing waiting at first: the screen is shown
  backend.push_key(0x1E61);
  ++display.repaint_all;
  repaint_list();
  ASSERT_FALSE(backend.shown.empty());
  EXPECT_EQ(backend.shown.front()[0].substr(0, 21), "output of the command");
  EXPECT_EQ(backend.shown.front()[24].substr(68), "Holding ... ");
  EXPECT_EQ(kbd_peek(), 0);  // the key was taken
  EXPECT_EQ(row_text(2).substr(0, 9), "C1 C:\\*.*");

  // Without hold, nothing waits.
  scr_text("more output");
  profile.options.hold = false;
  backend.push_key(0x1E61);
  ++display.repaint_all;
  repaint_list();
  EXPECT_EQ(kbd_peek(), 0x1E61);
}

TEST(ListScreenTooSmall, WaitsForALargerScreenAndLosesNothing) {
  HeadlessBackend backend(80, 25);
  test::fresh_state(backend);
  add_group("C:", "\\", "*", ".*");
  Handle a = add_entry("KEEP", "", 0, 1);
  test::set_command(a, "pending");
  profile.options.sound = false;
  backend.set_size(70, 20);
  int idle = 0;
  std::string shown;
  backend.on_idle = [&] {
    if (++idle == 1) shown = row_text(2);
    if (idle == 3) backend.set_size(90, 30);
  };
  backend.type("zz");  // keys typed meanwhile are thrown away
  ++display.repaint_all;
  repaint_list();
  EXPECT_EQ(shown.substr(0, 55), "Screen width must be in [80 - 132] and length [25 - 60]");
  EXPECT_EQ(session.quit_requested, 0);
  EXPECT_EQ(display.screen_columns, 90);
  EXPECT_EQ(display.screen_rows, 30);
  EXPECT_EQ(kbd_peek(), 0);
  EXPECT_EQ(row_text(4).substr(0, 7), "C1 KEEP");
  EXPECT_EQ(row_text(4).substr(18, 7), "pending");
  EXPECT_EQ(command_at(entry_at(a).command_record).text[0], 'p');
}

TEST(ListScreenTooSmall, AQuitRequestWhileWaitingEndsTheWait) {
  HeadlessBackend backend(80, 25);
  test::fresh_state(backend);
  add_group("C:", "\\", "*", ".*");
  add_entry("KEEP", "", 0, 1);
  profile.options.sound = false;
  backend.set_size(79, 25);
  ++display.repaint_all;
  repaint_list();  // the default idle hook asks to quit
  EXPECT_EQ(session.quit_requested, 1);
  EXPECT_EQ(display.repaint_all, 0);
  EXPECT_EQ(row_text(2).substr(0, 12), "Screen width");
}

TEST(ScreenHasText, IgnoresNulBlankAndFF) {
  HeadlessBackend backend(80, 25);
  test::fresh_state(backend);
  console.current_attr = 0x07;
  scr_clear();
  scr_goto(0, 0);
  scr_chars("\x00 \xFF", 3);
  EXPECT_EQ(screen_has_text(), 0);
  scr_goto(79, 24);
  scr_char('$');
  EXPECT_EQ(screen_has_text(), '$');
  scr_goto(5, 3);
  scr_char(0x01);
  EXPECT_EQ(screen_has_text(), 0x01);
}

}  // namespace
}  // namespace kivo
