// The main loop's own duties between the editors: a message on the cursor
// line goes with the next key, a command line left blank is thrown away when
// the cursor leaves its entry, Alt-= and Alt-Esc open the diagnostic display
// without reaching an editor, and Ctrl-C is an ordinary key.
#include <gtest/gtest.h>

#include "core/message_codes.h"
#include "edit/edit_fixture.h"
#include "core/entries.h"
#include "console/keys.h"
#include "startup/main_loop.h"
#include "core/state.h"

namespace kivo {
namespace {

class MainLoopTest : public test::EditFixture {};

TEST_F(MainLoopTest, AMessageOnTheCursorLineGoesWithTheNextKey) {
  set_entry_message(entries[0], ERR_NO_FILES_SELECTED);
  set_entry_message(entries[1], -9);
  backend.push_key(KEY_F1 | 0);  // a function key with no definition: does nothing else
  run_keys();
  EXPECT_EQ(entry(0).message, 0);
  EXPECT_EQ(entry(1).message, ERR_UNEXPECTED_DOS_ERROR) << "only the cursor entry's message is cleared";
}

TEST_F(MainLoopTest, APasteCutAtALineBreakSaysSoOnItsLineUntilTheNextKey) {
  // The decoder typed the paste's first line and gave the cut for the rest.
  backend.type("rm x");
  backend.push_key(KEY_PASTE_CUT);
  run_keys();
  EXPECT_EQ(entry(0).message, PASTE_STOPPED);
  EXPECT_EQ(command_of(0).substr(0, 5), "rm x ") << "typed, not run (no done mark)";
  EXPECT_NE(row_text(4).find("Paste stopped at a line break"), std::string::npos) << row_text(4);
  EXPECT_EQ(view.cursor_entry, entries[0]);
  backend.type("y");
  run_keys();
  EXPECT_EQ(entry(0).message, 0);
  EXPECT_EQ(command_of(0).substr(0, 6), "rm xy ");
  // A cut read with the key after it (type-ahead) is taken back with it.
  backend.push_key(KEY_PASTE_CUT);
  backend.type("z");
  run_keys();
  EXPECT_EQ(entry(0).message, 0);
  EXPECT_EQ(command_of(0).substr(0, 7), "rm xyz ");
}

TEST_F(MainLoopTest, ABlankCommandLineIsReleasedWhenTheCursorLeaves) {
  backend.type("   ");  // typing blanks makes a command record that stays blank
  backend.push_key(KEY_DOWN);
  backend.type("ls");
  backend.push_key(KEY_DOWN);
  run_keys();
  EXPECT_EQ(entry(0).command_record, 0u) << "blank: released on leaving";
  ASSERT_NE(entry(1).command_record, 0u) << "not blank: kept";
  // The cursor keeps its offset in the field as it moves down a line.
  EXPECT_EQ(command_of(1).substr(0, 6), "   ls ");
  EXPECT_EQ(view.cursor_entry, entries[2]);
  EXPECT_EQ(entry(2).command_record, 0u);
}

TEST_F(MainLoopTest, TheBlankTestLooksOnlyAtTheVisibleCommandWidth) {
  // Text beyond the first W - 19 characters cannot be seen; a line whose
  // visible part is blank counts as blank.
  Handle r = get_command_record(entries[0], *level_stack.current_level);
  command_at(r).text[display.screen_columns - 19] = 'x';
  backend.push_key(KEY_DOWN);
  run_keys();
  EXPECT_EQ(entry(0).command_record, 0u);
}

TEST_F(MainLoopTest, DiagnosticsTakeTheirKeysAwayFromTheEditors) {
  for (uint16_t opener : {KEY_ALT_EQUALS, KEY_ALT_ESC}) {
    make_level(3);
    backend.push_key(opener);
    backend.type("a");  // one key for each page of the display
    backend.push_pause();
    backend.type("b");
    run_keys();
    EXPECT_EQ(entry(0).command_record, 0u) << "no key reached the command editor";
    EXPECT_EQ(display.key_since_repaint, 0);
  }
}

TEST_F(MainLoopTest, CtrlCIsAnOrdinaryKeyThatTheCommandFieldIgnores) {
  backend.push_key(0x2E03);  // Ctrl-C
  backend.type("x");
  run_keys();
  EXPECT_EQ(session.quit_requested, 1) << "ended only by the script running out";
  EXPECT_EQ(command_of(0).substr(0, 2), "x ");
}

TEST_F(MainLoopTest, ShiftChangesRedrawTheKeyLabels) {
  backend.push_shift(SHIFT_CTRL);
  backend.push_shift(0);
  run_keys();
  EXPECT_EQ(main_loop_state.shift_state_shown, 0);
  backend.push_shift(SHIFT_ALT | SHIFT_SCROLL_LOCK);
  run_keys();
  EXPECT_EQ(main_loop_state.shift_state_shown, SHIFT_ALT) << "only the low four bits count";
}

TEST(MainLoopResize, AFieldTheNarrowerWindowHidesHandsTheCursorToTheCommandField) {
  test::FixtureDir fixture;
  fixture.file("notes.txt", "x");
  test::ScopedEnv drives("KIVO_DRIVES", "C=" + fixture.path());
  test::ScopedCwd cwd(fixture.path());
  HeadlessBackend backend(100, 25);
  for (int i = 0; i < 4; ++i) backend.push_key(KEY_TAB);  // command -> attributes -> date -> time -> description
  backend.type("Q");
  int idle = 0;
  uint16_t column_after = 99;
  std::string description, command;
  uint16_t changed = 0;
  backend.on_idle = [&] {
    if (++idle == 1) {
      backend.set_size(80, 25);  // no description column at 80
      backend.type("y");
      return;
    }
    column_after = editing.current_column;
    const FileEntry& e = entry_at(view.cursor_entry);
    description.assign(1, e.description[0]);  // (1, c): (p, 1) trips a false -Wrestrict in GCC 12 -O3
    changed = e.description_changed;
    if (e.command_record != 0) command.assign(1, command_at(e.command_record).text[0]);
    session.quit_requested = true;
  };
  ASSERT_EQ(test::run_headless(backend, {"-q"}), 0);
  EXPECT_EQ(column_after, 2) << "the cursor is in the command field";
  EXPECT_EQ(description, "Q");
  EXPECT_EQ(changed, 1) << "the edit is kept as a pending change";
  EXPECT_EQ(command, "y") << "the next key went to the command field";
}

}  // namespace
}  // namespace kivo
