// Help through the whole program on the headless back end: /h typed on a
// line shows the menu cell-exact at 80 x 25 and 132 x 60, Enter opens a
// topic, a related topic is followed, Esc goes back to the menu and then to
// the list, whose screen is then the same as before help; from a directory
// without a help file the shipped one is found; a help file that is missing
// everywhere gives "Helpfile Not Found" on the line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/state.h"
#include "help_expected.h"
#include "help_screen_capture.h"
#include "console/keys.h"
#include "support/fixture.h"

namespace kivo::test {
namespace {

const char* const HELP_FILE =
    ".t first\n.r second third\n.x\nThe first topic's text.\n.x\n"
    ".t second\n.x\nThe second topic.\n.x\n"
    ".t third\n.x\n.x\n.t fourth\n.x\n.x\n.t fifth\n.x\n.x\n.t sixth\n.x\n.x\n.t seventh\n.x\n.x\n";

const std::vector<std::string> TOPICS = {"FIRST", "SECOND", "THIRD", "FOURTH", "FIFTH", "SIXTH", "SEVENTH"};

// The same characters everywhere, and the same colours wherever something
// shows: a blank cell need only keep its background, since the start-up
// screen is cleared in another foreground colour than a full redraw.  On
// 100 columns or more the status line's free memory is left out: the /h
// line took a command record, which goes back to the free stack, not to the
// free memory.
void expect_same_look(Screen shown, Screen expected) {
  ASSERT_EQ(shown.chars.size(), expected.chars.size());
  if (shown.chars[0].size() >= 100) {
    EXPECT_EQ(shown.text(0).substr(70, 7), "Memory ");
    for (Screen* s : {&shown, &expected}) s->chars[0].replace(68, 24, 24, ' ');
  }
  for (size_t r = 0; r < expected.chars.size(); ++r) {
    EXPECT_EQ(shown.chars[r], expected.chars[r]) << "characters of row " << r;
    for (size_t c = 0; c < expected.chars[r].size(); ++c) {
      const bool blank = expected.chars[r][c] == ' ' || expected.chars[r][c] == '\0';
      const uint8_t mask = blank ? 0xF0 : 0xFF;
      EXPECT_EQ(shown.attrs[r][c] & mask, expected.attrs[r][c] & mask) << "colour of row " << r << " column " << c;
    }
  }
  EXPECT_EQ(shown.cursor_column, expected.cursor_column);
  EXPECT_EQ(shown.cursor_row, expected.cursor_row);
}

struct Size {
  int columns;
  int rows;
};

class HelpProgram : public ::testing::TestWithParam<Size> {
 protected:
  FixtureDir dir;
  CapturingBackend backend{GetParam().columns, GetParam().rows};
  Screen after;  // the list screen once the script ran out

  void SetUp() override {
    for (const char* name : {"alpha.txt", "beta.txt", "gamma.txt"}) {
      dir.file(name, "content");
      dir.set_mtime(name, 1991, 1, 5, 9, 5);
    }
    dir.dir("home");
    dir.dir("empty");
  }

  int run() {
    ScopedEnv drives("KIVO_DRIVES", "C=" + dir.path());
    ScopedEnv kivo("KIVO", dir.host("empty"));
    ScopedEnv path("PATH", dir.host("empty"));
    ScopedEnv home("HOME", dir.host("home"));
    ScopedEnv xdg("XDG_CONFIG_HOME", dir.host("home"));
    ScopedCwd cwd(dir.path());
    backend.on_idle = [this] {
      after = Screen::take();
      session.quit_requested = true;
    };
    return run_headless(backend, {"-q"});
  }

  // Types /h and Enter on the first line; the help keys follow, each typed
  // after the screen before it was drawn.
  void ask_for_help(std::initializer_list<uint16_t> help_keys) {
    backend.type("/h");
    backend.push_key(KEY_ENTER);
    backend.keys(help_keys);
  }
};

TEST_P(HelpProgram, MenuTopicRelatedTopicAndBackToTheSameList) {
  const Size size = GetParam();
  dir.file("kivo.hlp", HELP_FILE);
  ask_for_help({KEY_ENTER, KEY_RIGHT, KEY_ENTER, KEY_ESC, KEY_DOWN, KEY_ESC});
  ASSERT_EQ(run(), 0);
  const std::vector<Screen>& w = backend.waits;
  ASSERT_EQ(w.size(), 3u + 6u);
  const Screen& before = w[0];  // the list as the first key was typed
  EXPECT_EQ(before.text(0).substr(0, 10), "KIVO V1.10");

  // The menu, cell-exact: seven topics, the seventh on the second row.
  expect_screen(w[3], expected_menu(size.columns, size.rows, TOPICS, 0));
  // Enter opened FIRST, with its text and its related items.
  expect_screen(w[4], expected_view(size.columns, size.rows, "FIRST", {"SECOND", "THIRD"},
                                    {"The first topic's text."}, false));
  // Right selected THIRD; Enter followed it.
  EXPECT_EQ(w[5].cursor_column, 9);
  EXPECT_EQ(static_cast<uint8_t>(w[5].attrs[size.rows - 3][9]), 0x71);
  expect_screen(w[6], expected_view(size.columns, size.rows, "THIRD", {}, {}, false));
  // Esc: the menu again, FIRST still highlighted; Down moved to SEVENTH.
  expect_screen(w[7], expected_menu(size.columns, size.rows, TOPICS, 0));
  expect_screen(w[8], expected_menu(size.columns, size.rows, TOPICS, 6));

  // Esc: the list is back, as it stood before help.
  expect_same_look(after, before);
}

TEST_P(HelpProgram, TheShippedHelpIsFoundFromADirectoryWithoutOne) {
  ask_for_help({KEY_ENTER, KEY_ESC, KEY_ESC});
  ASSERT_EQ(run(), 0);
  ASSERT_EQ(backend.waits.size(), 6u);
  EXPECT_EQ(backend.waits[3].text(0).substr(0, 14), "KIVO Help menu");
  EXPECT_EQ(backend.waits[3].text(2).substr(2, 8), "INTRO   ");
  EXPECT_EQ(backend.waits[4].text(0).substr(0, 8), "INTRO   ");
  EXPECT_NE(backend.waits[4].text(2).find("kivo"), std::string::npos);
  expect_same_look(after, backend.waits[0]);
}

TEST_P(HelpProgram, HelpfileNotFound) {
  backend.type("/h-hnosuch.hlp");  // any text after /h is not used
  backend.push_key(KEY_ENTER);
  ScopedEnv no_data("XDG_CONFIG_HOME", dir.host("home"));
  std::vector<std::string> args;
  {
    ScopedEnv drives("KIVO_DRIVES", "C=" + dir.path());
    ScopedEnv kivo("KIVO", dir.host("empty"));
    ScopedEnv path("PATH", dir.host("empty"));
    ScopedEnv home("HOME", dir.host("home"));
    ScopedCwd cwd(dir.path());
    backend.on_idle = [this] {
      after = Screen::take();
      session.quit_requested = true;
    };
    ASSERT_EQ(run_headless(backend, {"-q", "-hnosuch.hlp"}), 0);
  }
  const int first_entry_row = 4;
  EXPECT_EQ(after.text(first_entry_row).substr(18, 18), "Helpfile Not Found");
  EXPECT_EQ(static_cast<uint8_t>(after.attrs[first_entry_row][18]), 0x04);
}

TEST_P(HelpProgram, AHelpFileLargerThanTheListMemory) {
  // 64 KiB of list memory hold some 600 records: the topics read so far
  // are shown, and leaving help shows "Insufficient Internal Memory" on the
  // line that asked for help.
  std::string text = ".t big\n.x\n";
  for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i) + "\n";
  text += ".x\n.t later\n.x\n.x\n";
  dir.file("kivo.hlp", text);
  ScopedEnv memory("KIVO_MEMORY", "64");
  ask_for_help({KEY_ENTER, KEY_ESC, KEY_ESC});
  ASSERT_EQ(run(), 0);
  ASSERT_EQ(backend.waits.size(), 6u);
  EXPECT_EQ(backend.waits[3].text(2).substr(0, 22), "  BIG                 ");
  EXPECT_EQ(backend.waits[4].text(2).substr(0, 7), "line 0 ");
  EXPECT_EQ(backend.waits[4].text(GetParam().rows - 1).substr(GetParam().columns - 13), " More ...    ");
  const int first_entry_row = 4;
  EXPECT_EQ(after.text(first_entry_row).substr(18, 28), "Insufficient Internal Memory");
}

INSTANTIATE_TEST_SUITE_P(Sizes, HelpProgram, ::testing::Values(Size{80, 25}, Size{132, 60}));

}  // namespace
}  // namespace kivo::test
