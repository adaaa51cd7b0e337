// The single main loop: deferred repaint, clock, keyboard poll, label
// redraw, dispatch of each key to the editor of the cursor's field.
#pragma once

#include <cstdint>

#include "lists/background_read.h"

namespace kivo {

// What the main loop keeps between its turns.
struct MainLoopState {
  uint16_t pending_key = 0;        // the key read and not yet handed to an editor
  uint16_t shift_state_shown = 0;  // the shift state the key labels show
  // The level's total and count as the status line last showed them.
  uint64_t total_shown = 0;
  uint32_t count_shown = 0;
  // How much of a background read the status line showed counted
  // (UINT32_MAX: none was running).
  uint32_t counted_shown = UINT32_MAX;
};
extern MainLoopState main_loop_state;

void reset_main_loop_state();
void main_loop();
// While a command waits for the rest of a background read: the clock, the
// totals and how far the read has come brought up to date on the terminal.
// Esc, the next key waiting, gives up the wait (and is taken); a hang-up or
// SIGTERM held meanwhile ends the read.
ReadWait show_read_progress();
// Hands one key to the editor of the current field.
void dispatch_key(uint16_t& key);

}  // namespace kivo
