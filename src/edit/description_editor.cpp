// The description field: forty characters of free text with an undo copy
// taken at the first change of each edit, and a one-entry clipboard (Alt-L
// or Alt-Z copy, Alt-C pastes) whose source line the list shows apart.
#include <cstring>

#include "core/edit_state.h"
#include "edit/field_common.h"
#include "edit/field_editors.h"
#include "edit/line_editor.h"
#include "edit/moves.h"
#include "edit/text_primitives.h"
#include "console/keys.h"
#include "core/state.h"

namespace kivo {

namespace {

void copy_description(FileEntry& e) {
  std::memcpy(description_clipboard, e.description, DESCRIPTION_LENGTH);
  repaint_entry(clipboard_entry);
  clipboard_entry = view.cursor_entry;
  repaint_entry(clipboard_entry);
  view.painted_top_entry = 0;
}

void paste_description(FileEntry& e) {
  if (clipboard_entry == 0) return;
  field_edited = 1;
  std::memcpy(description_undo, e.description, DESCRIPTION_LENGTH);
  std::memcpy(e.description, description_clipboard, DESCRIPTION_LENGTH);
  repaint_entry(view.cursor_entry);
}

// The first change of an edit keeps the text it started from.
void begin_change(const FileEntry& e) {
  if (field_edited == 0) std::memcpy(description_undo, e.description, DESCRIPTION_LENGTH);
  field_changed();
}

}  // namespace

void description_editor(uint16_t& key) {
  if (file_field_leading_keys(key, EscapeRule::UNDO_WHEN_EDITED)) return;

  FileEntry& e = cursor_file_entry();
  if (key == KEY_ALT_L || key == KEY_ALT_Z) {
    copy_description(e);
    consume(key);
    return;
  }
  if (key == KEY_ALT_C) {
    if (clipboard_entry == 0) {
      ignore_key();
      return;
    }
    paste_description(e);
    consume(key);
    return;
  }
  if (passed_on_keys(key)) return;

  const TextField field{e.description, DESCRIPTION_LENGTH, DESCRIPTION_LENGTH};
  const TextKey k = text_key_of(key);
  const uint8_t c = char_code(key);
  if (k == TEXT_NONE && c < 0x20) {
    ignore_key();
    return;
  }
  if (text_key_changes(k)) begin_change(e);
  field_offset =
      static_cast<uint16_t>(apply_text_key(field, k, field_offset, static_cast<char>(c), insert_mode != 0));
  consume(key);
}

}  // namespace kivo
