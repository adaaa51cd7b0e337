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

extern uint16_t saved_field_offset[FIELD_COUNT];
extern uint16_t current_field_mode;
extern uint16_t field_edited;
extern char description_undo[40];
extern char description_clipboard[40];
// The kept UTF-8 texts (core/description_texts.h) that go with the undo copy
// and the clipboard; empty when their field needs none.  Functions, so that
// the state's reset before main finds them built.
std::string& description_undo_text();
std::string& description_clipboard_text();
extern Handle clipboard_entry;

void reset_edit_state();

}  // namespace kivo
