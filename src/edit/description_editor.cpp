// The description field: forty characters of free text with an undo copy
// taken at the first change of each edit, and a one-entry clipboard (Alt-L
// or Alt-Z copy, Alt-C pastes) whose source line the list shows apart.  In
// a UTF-8 description a character takes one place of the field, whatever
// its length in bytes (lists/description_text.h).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/description_texts.h"
#include "core/edit_state.h"
#include "core/utf8_text.h"
#include "edit/field_common.h"
#include "edit/field_editors.h"
#include "edit/line_editor.h"
#include "edit/moves.h"
#include "edit/text_primitives.h"
#include "console/console.h"
#include "console/cp437.h"
#include "console/keys.h"
#include "lists/description_text.h"
#include "screen/description_cells.h"
#include "core/state.h"

namespace kivo {

namespace {

std::string kept_text(Handle entry) {
  const std::string* text = description_text(entry);
  return text != nullptr ? *text : std::string();
}

bool utf8_group(const FileEntry& e) {
  return e.group < level_stack.current_level->group_count &&
         level_stack.current_level->groups[e.group].descriptions_utf8 != 0;
}

void copy_description(FileEntry& e) {
  std::memcpy(editing.description_clipboard, e.description, DESCRIPTION_LENGTH);
  description_clipboard_text() = kept_text(view.cursor_entry);
  repaint_entry(editing.clipboard_entry);
  editing.clipboard_entry = view.cursor_entry;
  repaint_entry(editing.clipboard_entry);
  view.painted_top_entry = 0;
}

void paste_description(FileEntry& e) {
  if (editing.clipboard_entry == 0) return;
  editing.field_edited = true;
  std::memcpy(editing.description_undo, e.description, DESCRIPTION_LENGTH);
  description_undo_text() = kept_text(view.cursor_entry);
  if (utf8_group(e) && !description_clipboard_text().empty()) {
    std::memcpy(e.description, editing.description_clipboard, DESCRIPTION_LENGTH);
    set_description_text(view.cursor_entry, description_clipboard_text());
  } else {
    // A code page 437 file cannot hold what the field could not show.
    cp437_description(editing.description_clipboard, e.description);
    forget_description_text(view.cursor_entry);
  }
  repaint_entry(view.cursor_entry);
}

// The first change of an edit keeps the text it started from.
void begin_change(const FileEntry& e) {
  if (!editing.field_edited) {
    std::memcpy(editing.description_undo, e.description, DESCRIPTION_LENGTH);
    description_undo_text() = kept_text(view.cursor_entry);
  }
  field_changed();
}

// Places of the field, tracked through an edit: a character's old place, a
// blank, or the place of the character typed.
constexpr char PLACE_BASE = 0x40;
constexpr char PLACE_TYPED = 0x7F;

// Applies a text key to the field.  Where the field holds characters it
// cannot show, the same key is applied to their places as well, so that
// each moves, goes or stays exactly as its place in the field does.
int apply_description_key(FileEntry& e, TextKey k, char c, const std::string& typed) {
  const Handle entry = view.cursor_entry;
  const bool insert = editing.insert_mode;
  const TextField field{e.description, DESCRIPTION_LENGTH, DESCRIPTION_LENGTH};
  if (!text_key_changes(k) || (description_text(entry) == nullptr && typed.empty()))
    return apply_text_key(field, k, editing.field_offset, c, insert);
  std::vector<std::string> before = description_characters(entry, e);
  char places[DESCRIPTION_LENGTH];
  for (int i = 0; i < DESCRIPTION_LENGTH; ++i) places[i] = static_cast<char>(PLACE_BASE + i);
  apply_text_key(TextField{places, DESCRIPTION_LENGTH, DESCRIPTION_LENGTH}, k, editing.field_offset, PLACE_TYPED,
                 insert);
  const int offset = apply_text_key(field, k, editing.field_offset, c, insert);
  // Every place starts blank (made whole, not assigned from a literal: GCC
  // 12 at -O2 and above warns falsely of overlapping copies in that
  // assignment, and warnings are errors).
  std::vector<std::string> after(DESCRIPTION_LENGTH, std::string(1, ' '));
  for (int i = 0; i < DESCRIPTION_LENGTH; ++i) {
    const char place = places[i];
    if (place == PLACE_TYPED) {
      after[i] = typed;
      if (typed.empty()) after[i].assign(cp437_glyph(static_cast<uint8_t>(c)));
    } else if (place >= PLACE_BASE && place < PLACE_BASE + DESCRIPTION_LENGTH) {
      after[i] = before[static_cast<size_t>(place - PLACE_BASE)];
    }
  }
  set_description_characters(entry, e, after);
  return offset;
}

// A character that takes no cell of its own (a combining accent) joins the
// character before the cursor, in either mode, the cursor staying; where it
// would join nothing (a blank, the field's start) it is not taken.  Typed
// right after a character, it joins that one: in a full field the cursor
// stays on the last place after typing there, and the mark is that
// character's, not the one before.  After a refused character or mark it
// is refused too, so that marks never pile onto another character.
void join_previous(FileEntry& e, const std::string& typed, const TypedCharacter& last) {
  const int at = last.place >= 0 ? last.place : editing.field_offset - 1;
  if (last.refused || at < 0 || at >= DESCRIPTION_LENGTH) {
    note_typed(-1, true);
    ignore_key();
    return;
  }
  std::vector<std::string> characters = description_characters(view.cursor_entry, e);
  std::string& before = characters[static_cast<size_t>(at)];
  const std::string joined = before + typed;
  if (before == " " || utf8_grapheme_count(joined) != 1 || utf8_next_grapheme(joined).stand_in) {
    note_typed(-1, true);
    ignore_key();
    return;
  }
  begin_change(e);
  before = joined;
  set_description_characters(view.cursor_entry, e, characters);
  repaint_entry(view.cursor_entry);
  note_typed(at, false);
}

// The place a typed character goes to: the cursor's, the last place when
// the cursor is beyond it.
int typing_place() { return std::min<int>(editing.field_offset, DESCRIPTION_LENGTH - 1); }

// A character code page 437 lacks: UTF-8 text takes it in its place, a code
// page 437 description cannot.
void type_text(FileEntry& e, char32_t character, const TypedCharacter& last) {
  char bytes[4];
  const int n = utf8_encode(character, bytes);
  if (n == 0 || !utf8_group(e)) {
    note_typed(-1, true);
    ignore_key();
    return;
  }
  const std::string typed(bytes, static_cast<size_t>(n));
  if (utf8_next_grapheme(typed).stand_in) {
    join_previous(e, typed, last);
    return;
  }
  begin_change(e);
  const int place = typing_place();
  editing.field_offset = static_cast<uint16_t>(apply_description_key(e, TEXT_NONE, DESCRIPTION_TEXT_MARK, typed));
  note_typed(place, false);
}

}  // namespace

void description_editor(uint16_t& key) {
  const TypedCharacter last = take_last_typed();
  if (field_leading_keys(key, FIELD_DESCRIPTION)) return;

  FileEntry& e = cursor_file_entry();
  if (key == KEY_ALT_L || key == KEY_ALT_Z) {
    copy_description(e);
    consume(key);
    return;
  }
  if (key == KEY_ALT_C) {
    if (editing.clipboard_entry == 0) {
      ignore_key();
      return;
    }
    paste_description(e);
    consume(key);
    return;
  }
  if (passed_on_keys(key)) return;

  if (key == KEY_TEXT) {
    type_text(e, kbd_text(), last);
    consume(key);
    return;
  }
  const TextKey k = text_key_of(key);
  const uint8_t c = char_code(key);
  if (k == TEXT_NONE && c < 0x20) {
    ignore_key();
    return;
  }
  if (text_key_changes(k)) begin_change(e);
  const int place = typing_place();
  editing.field_offset = static_cast<uint16_t>(apply_description_key(e, k, static_cast<char>(c), std::string()));
  if (k == TEXT_NONE) note_typed(place, false);
  // A description wider than the field scrolls with the cursor.
  if (description_text(view.cursor_entry) != nullptr) repaint_entry(view.cursor_entry);
  consume(key);
}

}  // namespace kivo
