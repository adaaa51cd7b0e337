// Sorting is a list's own business (lists/sort.cpp); marking the line busy
// while it runs is the screen's, so the built-in does that before it sorts.
#include "commands/sort_command.h"

#include "core/state.h"
#include "lists/sort.h"
#include "screen/status_line.h"

namespace kivo {

int sort_command(const char* text, Handle) {
  Level& level = *level_stack.current_level;
  const uint8_t key = static_cast<uint8_t>(text[0] != '\0' && text[1] != '\0' ? text[2] : '\0');
  if (key == level.sort_key) return 0;
  mark_busy();
  level.sort_key = key;
  sort_list();
  view.cursor_entry = view.top_entry = level.first_entry;
  view.bottom_entry = level.last_entry;
  view.painted_top_entry = 0;
  return 0;
}

}  // namespace kivo
