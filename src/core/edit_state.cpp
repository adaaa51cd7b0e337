// The editor state and its initial values.
#include "core/edit_state.h"

#include <cstring>

#include "core/state.h"

namespace kivo {

uint16_t saved_field_offset[FIELD_COUNT] = {};
uint16_t current_field_mode = 0;
uint16_t field_edited = 0;
char description_undo[40] = {};
char description_clipboard[40] = {};
Handle clipboard_entry = 0;

std::string& description_undo_text() {
  static std::string text;
  return text;
}

std::string& description_clipboard_text() {
  static std::string text;
  return text;
}

void reset_edit_state() {
  std::memset(saved_field_offset, 0, sizeof saved_field_offset);
  current_field_mode = 0;
  field_edited = 0;
  std::memset(description_undo, 0, sizeof description_undo);
  std::memset(description_clipboard, 0, sizeof description_clipboard);
  description_undo_text().clear();
  description_clipboard_text().clear();
  clipboard_entry = 0;
}

}  // namespace kivo
