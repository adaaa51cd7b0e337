// The help menu and the topic view on the headless screen, cell by cell:
// the layout of both at 80 x 25 and 132 x 60, the menu's moves (the seventh
// topic on the second row, Down from topic 2), a grid longer than the screen,
// the pager's " More ...    " and " End of file " as the text scrolls, the
// related row with "None" and the tone, following a related name, and a
// related row of more than nine names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/state.h"
#include "help/help_viewer.h"
#include "help_expected.h"
#include "help_screen_capture.h"
#include "help_text.h"
#include "console/keys.h"
#include "support/fixture.h"

namespace kivo::test {
namespace {

std::string help_with_topics(int n, const std::string& related = "") {
  std::string text;
  for (int i = 0; i < n; ++i) {
    text += ".t topic" + std::to_string(i) + "\n" + related + ".x\ntext of " + std::to_string(i) + "\n.x\n";
  }
  return text;
}

std::vector<std::string> topic_names(int n) {
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) names.push_back(("TOPIC" + std::to_string(i)).substr(0, 8));
  return names;
}

struct Size {
  int columns;
  int rows;
};

class HelpScreens : public ::testing::TestWithParam<Size> {
 protected:
  CapturingBackend backend{GetParam().columns, GetParam().rows};
  void SetUp() override { fresh_state(backend); }
};

TEST_P(HelpScreens, MenuCellExact) {
  const Size size = GetParam();
  ReadHelp help(help_with_topics(8));
  backend.keys({KEY_ESC});
  EXPECT_EQ(help_menu(help.file, 0), -1);
  ASSERT_EQ(backend.waits.size(), 1u);
  expect_screen(backend.waits[0], expected_menu(size.columns, size.rows, topic_names(8), 0));
}

TEST_P(HelpScreens, TheMinimalTopicInMenuAndView) {
  // .t, .r, .x, two text lines, .x: INTRO at row 2, column 2; its view
  // shows both lines and both related names.
  const Size size = GetParam();
  ReadHelp help(".t intro\n.r keys files\n.x\nfirst line\nsecond line\n.x\n");
  backend.keys({KEY_ENTER});
  EXPECT_EQ(help_menu(help.file, 0), 0);
  backend.keys({KEY_ESC});
  EXPECT_EQ(view_help_topic(help.file, 0), -1);
  ASSERT_EQ(backend.waits.size(), 2u);
  expect_screen(backend.waits[0], expected_menu(size.columns, size.rows, {"INTRO"}, 0));
  EXPECT_EQ(backend.waits[0].text(2).substr(2, 5), "INTRO");
  expect_screen(backend.waits[1], expected_view(size.columns, size.rows, "INTRO", {"KEYS", "FILES"},
                                                {"first line", "second line"}, false));
}

TEST_P(HelpScreens, MenuOpensWithTheGivenSelection) {
  const Size size = GetParam();
  ReadHelp help(help_with_topics(8));
  backend.keys({KEY_ENTER});
  EXPECT_EQ(help_menu(help.file, 6), 6);
  ASSERT_EQ(backend.waits.size(), 1u);
  // The seventh topic starts the second row: row 3, column 2.
  expect_screen(backend.waits[0], expected_menu(size.columns, size.rows, topic_names(8), 6));
}

TEST_P(HelpScreens, ViewCellExact) {
  const Size size = GetParam();
  ReadHelp help(".t intro\n.r keys files\n.x\nFirst line of text\n   indented second\n.x\n.t keys\n.x\n.x\n");
  backend.keys({KEY_ESC});
  EXPECT_EQ(view_help_topic(help.file, 0), -1);
  ASSERT_EQ(backend.waits.size(), 1u);
  expect_screen(backend.waits[0], expected_view(size.columns, size.rows, "INTRO", {"KEYS", "FILES"},
                                                {"First line of text", "   indented second"}, false));
}

TEST_P(HelpScreens, ViewWithoutRelatedNamesShowsNone) {
  const Size size = GetParam();
  ReadHelp help(".t alone\n.x\nonly text\n.x\n");
  backend.keys({KEY_ENTER, KEY_ESC});
  EXPECT_EQ(view_help_topic(help.file, 0), -1);
  ASSERT_EQ(backend.waits.size(), 2u);
  expect_screen(backend.waits[0], expected_view(size.columns, size.rows, "ALONE", {}, {"only text"}, false));
  // Enter on "None" only sounds the tone.
  EXPECT_EQ(backend.bells, 1);
  expect_screen(backend.waits[1], backend.waits[0]);
}

INSTANTIATE_TEST_SUITE_P(Sizes, HelpScreens, ::testing::Values(Size{80, 25}, Size{132, 60}));

class HelpScreen : public ::testing::Test {
 protected:
  CapturingBackend backend{80, 25};
  void SetUp() override { fresh_state(backend); }
};

struct MenuMove {
  int topics;
  int start;
  std::vector<uint16_t> keys;
  int chosen;
};

class MenuMoves : public ::testing::TestWithParam<MenuMove> {};

TEST_P(MenuMoves, EnterReturnsTheTopicReached) {
  const MenuMove& m = GetParam();
  CapturingBackend backend(80, 25);
  fresh_state(backend);
  ReadHelp help(help_with_topics(m.topics));
  for (uint16_t k : m.keys) backend.keys({k});
  backend.keys({KEY_ENTER});
  EXPECT_EQ(help_menu(help.file, m.start), m.chosen);
  // Every key was waited for on its own: the moves redraw the highlight.
  ASSERT_EQ(backend.waits.size(), m.keys.size() + 1);
  const Screen& last = backend.waits.back();
  EXPECT_EQ(last.cursor_column, 2 + 10 * (m.chosen % 6));
  EXPECT_EQ(last.cursor_row, 2 + m.chosen / 6);
  EXPECT_EQ(static_cast<uint8_t>(last.attrs[last.cursor_row][last.cursor_column]), 0x71);
  if (m.chosen != m.start && m.start < m.topics) {
    EXPECT_EQ(static_cast<uint8_t>(last.attrs[2 + m.start / 6][2 + 10 * (m.start % 6)]), 0x02)
        << "the old highlight is put back";
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, MenuMoves,
                         ::testing::Values(MenuMove{9, 2, {KEY_DOWN}, 8},              // six on
                                           MenuMove{7, 2, {KEY_DOWN}, 6},              // fewer: the last
                                           MenuMove{5, 2, {KEY_DOWN}, 4},              // the same row: the last
                                           MenuMove{9, 8, {KEY_RIGHT}, 8},             // past the last stays
                                           MenuMove{9, 0, {KEY_LEFT}, 0},              // not below 0
                                           MenuMove{9, 3, {KEY_RIGHT, KEY_RIGHT}, 5},  // along the row
                                           MenuMove{9, 5, {KEY_RIGHT}, 6},             // onto the next row
                                           MenuMove{9, 7, {KEY_UP}, 1},                // six back
                                           MenuMove{9, 4, {KEY_UP}, 0},                // not below 0
                                           MenuMove{9, 8, {KEY_HOME}, 0},
                                           MenuMove{
                                               9, 1, {0x4D36, KEY_DOWN}, 8},  // keypad 6: known by its scan code
                                           MenuMove{9, 1, {0x1E61, KEY_PGDN}, 1},  // other keys are ignored
                                           MenuMove{9, 20, {}, 8}));  // a selection past the end is the last

TEST_F(HelpScreen, MenuLeavesWithEscOrF3) {
  ReadHelp help(help_with_topics(3));
  backend.keys({KEY_F3});
  EXPECT_EQ(help_menu(help.file, 1), -1);
  backend.keys({KEY_ESC});
  EXPECT_EQ(help_menu(help.file, 1), -1);
}

TEST_F(HelpScreen, MenuKeepsTheRuleClearAndScrollsALongGrid) {
  // 200 topics: rows 2 to 22 hold 21 rows of six, the rule on row 23 stays.
  ReadHelp help(help_with_topics(200));
  std::vector<uint16_t> downs(25, KEY_DOWN);
  for (uint16_t k : downs) backend.keys({k});
  backend.keys({KEY_ENTER});
  EXPECT_EQ(help_menu(help.file, 0), 150);
  const Screen& first = backend.waits.front();
  EXPECT_EQ(first.text(22).substr(2, 8), "TOPIC120");
  EXPECT_EQ(first.chars[23], std::string(80, '\xC4'));
  // Topic 150 (grid row 25) is on the last row of names, the grid moved by
  // five rows: topic 30 is now on row 2.
  const Screen& last = backend.waits.back();
  EXPECT_EQ(last.cursor_row, 22);
  EXPECT_EQ(last.cursor_column, 2);
  EXPECT_EQ(last.text(22).substr(2, 8), "TOPIC150");
  EXPECT_EQ(last.text(2).substr(2, 8), "TOPIC30 ");
  EXPECT_EQ(last.chars[23], std::string(80, '\xC4'));
  // Up past the top of the shown grid brings earlier rows back.
  backend.waits.clear();
  for (int i = 0; i < 21; ++i) backend.keys({KEY_UP});
  backend.keys({KEY_ENTER});
  EXPECT_EQ(help_menu(help.file, 150), 24);
  EXPECT_EQ(backend.waits.front().text(22).substr(2, 8), "TOPIC150");
  EXPECT_EQ(backend.waits[6].cursor_row, 16);  // within the shown grid: no scrolling
  EXPECT_EQ(backend.waits[6].text(2).substr(2, 8), "TOPIC30 ");
  EXPECT_EQ(backend.waits.back().cursor_row, 2);
  EXPECT_EQ(backend.waits.back().text(2).substr(2, 8), "TOPIC24 ");
}

TEST_F(HelpScreen, MenuOfAFileWithoutTopics) {
  ReadHelp help("no topics here\n.x\n");
  backend.keys({KEY_DOWN, KEY_ENTER, KEY_ESC});
  EXPECT_EQ(help_menu(help.file, 0), -1);
  EXPECT_EQ(backend.bells, 1);
  const Screen expected = frame(80, 25, "KIVO Help menu", "Pick Item");
  for (int r = 2; r < 23; ++r) EXPECT_EQ(backend.waits[0].chars[r], expected.chars[r]) << r;
  EXPECT_EQ(backend.waits[0].cursor_row, 2);
  EXPECT_EQ(backend.waits[0].cursor_column, 2);
}

std::string numbered_lines(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

std::string pager(const Screen& s) { return s.chars[24].substr(67, 13); }
// The first word of each text row (2 .. 18), "" for a blank row.
std::vector<std::string> text_rows(const Screen& s) {
  std::vector<std::string> rows;
  for (int r = 2; r <= 18; ++r) {
    std::string t = s.text(r);
    t.erase(t.find_last_not_of(' ') + 1);
    rows.push_back(t);
  }
  return rows;
}

std::vector<std::string> lines_from(int first, int count, int total) {
  std::vector<std::string> rows;
  for (int i = 0; i < 17; ++i) {
    const int n = first + i;
    rows.push_back(i < count && n < total ? "line " + std::to_string(n) : "");
  }
  return rows;
}

TEST_F(HelpScreen, PagerFollowsTheText) {
  // 40 lines, 17 rows: More until the last line is visible.
  ReadHelp help(".t long\n.x\n" + numbered_lines(40) + ".x\n");
  backend.keys({KEY_PGDN, KEY_PGDN, KEY_PGDN, KEY_PGUP, KEY_UP, KEY_DOWN, KEY_ESC});
  EXPECT_EQ(view_help_topic(help.file, 0), -1);
  const auto& w = backend.waits;
  ASSERT_EQ(w.size(), 7u);
  EXPECT_EQ(pager(w[0]), " More ...    ");
  EXPECT_EQ(text_rows(w[0]), lines_from(0, 17, 40));
  EXPECT_EQ(pager(w[1]), " More ...    ");
  EXPECT_EQ(text_rows(w[1]), lines_from(17, 17, 40));
  EXPECT_EQ(pager(w[2]), " End of file ");
  EXPECT_EQ(text_rows(w[2]), lines_from(34, 6, 40));
  // PgDn stops with the last line at the top.
  EXPECT_EQ(text_rows(w[3]), lines_from(39, 1, 40));
  EXPECT_EQ(text_rows(w[4]), lines_from(22, 17, 40));
  EXPECT_EQ(pager(w[4]), " More ...    ");
  EXPECT_EQ(text_rows(w[5]), lines_from(21, 17, 40));
  EXPECT_EQ(text_rows(w[6]), lines_from(22, 17, 40));
  // The area blanked for a page is in colour 2; the cleared screen in 9.
  EXPECT_EQ(static_cast<uint8_t>(w[3].attrs[10][0]), 0x02);
  EXPECT_EQ(static_cast<uint8_t>(w[0].attrs[10][0]), 0x02);
}

TEST_F(HelpScreen, DownScrollsUntilTheAreaIsEmpty) {
  ReadHelp help(".t short\n.x\none\ntwo\nthree\n.x\n");
  backend.keys({KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_UP, KEY_ESC});
  EXPECT_EQ(view_help_topic(help.file, 0), -1);
  const auto& w = backend.waits;
  ASSERT_EQ(w.size(), 6u);
  EXPECT_EQ(text_rows(w[0]).front(), "one");
  EXPECT_EQ(static_cast<uint8_t>(w[0].attrs[5][0]), 0x00);  // no text there: cleared in colour 9
  EXPECT_EQ(text_rows(w[1])[0], "two");
  EXPECT_EQ(text_rows(w[1])[1], "three");
  EXPECT_EQ(text_rows(w[1])[2], "");
  EXPECT_EQ(text_rows(w[2])[0], "three");
  EXPECT_EQ(text_rows(w[3]), std::vector<std::string>(17, ""));
  EXPECT_EQ(pager(w[3]), " End of file ");
  EXPECT_EQ(text_rows(w[4]), std::vector<std::string>(17, ""));  // no further
  EXPECT_EQ(text_rows(w[5])[0], "three");
}

TEST_F(HelpScreen, EnterFollowsTheSelectedRelatedName) {
  ReadHelp help(".t intro\n.r missing introduction\n.x\n.x\n.t other\n.x\n.x\n.t introduct\n.x\n.x\n");
  // Enter on a name that no topic has sounds the tone and stays; Right
  // moves to the cut name, which finds the topic cut the same way.
  backend.keys({KEY_ENTER, KEY_RIGHT, KEY_RIGHT, KEY_ENTER});
  EXPECT_EQ(view_help_topic(help.file, 0), 2);
  EXPECT_EQ(backend.bells, 1);
  const Screen& w = backend.waits[3];
  EXPECT_EQ(w.chars[22].substr(9, 8), "INTRODUC");
  EXPECT_EQ(static_cast<uint8_t>(w.attrs[22][9]), 0x71);
  EXPECT_EQ(static_cast<uint8_t>(w.attrs[22][0]), 0x02);
  EXPECT_EQ(w.cursor_column, 9);
}

TEST_F(HelpScreen, NoToneWithSoundOff) {
  profile.options.sound = false;
  ReadHelp help(".t alone\n.x\n.x\n");
  backend.keys({KEY_ENTER, KEY_F3});
  EXPECT_EQ(view_help_topic(help.file, 0), -1);
  EXPECT_EQ(backend.bells, 0);
}

TEST_F(HelpScreen, RelatedRowTurnsPastTheNinthName) {
  ReadHelp help(".t many\n.r r0 r1 r2 r3 r4 r5 r6 r7 r8 r9 r10 r11\n.x\n.x\n.t r10\n.x\n.x\n");
  std::vector<uint16_t> keys(10, KEY_RIGHT);
  for (uint16_t k : keys) backend.keys({k});
  backend.keys({KEY_LEFT, KEY_LEFT, KEY_HOME, KEY_RIGHT, KEY_ESC});
  EXPECT_EQ(view_help_topic(help.file, 0), -1);
  const auto& w = backend.waits;
  EXPECT_EQ(w[0].text(22).substr(0, 81 - 9),
            "R0       R1       R2       R3       R4       R5       R6       R7       ");
  EXPECT_EQ(w[0].text(22).substr(72, 8), "R8      ");
  // The tenth name: the row shows names 10 to 12 from column 0.
  EXPECT_EQ(w[9].text(22).substr(0, 27), "R9       R10      R11      ");
  EXPECT_EQ(w[9].text(22).substr(27), std::string(53, ' '));
  EXPECT_EQ(static_cast<uint8_t>(w[9].attrs[22][0]), 0x71);
  EXPECT_EQ(w[10].cursor_column, 9);  // Right stops at the last name
  EXPECT_EQ(w[11].cursor_column, 0);
  EXPECT_EQ(w[12].text(22).substr(72, 8), "R8      ");  // Left back onto the first row
  EXPECT_EQ(w[12].cursor_column, 72);
  EXPECT_EQ(w[13].cursor_column, 0);
  EXPECT_EQ(w[14].cursor_column, 9);
}

TEST_F(HelpScreen, ZeroBytesInTextShowAsBlanks) {
  ReadHelp help(std::string(".t z\n.x\na\0b\n.x\n", 15));
  backend.keys({KEY_ESC});
  view_help_topic(help.file, 0);
  EXPECT_EQ(backend.waits[0].chars[2].substr(0, 4), "a b ");
}

}  // namespace
}  // namespace kivo::test
