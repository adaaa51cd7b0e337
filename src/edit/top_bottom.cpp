// t and b move the view only; neither looks at its text or entry.
#include "edit/top_bottom.h"

#include "core/entries.h"
#include "core/state.h"

namespace kivo {

int top_command(const char*, Handle) {
  view.cursor_entry = view.top_entry = level_stack.current_level->first_entry;
  editing.field_offset = 0;
  if (view.cursor_entry != 0) entry_at(view.cursor_entry).repaint = 1;
  return 0;
}

int bottom_command(const char*, Handle) {
  // A screen not yet measured counts as one row, so the last entry shows.
  uint32_t back = view.list_rows > 0 ? view.list_rows - 1u : 0u;
  Handle top = step_back(level_stack.current_level->last_entry, back);
  view.cursor_entry = view.top_entry = top != 0 ? top : level_stack.current_level->first_entry;
  editing.field_offset = 0;
  // When the window stays put (a short list) only this flag redraws the
  // line in the cursor colour.
  if (view.cursor_entry != 0) entry_at(view.cursor_entry).repaint = 1;
  return 0;
}

}  // namespace kivo
