// The main loop's own duties between the editors: a message on the cursor
// line goes with the next key, a command line left blank is thrown away when
// the cursor leaves its entry, Alt-= and Alt-Esc open the diagnostic display
// without reaching an editor, and Ctrl-C is an ordinary key.
#include <gtest/gtest.h>

#include "edit/edit_fixture.h"
#include "lists/entries.h"
#include "screen/keys.h"
#include "startup/main_loop.h"
#include "startup/state.h"

namespace kivo {
namespace {

class MainLoopTest : public test::EditFixture {};

TEST_F(MainLoopTest, AMessageOnTheCursorLineGoesWithTheNextKey) {
  set_entry_message(entries[0], -7);
  set_entry_message(entries[1], -9);
  backend.push_key(KEY_F1 | 0);  // a function key with no definition: does nothing else
  run_keys();
  EXPECT_EQ(entry(0).message, 0);
  EXPECT_EQ(entry(1).message, -9) << "only the cursor entry's message is cleared";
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
  EXPECT_EQ(cursor_entry, entries[2]);
  EXPECT_EQ(entry(2).command_record, 0u);
}

TEST_F(MainLoopTest, TheBlankTestLooksOnlyAtTheVisibleCommandWidth) {
  // Text beyond the first W - 19 characters cannot be seen; a line whose
  // visible part is blank counts as blank.
  Handle r = get_command_record(entries[0], *current_level);
  command_at(r).text[screen_columns - 19] = 'x';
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
    EXPECT_EQ(key_since_repaint, 0);
  }
}

TEST_F(MainLoopTest, CtrlCIsAnOrdinaryKeyThatTheCommandFieldIgnores) {
  backend.push_key(0x2E03);  // Ctrl-C
  backend.type("x");
  run_keys();
  EXPECT_EQ(quit_requested, 1) << "ended only by the script running out";
  EXPECT_EQ(command_of(0).substr(0, 2), "x ");
}

TEST_F(MainLoopTest, ShiftChangesRedrawTheKeyLabels) {
  backend.push_shift(SHIFT_CTRL);
  backend.push_shift(0);
  run_keys();
  EXPECT_EQ(shift_state_shown, 0);
  backend.push_shift(SHIFT_ALT | SHIFT_SCROLL_LOCK);
  run_keys();
  EXPECT_EQ(shift_state_shown, SHIFT_ALT) << "only the low four bits count";
}

}  // namespace
}  // namespace kivo
