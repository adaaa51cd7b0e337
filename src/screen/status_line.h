// The status line on row 0, the two rows of function-key labels, the busy
// marker, the start-up error display and the diagnostic display.
#pragma once

#include <cstdint>
#include <string>

namespace kivo {

// What the status line keeps between its redraws.
struct StatusLineState {
  uint8_t clock_second = 0;  // the second the clock last showed
};
extern StatusLineState status_line_state;

void reset_status_line_state();

// mode 1: whole line; 0: only the cursor position; 2: only the clock.
void draw_status_line(int mode);
// The level's total of bytes and count of entries alone, as a read in the
// background brings them up to date (the rest of the line as it stands).
void draw_status_totals();
void draw_key_labels();
void mark_busy();
// A notice over the status line's totals (what an undo did), drawn until
// the next key clears it.
void set_status_notice(const std::string& text);
void clear_status_notice();
const std::string& status_notice();
void show_startup_error(int code);
void show_diagnostics();

}  // namespace kivo
