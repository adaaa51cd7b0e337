// The key table and the list screen's actions of its rows.  Every move
// first ends the edit of the current field (mark), so that a pending change
// is kept, asked about or refused before the cursor leaves the line.  The
// help screens' actions are theirs (help/help_menu.cpp,
// help/help_topic_view.cpp), named here by HelpAction.
#include "edit/key_table.h"

#include "console/keys.h"
#include "core/edit_state.h"
#include "core/entries.h"
#include "core/state.h"
#include "edit/apply_changes.h"
#include "edit/field_common.h"
#include "edit/line_editor.h"
#include "edit/moves.h"
#include "edit/top_bottom.h"
#include "screen/list_screen.h"
#include "screen/status_line.h"

namespace kivo {

namespace {

void mark() {
  repaint_entry(view.cursor_entry);
  commit_field();
}

bool key_top() {
  mark();
  top_command(nullptr, view.cursor_entry);
  return true;
}

bool key_bottom() {
  mark();
  bottom_command(nullptr, view.cursor_entry);
  view.cursor_entry = level_stack.current_level->last_entry;
  repaint_entry(view.cursor_entry);
  return true;
}

bool key_screen_top() {
  mark();
  view.cursor_entry = view.top_entry;
  repaint_entry(view.cursor_entry);
  return true;
}

bool key_down() {
  mark();
  move_down();
  return true;
}

bool key_up() {
  mark();
  move_up();
  return true;
}

bool key_page_down() {
  mark();
  page_down();
  return true;
}

bool key_page_up() {
  mark();
  page_up();
  return true;
}

bool key_ctrl_enter() {
  mark();
  move_down();
  editing.field_offset = 0;
  return true;
}

bool key_ctrl_tab() {
  mark();
  step_down();
  editing.field_offset = 0;
  return true;
}

bool key_home() {
  editing.field_offset = 0;
  repaint_entry(view.cursor_entry);
  return true;
}

bool key_insert() {
  editing.insert_mode = !editing.insert_mode;
  return true;
}

// The diagnostics screen, until two keys; then the list again, which owes
// no other repaint.
bool key_diagnostics() {
  show_diagnostics();
  display.key_since_repaint = 0;
  repaint_list();
  return true;
}

// A file field's change is ended (kept, asked about or refused) before the
// cursor leaves it; the command field has no change to end.
bool key_next_field() {
  commit_field();
  switch_field(KEY_TAB);
  return true;
}

bool key_previous_field() {
  commit_field();
  switch_field(KEY_SHIFT_TAB);
  return true;
}

bool key_apply() {
  commit_field();
  apply_changes(nullptr, view.cursor_entry);
  return true;
}

bool command_next_field() {
  switch_field(KEY_TAB);
  return true;
}

bool command_previous_field() {
  switch_field(KEY_SHIFT_TAB);
  return true;
}

bool command_apply() {
  apply_changes(nullptr, view.cursor_entry);
  return true;
}

void restore_field() {
  undo_field();
  editing.field_edited = false;
  repaint_entry(view.cursor_entry);
  editing.field_offset = 0;
}

// Esc in a field that shows what is on disk: back to it, edited or not.
// Ctrl-Esc is the command field's alone.
bool key_undo_field() {
  if (ctrl_held()) {
    ignore_key();
    return false;
  }
  restore_field();
  return true;
}

// Esc in the description undoes only an edit of this visit: the text is
// not reread from disk.
bool key_undo_description_edit() {
  if (ctrl_held() || !editing.field_edited) {
    ignore_key();
    return false;
  }
  restore_field();
  return true;
}

// Esc throws the typed line away; Ctrl-Esc every command line and message
// of the level.
bool key_drop_command() {
  if (ctrl_held()) {
    for (Handle e = level_stack.current_level->first_entry; e != 0; e = next_entry(e)) {
      set_entry_message(e, 0);
      release_command_record(e, *level_stack.current_level);
    }
    view.cursor_entry = view.top_entry = level_stack.current_level->first_entry;
    view.painted_top_entry = 0;
  } else {
    release_command_record(view.cursor_entry, *level_stack.current_level);
  }
  editing.field_offset = 0;
  return true;
}

constexpr uint8_t ALL_FIELDS = 0x7F;
constexpr uint8_t COMMAND = field_bit(FIELD_COMMAND);
constexpr uint8_t DESCRIPTION = field_bit(FIELD_DESCRIPTION);
constexpr uint8_t FILE_FIELDS = ALL_FIELDS & ~COMMAND;
constexpr uint8_t DISK_FIELDS = FILE_FIELDS & ~DESCRIPTION;

using enum ListStep;
using enum ReadBefore;
using enum HelpAction;

constexpr bool WHOLE = true;
constexpr bool SCAN = false;

}  // namespace

// Scanned in order, first match wins.  A key with rows for several fields
// carries its help actions on its first row.
const KeyRow KEY_TABLE[] = {
    // key, matched, list step, fields, action, read first, help menu, topic view
    {KEY_ALT_ESC, WHOLE, BEFORE_FIELDS, ALL_FIELDS, key_diagnostics, AROUND_WINDOW, NONE, NONE},
    {KEY_ALT_EQUALS, WHOLE, BEFORE_FIELDS, ALL_FIELDS, key_diagnostics, AROUND_WINDOW, NONE, NONE},

    {KEY_TAB, WHOLE, LEADING, FILE_FIELDS, key_next_field, AROUND_WINDOW, NONE, NONE},
    {KEY_TAB, WHOLE, LEADING, COMMAND, command_next_field, AROUND_WINDOW, NONE, NONE},
    {KEY_SHIFT_TAB, WHOLE, LEADING, FILE_FIELDS, key_previous_field, AROUND_WINDOW, NONE, NONE},
    {KEY_SHIFT_TAB, WHOLE, LEADING, COMMAND, command_previous_field, AROUND_WINDOW, NONE, NONE},
    {KEY_ENTER, WHOLE, LEADING, FILE_FIELDS, key_apply, AROUND_WINDOW, CHOOSE, CHOOSE},
    {KEY_ENTER, WHOLE, LEADING, COMMAND, command_apply, AROUND_WINDOW, NONE, NONE},
    {KEY_ESC, WHOLE, LEADING, DISK_FIELDS, key_undo_field, AROUND_WINDOW, LEAVE, LEAVE},
    {KEY_ESC, WHOLE, LEADING, DESCRIPTION, key_undo_description_edit, AROUND_WINDOW, NONE, NONE},
    {KEY_ESC, WHOLE, LEADING, COMMAND, key_drop_command, AROUND_WINDOW, NONE, NONE},

    {KEY_CTRL_ENTER, WHOLE, PASSED_ON, ALL_FIELDS, key_ctrl_enter, AROUND_WINDOW, NONE, NONE},
    {KEY_UP, SCAN, PASSED_ON, ALL_FIELDS, key_up, AROUND_WINDOW, UP, UP},
    {KEY_DOWN, SCAN, PASSED_ON, ALL_FIELDS, key_down, AROUND_WINDOW, DOWN, DOWN},
    {KEY_PGUP, SCAN, PASSED_ON, ALL_FIELDS, key_page_up, PAGE_BACK, NONE, SCREEN_BACK},
    {KEY_PGDN, SCAN, PASSED_ON, ALL_FIELDS, key_page_down, PAGE_ON, NONE, SCREEN_ON},
    {KEY_CTRL_PGUP, SCAN, PASSED_ON, ALL_FIELDS, key_top, FIRST_PAGE, NONE, NONE},
    {KEY_CTRL_PGDN, SCAN, PASSED_ON, ALL_FIELDS, key_bottom, LAST_PAGE, NONE, NONE},
    {KEY_CTRL_HOME, SCAN, PASSED_ON, ALL_FIELDS, key_screen_top, AROUND_WINDOW, NONE, NONE},
    {KEY_CTRL_TAB, SCAN, PASSED_ON, ALL_FIELDS, key_ctrl_tab, AROUND_WINDOW, NONE, NONE},
    {KEY_HOME, SCAN, PASSED_ON, ALL_FIELDS, key_home, AROUND_WINDOW, FIRST, FIRST},
    {KEY_INS, SCAN, PASSED_ON, ALL_FIELDS, key_insert, AROUND_WINDOW, NONE, NONE},

    // Left and Right edit within a field, which takes them before its
    // passed-on keys; F3 is a function key there.
    {KEY_RIGHT, SCAN, NOT_ON_LIST, 0, nullptr, AROUND_WINDOW, NEXT, NEXT},
    {KEY_LEFT, SCAN, NOT_ON_LIST, 0, nullptr, AROUND_WINDOW, PREVIOUS, PREVIOUS},
    {KEY_F3, WHOLE, NOT_ON_LIST, 0, nullptr, AROUND_WINDOW, LEAVE, LEAVE},
};

const size_t KEY_TABLE_SIZE = sizeof KEY_TABLE / sizeof KEY_TABLE[0];

namespace {

bool matches(const KeyRow& row, uint16_t key) {
  return row.whole_key ? key == row.key : scan_code(key) == scan_code(row.key);
}

}  // namespace

const KeyRow* find_list_key(uint16_t key, ListStep step, int field) {
  for (const KeyRow& row : KEY_TABLE) {
    if (row.step == step && (row.fields & field_bit(field)) != 0 && matches(row, key)) return &row;
  }
  return nullptr;
}

ReadBefore read_before_key(uint16_t key) {
  for (const KeyRow& row : KEY_TABLE) {
    if (key == row.key) return row.read;
  }
  return ReadBefore::AROUND_WINDOW;
}

HelpAction help_menu_action(uint16_t key) {
  for (const KeyRow& row : KEY_TABLE) {
    if (row.menu != HelpAction::NONE && matches(row, key)) return row.menu;
  }
  return HelpAction::NONE;
}

HelpAction help_topic_action(uint16_t key) {
  for (const KeyRow& row : KEY_TABLE) {
    if (row.topic != HelpAction::NONE && matches(row, key)) return row.topic;
  }
  return HelpAction::NONE;
}

}  // namespace kivo
