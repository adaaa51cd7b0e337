// The shared part of the line editor.  The current field is current_column
// itself: column_table holds one slot per field in cycle order, and a slot
// is 0 exactly when that field is not in the cycle.
#include "edit/line_editor.h"

#include <cstring>
#include <string>

#include "core/description_texts.h"
#include "core/up_calls.h"
#include "core/edit_state.h"
#include "core/host_names.h"
#include "edit/key_table.h"
#include "edit/moves.h"
#include "core/entries.h"
#include "console/console.h"
#include "screen/list_screen.h"
#include "core/state.h"

namespace kivo {

namespace {

constexpr uint8_t FULL_BLOCK = 0xDB;
constexpr uint8_t RIGHT_POINTER = 0x10;
constexpr const char KEEP_TEXT[] = " Keep ? [ Yes or No ] ";

// The alter_mode slot of each field; the command field has none.
constexpr int ALTER_SLOT[FIELD_COUNT] = {ALTER_NAME, ALTER_EXT,        -1, ALTER_ATTRIBUTE, ALTER_DATE,
                                         ALTER_TIME, ALTER_DESCRIPTION};

uint16_t* change_flag(FileEntry& e, uint16_t field) {
  switch (field) {
    case FIELD_NAME: return &e.name_changed;
    case FIELD_EXT: return &e.ext_changed;
    case FIELD_ATTRIBUTE: return &e.attribute_changed;
    case FIELD_DATE: return &e.date_changed;
    case FIELD_TIME: return &e.time_changed;
    case FIELD_DESCRIPTION: return &e.description_changed;
    default: return nullptr;
  }
}

// The modal confirmation of prompt mode, drawn over the cursor line.
// Returns the answering key.
uint16_t ask_keep() {
  uint16_t saved_column = console.write_column;
  uint16_t saved_row = console.write_row;
  uint8_t saved_attr = console.current_attr;
  console.current_attr = profile.colour_table[4];

  int row = static_cast<int>(position_of(view.top_entry, view.cursor_entry)) +
            level_stack.current_level->group_count + 2;
  int column = 0;
  if (editing.current_column == FIELD_NAME || editing.current_column == FIELD_EXT) {
    column = column_layout.command_column;
    scr_goto(column, row);
    scr_repeat(' ', display.screen_columns - column);
  } else {
    scr_goto(column, row);
    scr_repeat(' ', column_layout.command_rule);
  }
  scr_goto(column, row);
  scr_repeat(FULL_BLOCK, 2);
  scr_text(KEEP_TEXT);
  scr_char(RIGHT_POINTER);
  scr_place_cursor();

  const uint16_t key = wait_yes_no();
  if (key == KEY_N || key == KEY_N_UPPER) undo_field();

  editing.field_edited = false;
  console.write_column = saved_column;
  console.write_row = saved_row;
  console.current_attr = saved_attr;
  scr_place_cursor();
  return key;
}

// Function keys by scan code: a run of scan codes and the definition number
// of its first key.
struct FunctionKeyRun {
  uint8_t first_scan;
  uint8_t last_scan;
  int first_definition;
};

constexpr FunctionKeyRun FUNCTION_KEYS[] = {
    {0x3B, 0x44, 0},  {0x85, 0x86, 10},  // F1-F10, F11-F12
    {0x54, 0x5D, 12}, {0x87, 0x88, 22},  // with Shift
    {0x5E, 0x67, 24}, {0x89, 0x8A, 34},  // with Ctrl
    {0x68, 0x71, 36}, {0x8B, 0x8C, 46},  // with Alt
};

// Alt with a letter or digit: the key's place in "qwertyuiopasdfghjklzxcvbnm1234567890".
constexpr FunctionKeyRun MACRO_KEYS[] = {
    {0x10, 0x19, 0},   // Alt-Q .. Alt-P
    {0x1E, 0x26, 10},  // Alt-A .. Alt-L
    {0x2C, 0x32, 19},  // Alt-Z .. Alt-M
    {0x78, 0x81, 26},  // Alt-1 .. Alt-0
};

int run_index(const FunctionKeyRun* runs, int count, uint8_t scan) {
  for (int i = 0; i < count; ++i) {
    if (scan >= runs[i].first_scan && scan <= runs[i].last_scan)
      return runs[i].first_definition + scan - runs[i].first_scan;
  }
  return -1;
}

}  // namespace

uint16_t wait_yes_no() {
  for (;;) {
    kbd_wait();
    const uint16_t key = kbd_read();
    kbd_flush();
    if (key == KEY_Y || key == KEY_Y_UPPER || key == KEY_N || key == KEY_N_UPPER) return key;
    // Nobody is left to answer: the program is to end, and does nothing more.
    if (scr_termination_requested()) return KEY_N;
  }
}

bool is_yes(uint16_t key) { return key == KEY_Y || key == KEY_Y_UPPER; }

void beep() {
  if (profile.options.sound) spk_key_tone(900, 150);
}

void ignore_key() {
  // The main loop has just cleared the cursor line's message (or the key
  // made its command record): that line is still owed its repaint.
  if (view.cursor_entry != 0 && entry_at(view.cursor_entry).repaint != 0) return;
  display.key_since_repaint = 0;
}

void switch_field(uint16_t key) {
  editing.saved_field_offset[editing.current_column] = editing.field_offset;
  int step = key == KEY_TAB ? 1 : FIELD_COUNT - 1;
  int column = editing.current_column;
  // The command field is always present; the bound only guards a table
  // that was never filled.
  for (int tries = 0; tries < FIELD_COUNT; ++tries) {
    column = (column + step) % FIELD_COUNT;
    if (editing.column_table[column] != 0) break;
  }
  // Command texts longer than the command area are drawn whole only while
  // the cursor is in the command field, on every line that has one.
  if (editing.current_column == FIELD_COMMAND || column == FIELD_COMMAND) view.painted_top_entry = 0;
  editing.current_column = static_cast<uint16_t>(column);
  editing.field_offset = editing.saved_field_offset[editing.current_column];
  if (ALTER_SLOT[editing.current_column] >= 0)
    editing.current_field_mode = profile.alter_mode[ALTER_SLOT[editing.current_column]];
  repaint_entry(view.cursor_entry);
}

uint16_t commit_field() {
  if (!editing.field_edited) return 0;
  if (view.cursor_entry == 0) {
    editing.field_edited = false;
    return 0;
  }
  repaint_entry(view.cursor_entry);
  if (editing.current_field_mode == ALTER_PROMPT) {
    uint16_t answer = ask_keep();
    if (answer == KEY_N || answer == KEY_N_UPPER) return answer;
  } else if (editing.current_field_mode == ALTER_BEEP) {
    beep();
  }
  uint16_t* flag = change_flag(entry_at(view.cursor_entry), editing.current_column);
  if (flag != nullptr) *flag = 1;
  editing.field_edited = false;
  return 0;
}

void leave_vanished_field() {
  if (editing.column_table[editing.current_column] != 0) return;
  if (editing.field_edited && view.cursor_entry != 0) {
    uint16_t* flag = change_flag(entry_at(view.cursor_entry), editing.current_column);
    if (flag != nullptr) *flag = 1;
  }
  editing.field_edited = false;
  editing.saved_field_offset[editing.current_column] = editing.field_offset;
  editing.current_column = FIELD_COMMAND;
  editing.field_offset = editing.saved_field_offset[FIELD_COMMAND];
  // Long command texts widen on every line once the cursor is in the
  // command field.
  view.painted_top_entry = 0;
}

void undo_field() {
  if (view.cursor_entry == 0) return;
  FileEntry& e = entry_at(view.cursor_entry);
  switch (editing.current_column) {
    case FIELD_NAME:
      std::memcpy(e.name, e.disk_name, sizeof e.disk_name);
      if (e.host_name != 0) {
        const std::string on_disk(host_disk_name_of(e));
        host_name_settled(e, on_disk);
      }
      e.name_changed = 0;
      break;
    case FIELD_EXT:
      std::memcpy(e.ext, e.disk_ext, sizeof e.disk_ext);
      e.ext_changed = 0;
      break;
    case FIELD_ATTRIBUTE:
      e.attribute = e.disk_attribute;
      e.attribute_changed = 0;
      break;
    case FIELD_DATE:
      e.year = e.disk_date[0];
      e.month = e.disk_date[1];
      e.day = e.disk_date[2];
      e.date_changed = 0;
      break;
    case FIELD_TIME:
      e.hour = e.disk_time[0];
      e.minute = e.disk_time[1];
      e.time_changed = 0;
      break;
    case FIELD_DESCRIPTION:
      std::memcpy(e.description, editing.description_undo, sizeof e.description);
      if (description_undo_text().empty()) {
        forget_description_text(view.cursor_entry);
      } else {
        set_description_text(view.cursor_entry, description_undo_text());
      }
      break;
    default: break;
  }
}

int handle_common_key(uint16_t key) {
  if (const KeyRow* row = find_list_key(key, ListStep::PASSED_ON, editing.current_column)) {
    row->action();
    return 1;
  }
  const uint8_t scan = scan_code(key);
  int definition = run_index(FUNCTION_KEYS, sizeof FUNCTION_KEYS / sizeof FUNCTION_KEYS[0], scan);
  if (definition < 0) return 0;
  up_run_key_command(profile.function_key_table[definition].command);
  return 1;
}

int handle_macro_key(uint16_t key) {
  if (char_code(key) != 0) return 0;
  int macro = run_index(MACRO_KEYS, sizeof MACRO_KEYS / sizeof MACRO_KEYS[0], scan_code(key));
  if (macro < 0) return 0;
  up_run_key_command(profile.macro_table[macro].command);
  return 1;
}

}  // namespace kivo
