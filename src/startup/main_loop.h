// The single main loop: deferred repaint, clock, keyboard poll, label
// redraw, dispatch of each key to the editor of the cursor's field.
#pragma once

#include <cstdint>

namespace kivo {

extern uint16_t pending_key;
extern uint16_t shift_state_shown;

void reset_main_loop_state();
void main_loop();
// Hands one key to the editor of the current field.
void dispatch_key(uint16_t& key);

}  // namespace kivo
