// The single main loop: deferred repaint, clock, keyboard poll, label
// redraw, dispatch of each key to the editor of the cursor's field.
#pragma once

#include <cstdint>

namespace kivo {

// What the main loop keeps between its turns.
struct MainLoopState {
  uint16_t pending_key = 0;        // the key read and not yet handed to an editor
  uint16_t shift_state_shown = 0;  // the shift state the key labels show
  // The level's total and count as the status line last showed them.
  uint64_t total_shown = 0;
  uint32_t count_shown = 0;
};
extern MainLoopState main_loop_state;

void reset_main_loop_state();
void main_loop();
// Hands one key to the editor of the current field.
void dispatch_key(uint16_t& key);

}  // namespace kivo
