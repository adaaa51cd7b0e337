// State of the line editor and the field editors: the offset each field had
// when the cursor last left it, the pending edit of the current field, and
// the description's undo copy and clipboard.
#pragma once

#include <cstdint>
#include <string>

#include "core/arena.h"

namespace kivo {

// The seven fields of the cursor line, in the order Tab walks them; each is
// also its index in column_table and saved_field_offset.
enum FieldIndex : uint16_t {
  FIELD_NAME = 0,
  FIELD_EXT = 1,
  FIELD_COMMAND = 2,
  FIELD_ATTRIBUTE = 3,
  FIELD_DATE = 4,
  FIELD_TIME = 5,
  FIELD_DESCRIPTION = 6,
};
constexpr int FIELD_COUNT = 7;

// The character the last key typed into a text field: the entry and field,
// the cursor's offset after it, where its cluster starts (a description's
// place, a command's or name's byte offset), or that it was refused.  A
// combining mark typed next belongs to that character, which is not always
// the one before the cursor: at the last place of a full field the cursor
// cannot move past what was typed there.
struct TypedCharacter {
  Handle entry = 0;
  uint16_t field = 0;
  uint16_t offset_after = 0;
  int place = -1;
  bool refused = false;
};

// The cursor line's fields as the editors see them, and what an edit keeps
// between keys.  The initial values are those of a fresh start: the cursor
// in the command field, overtype, nothing edited.
struct Editing {
  // Each field's screen column, 0 for a field that cannot be edited now.
  uint16_t column_table[FIELD_COUNT] = {};
  uint16_t current_column = FIELD_COMMAND;  // the field the cursor is in
  uint16_t field_offset = 0;                // the cursor's place in that field
  bool insert_mode = false;
  // The offset each field had when the cursor last left it.
  uint16_t saved_field_offset[FIELD_COUNT] = {};
  uint16_t current_field_mode = 0;  // the AlterMode of the field being edited
  bool field_edited = false;        // the current field changed since the cursor came
  char description_undo[40] = {};
  char description_clipboard[40] = {};
  Handle clipboard_entry = 0;  // the entry the clipboard was taken from
  // Kept from one key to the next only while the keys type characters.
  TypedCharacter last_typed;
};
extern Editing editing;

// The kept UTF-8 texts (core/description_texts.h) that go with the undo copy
// and the clipboard; empty when their field needs none.  Functions, so that
// the state's reset before main finds them built.
std::string& description_undo_text();
std::string& description_clipboard_text();

void reset_edit_state();

}  // namespace kivo
