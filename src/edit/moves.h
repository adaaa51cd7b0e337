// Moving the cursor line through the list and the visible window with it:
// one line down or up, one screenful down or up.  With Scroll Lock on, the
// cursor wraps inside the window instead of scrolling it.
#pragma once

#include "core/arena.h"

namespace kivo {

void move_down();
void move_up();
void page_down();
void page_up();
// move_down without the repaint: the cursor moves and the window follows,
// but the new cursor line is not flagged for repaint (Ctrl-Tab).
void step_down();

// Flags an entry's line for repaint; nothing for entry 0.
void repaint_entry(Handle entry);

}  // namespace kivo
