// Cursor and window moves over the current level.  view.bottom_entry is only
// trusted as far as the last repaint set it; move_up leaves it for the next
// repaint to settle, as page_down leaves the window.
#include "edit/moves.h"

#include "core/entries.h"
#include "console/console.h"
#include "core/state.h"

namespace kivo {

namespace {

bool scroll_lock_on() { return (console.shift_state & SHIFT_SCROLL_LOCK) != 0; }

Handle next_or_last(Handle entry) {
  Handle next = next_entry(entry);
  return next != 0 ? next : level_stack.current_level->last_entry;
}

}  // namespace

void repaint_entry(Handle entry) {
  if (entry != 0) entry_at(entry).repaint = 1;
}

void step_down() {
  if (view.cursor_entry == 0) return;
  Handle next = next_entry(view.cursor_entry);
  if (next != 0) {
    view.cursor_entry = next;
  } else {
    view.cursor_entry = scroll_lock_on() ? view.top_entry : level_stack.current_level->last_entry;
  }
  // Stepping past the window's last line: wrap to its top, or scroll by one.
  Handle before = prev_entry(view.cursor_entry);
  if (before != 0 && before == view.bottom_entry) {
    if (scroll_lock_on()) {
      view.cursor_entry = view.top_entry;
    } else {
      view.top_entry = next_or_last(view.top_entry);
      view.bottom_entry = next_or_last(view.bottom_entry);
    }
  }
}

void move_down() {
  step_down();
  repaint_entry(view.cursor_entry);
}

void move_up() {
  if (view.cursor_entry == 0) return;
  Handle old = view.cursor_entry;
  Handle prev = prev_entry(old);
  if (prev != 0) {
    view.cursor_entry = prev;
  } else {
    view.cursor_entry = scroll_lock_on() ? view.bottom_entry : level_stack.current_level->first_entry;
  }
  if (old == view.top_entry) {
    if (scroll_lock_on()) {
      view.cursor_entry = view.bottom_entry;
    } else {
      Handle before = prev_entry(view.top_entry);
      view.top_entry = before != 0 ? before : level_stack.current_level->first_entry;
    }
  }
  // A window that was never painted has no bottom yet.
  if (view.cursor_entry == 0) view.cursor_entry = old;
  repaint_entry(view.cursor_entry);
}

void page_up() {
  if (view.cursor_entry == 0) return;
  Handle first = level_stack.current_level->first_entry;
  Handle top = step_back(view.top_entry, view.list_rows);
  view.top_entry = top != 0 ? top : first;
  Handle cursor = step_back(view.cursor_entry, view.list_rows);
  view.cursor_entry = cursor != 0 ? cursor : first;
  if (view.cursor_entry == first) repaint_entry(view.cursor_entry);
}

void page_down() {
  if (view.cursor_entry == 0) return;
  Handle last = level_stack.current_level->last_entry;
  Handle top = step_forward(view.top_entry, view.list_rows);
  view.top_entry = top != 0 ? top : last;
  Handle cursor = step_forward(view.cursor_entry, view.list_rows);
  view.cursor_entry = cursor != 0 ? cursor : last;
}

}  // namespace kivo
