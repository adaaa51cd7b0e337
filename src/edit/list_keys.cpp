// The list screen's key table and the actions of its rows.  Every move
// first ends the edit of the current field (mark), so that a pending change
// is kept, asked about or refused before the cursor leaves the line.
#include "edit/list_keys.h"

#include "console/keys.h"
#include "core/edit_state.h"
#include "core/state.h"
#include "edit/line_editor.h"
#include "edit/moves.h"
#include "edit/top_bottom.h"

namespace kivo {

namespace {

void mark() {
  repaint_entry(view.cursor_entry);
  commit_field();
}

void key_top() {
  mark();
  top_command(nullptr, view.cursor_entry);
}

void key_bottom() {
  mark();
  bottom_command(nullptr, view.cursor_entry);
  view.cursor_entry = level_stack.current_level->last_entry;
  repaint_entry(view.cursor_entry);
}

void key_screen_top() {
  mark();
  view.cursor_entry = view.top_entry;
  repaint_entry(view.cursor_entry);
}

void key_down() {
  mark();
  move_down();
}

void key_up() {
  mark();
  move_up();
}

void key_page_down() {
  mark();
  page_down();
}

void key_page_up() {
  mark();
  page_up();
}

void key_ctrl_enter() {
  mark();
  move_down();
  editing.field_offset = 0;
}

void key_ctrl_tab() {
  mark();
  step_down();
  editing.field_offset = 0;
}

void key_home() {
  editing.field_offset = 0;
  repaint_entry(view.cursor_entry);
}

void key_insert() { editing.insert_mode = !editing.insert_mode; }

}  // namespace

// Scanned in order, first match wins.
const ListKey LIST_KEYS[] = {
    {KEY_CTRL_ENTER, true, key_ctrl_enter, ReadBefore::AROUND_WINDOW},
    {KEY_UP, false, key_up, ReadBefore::AROUND_WINDOW},
    {KEY_DOWN, false, key_down, ReadBefore::AROUND_WINDOW},
    {KEY_PGUP, false, key_page_up, ReadBefore::PAGE_BACK},
    {KEY_PGDN, false, key_page_down, ReadBefore::PAGE_ON},
    {KEY_CTRL_PGUP, false, key_top, ReadBefore::FIRST_PAGE},
    {KEY_CTRL_PGDN, false, key_bottom, ReadBefore::LAST_PAGE},
    {KEY_CTRL_HOME, false, key_screen_top, ReadBefore::AROUND_WINDOW},
    {KEY_CTRL_TAB, false, key_ctrl_tab, ReadBefore::AROUND_WINDOW},
    {KEY_HOME, false, key_home, ReadBefore::AROUND_WINDOW},
    {KEY_INS, false, key_insert, ReadBefore::AROUND_WINDOW},
};

const size_t LIST_KEY_COUNT = sizeof LIST_KEYS / sizeof LIST_KEYS[0];

const ListKey* find_list_key(uint16_t key) {
  for (const ListKey& row : LIST_KEYS) {
    if (row.whole_key ? key == row.key : scan_code(key) == scan_code(row.key)) return &row;
  }
  return nullptr;
}

ReadBefore read_before_key(uint16_t key) {
  for (const ListKey& row : LIST_KEYS) {
    if (key == row.key) return row.read;
  }
  return ReadBefore::AROUND_WINDOW;
}

}  // namespace kivo
