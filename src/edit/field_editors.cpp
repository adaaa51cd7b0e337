// The key steps the field editors share.  The editors themselves live one
// per file: command_editor.cpp, name_editor.cpp (name and extension),
// attribute_editor.cpp, date_time_editor.cpp, description_editor.cpp.
#include "edit/field_editors.h"

#include "core/edit_state.h"
#include "edit/field_common.h"
#include "edit/key_table.h"
#include "edit/line_editor.h"
#include "edit/moves.h"
#include "console/console.h"
#include "core/state.h"

namespace kivo {

// Takes the keys that act alike in several fields before an editor reads them as its own. Editors
// try file_field_leading_keys, then passed_on_keys, and stop once either returns true. Edits set
// editing.field_edited, which commit_field later turns into the entry's change flag.
FileEntry& cursor_file_entry() { return entry_at(view.cursor_entry); }

bool ctrl_held() { return (console.shift_state & SHIFT_CTRL) != 0; }

bool is_dot_entry(const FileEntry& e) { return e.name[0] == '.'; }

void field_changed() {
  editing.field_edited = true;
  repaint_entry(view.cursor_entry);
}

void consume(uint16_t& key) { key = 0; }

TypedCharacter take_last_typed() {
  TypedCharacter last = editing.last_typed;
  editing.last_typed = TypedCharacter{};
  // A key that reached no field editor (a move to another line and back)
  // came between.
  if (last.entry != view.cursor_entry || last.field != editing.current_column ||
      last.offset_after != editing.field_offset)
    return TypedCharacter{};
  return last;
}

void note_typed(int place, bool refused) {
  editing.last_typed =
      TypedCharacter{view.cursor_entry, editing.current_column, editing.field_offset, place, refused};
}

void refuse(uint16_t& key) {
  beep();
  ignore_key();
  key = 0;
}

bool field_leading_keys(uint16_t& key, int field) {
  if (view.cursor_entry == 0) {
    ignore_key();
    return true;
  }
  const KeyRow* row = find_list_key(key, ListStep::LEADING, field);
  if (row == nullptr) return false;
  if (row->action()) consume(key);
  return true;
}

bool passed_on_keys(uint16_t& key) {
  if (handle_macro_key(key) || handle_common_key(key)) {
    consume(key);
    return true;
  }
  return false;
}

}  // namespace kivo
