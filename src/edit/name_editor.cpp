// The name and extension fields: eight and three places edited in place.
// A full stop typed in the name goes on to the next field, as it would in a
// typed file name.  "." and ".." take no typed character and no Del, since
// renaming them can only fail.
#include "core/edit_state.h"
#include "edit/field_common.h"
#include "edit/field_editors.h"
#include "edit/line_editor.h"
#include "edit/text_primitives.h"
#include "console/keys.h"
#include "core/state.h"

namespace kivo {

namespace {

// Scan codes from here up are function keys, the numeric pad and the cursor
// block: never part of a name.
constexpr uint8_t FIRST_NON_TEXT_SCAN = 0x3A;

void edit_name_text(uint16_t& key, char* text, int length, bool full_stop_ends) {
  if (file_field_leading_keys(key, EscapeRule::ALWAYS_UNDO)) return;
  if (passed_on_keys(key)) return;

  FileEntry& e = cursor_file_entry();
  const TextField field{text, length, length};
  const TextKey k = text_key_of(key);
  // A name takes no word moves, End or Backspace: those keys are no text.
  if (k == TEXT_LEFT || k == TEXT_RIGHT || k == TEXT_DELETE || k == TEXT_BLANK_TO_END) {
    if (k == TEXT_DELETE && is_dot_entry(e)) {
      ignore_key();
      return;
    }
    editing.field_offset = static_cast<uint16_t>(apply_text_key(field, k, editing.field_offset, 0, false));
    if (text_key_changes(k)) field_changed();
    consume(key);
    return;
  }

  uint8_t c = char_code(key);
  if (full_stop_ends && c == '.') {
    commit_field();
    switch_field(KEY_TAB);
    consume(key);
    return;
  }
  if (scan_code(key) >= FIRST_NON_TEXT_SCAN || c < 0x20) {
    ignore_key();
    return;
  }
  if (is_dot_entry(e)) {
    refuse(key);
    return;
  }
  editing.field_offset = static_cast<uint16_t>(
      apply_text_key(field, TEXT_NONE, editing.field_offset, static_cast<char>(c), editing.insert_mode));
  field_changed();
  consume(key);
}

}  // namespace

void name_editor(uint16_t& key) {
  if (view.cursor_entry == 0) {
    ignore_key();
    return;
  }
  edit_name_text(key, cursor_file_entry().name, NAME_LENGTH, true);
}

void extension_editor(uint16_t& key) {
  if (view.cursor_entry == 0) {
    ignore_key();
    return;
  }
  edit_name_text(key, cursor_file_entry().ext, EXT_LENGTH, false);
}

}  // namespace kivo
