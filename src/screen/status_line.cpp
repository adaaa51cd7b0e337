// Placeholder until the status line lands; the start-up error display is
// needed from the first day, so it is here already.
#include "screen/status_line.h"

#include "screen/console.h"
#include "screen/messages.h"
#include "startup/state.h"

namespace kivo {

uint8_t last_clock_second = 0;

void reset_status_line_state() { last_clock_second = 0; }

void draw_status_line(int) {}
void draw_key_labels() {}
void mark_busy() {}

void show_startup_error(int code) {
  uint16_t column = console.write_column;
  uint16_t row = console.write_row;
  scr_goto(0, 2);
  scr_repeat(' ', console.columns);
  scr_goto(0, 2);
  scr_text(error_text(code));
  if (options.sound) {
    spk_tone(900, 250);
  } else {
    sys_delay(250);
  }
  kbd_flush();
  scr_goto(column, row);
}

void show_diagnostics() {}

}  // namespace kivo
