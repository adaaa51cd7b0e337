// Moving the cursor line with the keys, through the main loop: Down and Up
// at the ends of the list and at the window's edges with Scroll Lock off and
// on, PgUp and PgDn on the first and last pages, Ctrl-PgUp, Ctrl-PgDn,
// Ctrl-Home, Ctrl-Enter and Ctrl-Tab.
#include "edit/edit_fixture.h"
#include "edit/top_bottom.h"
#include "edit/line_editor.h"

namespace kivo::test {
namespace {

class Moves : public EditFixture {
 protected:
  // Puts the window's top on entry `top` and the cursor on entry `cursor`.
  void view(int top, int cursor) {
    kivo::view.top_entry = entries[top];
    kivo::view.cursor_entry = entries[cursor];
    settle_bottom();
  }
};

TEST_F(Moves, DownOnTheLastEntryStaysOrWrapsToTheWindowTop) {
  struct Case {
    uint16_t shift;
    int cursor_after;
  };
  const Case cases[] = {{0, 4}, {SHIFT_SCROLL_LOCK, 0}};
  for (const Case& c : cases) {
    make_level(5);
    view(0, 4);
    backend.push_key(KEY_DOWN, c.shift);
    run_keys();
    EXPECT_EQ(index_of(kivo::view.cursor_entry), c.cursor_after) << "shift " << c.shift;
    EXPECT_EQ(kivo::view.top_entry, entries[0]);
  }
}

TEST_F(Moves, DownFromTheWindowsLastLineScrollsByOneOrWraps) {
  // 25 entries, 18 rows: entries 0..17 are on screen.
  make_level(25);
  view(0, 17);
  ASSERT_EQ(kivo::view.bottom_entry, entries[17]);
  backend.push_key(KEY_DOWN);
  run_keys();
  EXPECT_EQ(index_of(kivo::view.cursor_entry), 18);
  EXPECT_EQ(index_of(kivo::view.top_entry), 1);
  EXPECT_EQ(index_of(kivo::view.bottom_entry), 18);

  make_level(25);
  view(0, 17);
  backend.push_key(KEY_DOWN, SHIFT_SCROLL_LOCK);
  run_keys();
  EXPECT_EQ(index_of(kivo::view.cursor_entry), 0);
  EXPECT_EQ(index_of(kivo::view.top_entry), 0);
}

TEST_F(Moves, UpAtTheWindowTopScrollsBackOrWrapsToItsBottom) {
  make_level(25);
  view(3, 3);
  backend.push_key(KEY_UP);
  run_keys();
  EXPECT_EQ(index_of(kivo::view.cursor_entry), 2);
  EXPECT_EQ(index_of(kivo::view.top_entry), 2);

  make_level(25);
  view(3, 3);
  backend.push_key(KEY_UP, SHIFT_SCROLL_LOCK);
  run_keys();
  EXPECT_EQ(index_of(kivo::view.cursor_entry), 20);
  EXPECT_EQ(index_of(kivo::view.top_entry), 3);

  // On the first entry: stays there, or goes to the window's last line.
  make_level(25);
  view(0, 0);
  backend.push_key(KEY_UP);
  run_keys();
  EXPECT_EQ(index_of(kivo::view.cursor_entry), 0);
  EXPECT_EQ(index_of(kivo::view.top_entry), 0);

  make_level(25);
  view(0, 0);
  backend.push_key(KEY_UP, SHIFT_SCROLL_LOCK);
  run_keys();
  EXPECT_EQ(index_of(kivo::view.cursor_entry), 17);
}

TEST_F(Moves, PagesMoveWindowAndCursorByOneScreenful) {
  struct Case {
    uint16_t key;
    int top, cursor;              // before
    int top_after, cursor_after;  // after
  };
  const Case cases[] = {
      {KEY_PGUP, 0, 3, 0, 0},  // the first page: both on the first entry
      {KEY_PGUP, 5, 9, 0, 0},  // fewer than a screenful above
      {KEY_PGUP, 20, 22, 2, 4},   {KEY_PGDN, 0, 2, 18, 20},
      {KEY_PGDN, 18, 30, 36, 39},  // the cursor runs out first
      {KEY_PGDN, 30, 35, 39, 39},  // the last page
  };
  for (const Case& c : cases) {
    make_level(40);
    view(c.top, c.cursor);
    backend.push_key(c.key);
    run_keys();
    EXPECT_EQ(index_of(kivo::view.top_entry), c.top_after) << std::hex << c.key << std::dec << " from " << c.top;
    EXPECT_EQ(index_of(kivo::view.cursor_entry), c.cursor_after)
        << std::hex << c.key << std::dec << " from " << c.top;
  }
}

TEST_F(Moves, CtrlPgUpAndCtrlPgDnGoToTheFirstAndLastScreenful) {
  make_level(40);
  view(10, 12);
  editing.field_offset = 5;
  backend.push_key(KEY_CTRL_PGDN);
  run_keys();
  EXPECT_EQ(index_of(kivo::view.top_entry), 22);  // the last 18 entries fill the screen
  EXPECT_EQ(index_of(kivo::view.cursor_entry), 39);
  EXPECT_EQ(editing.field_offset, 0);

  editing.field_offset = 5;
  backend.push_key(KEY_CTRL_PGUP);
  run_keys();
  EXPECT_EQ(index_of(kivo::view.top_entry), 0);
  EXPECT_EQ(index_of(kivo::view.cursor_entry), 0);
  EXPECT_EQ(editing.field_offset, 0);

  // A list shorter than the screen starts at its first entry.
  make_level(5);
  view(0, 1);
  backend.push_key(KEY_CTRL_PGDN);
  run_keys();
  EXPECT_EQ(index_of(kivo::view.top_entry), 0);
  EXPECT_EQ(index_of(kivo::view.cursor_entry), 4);
}

TEST_F(Moves, BottomCommandFlagsTheLineItPutsTheCursorOn) {
  // Run from a command or a key, the window may stay where it is (a list
  // shorter than the screen): only the flag gets the new cursor line drawn.
  make_level(5);
  view(0, 2);
  for (Handle h : entries) entry_at(h).repaint = 0;
  editing.field_offset = 3;
  EXPECT_EQ(bottom_command("/b", kivo::view.cursor_entry), 0);
  EXPECT_EQ(index_of(kivo::view.cursor_entry), 0);
  EXPECT_EQ(index_of(kivo::view.top_entry), 0);
  EXPECT_EQ(editing.field_offset, 0);
  EXPECT_EQ(entry(0).repaint, 1);
}

TEST_F(Moves, CtrlHomeGoesToTheWindowTopAndCtrlEnterDownToOffsetZero) {
  make_level(40);
  view(10, 15);
  backend.push_key(KEY_CTRL_HOME);
  run_keys();
  EXPECT_EQ(index_of(kivo::view.cursor_entry), 10);
  EXPECT_EQ(index_of(kivo::view.top_entry), 10);

  editing.field_offset = 4;
  backend.push_key(KEY_CTRL_ENTER);
  run_keys();
  EXPECT_EQ(index_of(kivo::view.cursor_entry), 11);
  EXPECT_EQ(editing.field_offset, 0);
}

TEST_F(Moves, CtrlTabMovesDownWithoutFlaggingTheNewLine) {
  make_level(5);
  view(0, 1);
  editing.field_offset = 3;
  for (Handle h : entries) entry_at(h).repaint = 0;
  EXPECT_EQ(handle_common_key(KEY_CTRL_TAB), 1);
  EXPECT_EQ(index_of(kivo::view.cursor_entry), 2);
  EXPECT_EQ(editing.field_offset, 0);
  EXPECT_EQ(entry(1).repaint, 1);  // the line left behind
  EXPECT_EQ(entry(2).repaint, 0);
}

}  // namespace
}  // namespace kivo::test
