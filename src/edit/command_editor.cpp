// The command field: the entry's pending command line.  Its record is fetched
// (or made) on every key so that typing always has somewhere to go; a record
// left blank is released by the main loop when the cursor leaves the entry.
#include <algorithm>

#include "edit/apply_changes.h"
#include "core/edit_state.h"
#include "edit/field_common.h"
#include "edit/field_editors.h"
#include "edit/line_editor.h"
#include "edit/moves.h"
#include "edit/text_primitives.h"
#include "core/entries.h"
#include "console/keys.h"
#include "screen/list_screen.h"
#include "core/state.h"

namespace kivo {

namespace {

// Ctrl-Esc: every command line and message of the level goes.
void clear_level_commands() {
  for (Handle e = level_stack.current_level->first_entry; e != 0; e = next_entry(e)) {
    set_entry_message(e, 0);
    release_command_record(e, *level_stack.current_level);
  }
  view.cursor_entry = view.top_entry = level_stack.current_level->first_entry;
  editing.field_offset = 0;
  view.painted_top_entry = 0;
}

void edit_command_text(uint16_t& key, CommandRecord& record) {
  // The cursor runs to the screen's right edge; deletions close the gap
  // over the whole text.
  const int editable =
      std::clamp(static_cast<int>(display.screen_columns) - column_layout.command_column, 1, COMMAND_LENGTH);
  const TextField field{record.text, COMMAND_LENGTH, editable};
  const TextKey k = text_key_of(key);
  const uint8_t c = char_code(key);
  if (k == TEXT_NONE && (c < 0x20 || c > 0x7F)) {
    ignore_key();
    return;
  }
  // A full field refuses the character with the tone: typed on, it would
  // push the last character out or overwrite it, and Enter would run a
  // command other than the one typed.
  if (k == TEXT_NONE && !text_type_fits(field, editing.field_offset, editing.insert_mode)) {
    refuse(key);
    return;
  }
  editing.field_offset = static_cast<uint16_t>(
      apply_text_key(field, k, editing.field_offset, static_cast<char>(c), editing.insert_mode));
  if (text_key_changes(k)) repaint_entry(view.cursor_entry);
  // Past the command area the line is drawn to the screen's edge from this
  // key on, not only from the next one.
  if (editing.field_offset > column_layout.command_width) repaint_entry(view.cursor_entry);
  consume(key);
}

}  // namespace

void command_editor(uint16_t& key) {
  if (view.cursor_entry == 0) {
    ignore_key();
    return;
  }
  // With the arena exhausted the entry shows "Insufficient Internal Memory";
  // the keys that need no record still work, so the user is never locked in.
  Handle record = get_command_record(view.cursor_entry, *level_stack.current_level);
  if (editing.field_offset > column_layout.command_width) repaint_entry(view.cursor_entry);

  if (key == KEY_TAB || key == KEY_SHIFT_TAB) {
    switch_field(key);
    consume(key);
    return;
  }
  if (key == KEY_ENTER) {
    apply_changes(nullptr, view.cursor_entry);
    consume(key);
    return;
  }
  if (key == KEY_ESC) {
    if (ctrl_held()) {
      clear_level_commands();
    } else {
      release_command_record(view.cursor_entry, *level_stack.current_level);
      editing.field_offset = 0;
    }
    consume(key);
    return;
  }
  if (passed_on_keys(key)) return;
  if (record == 0) {
    consume(key);  // the message still has to be drawn
    return;
  }
  edit_command_text(key, command_at(record));
}

}  // namespace kivo
