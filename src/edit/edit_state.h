// State of the line editor and the field editors.
#pragma once

#include <cstdint>

#include "startup/arena.h"

namespace kivo {

extern uint16_t saved_field_offset[7];
extern uint16_t current_field_mode;
extern uint16_t field_edited;
extern char description_undo[40];
extern char description_clipboard[40];
extern Handle clipboard_entry;

void reset_edit_state();

}  // namespace kivo
