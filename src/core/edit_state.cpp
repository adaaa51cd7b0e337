// The editor state and its initial values.
#include "core/edit_state.h"

#include <cstring>

#include "core/state.h"

namespace kivo {

Editing editing;

std::string& description_undo_text() {
  static std::string text;
  return text;
}

std::string& description_clipboard_text() {
  static std::string text;
  return text;
}

void reset_edit_state() {
  editing = Editing{};
  description_undo_text().clear();
  description_clipboard_text().clear();
}

}  // namespace kivo
