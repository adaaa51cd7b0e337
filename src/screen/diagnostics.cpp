// The two-page diagnostic display on the label rows (Alt-= or Alt-Esc): the
// arena's and the level's handles, then the version line.  Keys pressed
// while it shows are consumed here.
#include <cstdio>

#include "core/records.h"
#include "console/console.h"
#include "screen/list_screen.h"
#include "screen/status_line.h"
#include "core/state.h"

namespace kivo {

namespace {

// There is no program segment prefix here; a stable stand-in is shown.
constexpr unsigned PSP_STAND_IN = 0;

void blank_label_rows(int role) {
  console.current_attr = profile.colour_table[role];
  scr_goto(0, console.rows - 2);
  scr_repeat(' ', 2 * console.columns);
}

// A line cut at the right edge, so that nothing wraps or scrolls.
void write_line(int row, const char* text, int n) {
  if (n > console.columns) n = console.columns;
  if (n <= 0) return;
  scr_goto(0, row);
  scr_chars(text, n);
}

void wait_for_key() {
  kbd_wait();
  kbd_flush();
}

}  // namespace

void show_diagnostics() {
  const uint16_t column = console.write_column;
  const uint16_t row = console.write_row;
  const uint8_t attr = console.current_attr;
  char text[256];

  blank_label_rows(COLOUR_KEY_NUMBER);
  int n = std::snprintf(
      text, sizeof text, "     psp\x10 %4x  mem_fnext\x10 %4x   lvl_bot\x10 %4x    lvl_top\x10 %4x video\x10 %i",
      PSP_STAND_IN, static_cast<unsigned>(arena.mem_fnext),
      static_cast<unsigned>(level_stack.current_level->first_entry),
      static_cast<unsigned>(level_stack.current_level->last_entry), static_cast<int>(console.adapter_type));
  write_line(console.rows - 2, text, n);
  n = std::snprintf(text, sizeof text, "DIR_PARA\x10 %4i  DIR_PARAW\x10 %4i  CMD_PARA\x10 %4i  CMD_PARAW\x10 %4i",
                    static_cast<int>(DIR_PARA), static_cast<int>(DIR_PARAW), static_cast<int>(CMD_PARA),
                    static_cast<int>(CMD_PARAW));
  write_line(console.rows - 1, text, n);
  scr_place_cursor();
  wait_for_key();

  blank_label_rows(COLOUR_KEY_NUMBER);
  n = std::snprintf(text, sizeof text, " \x04 KIVO Version 1.10 Generated at: Nov 29 1991 01:38:14 \x04 ");
  write_line(console.rows - 1, text, n);
  wait_for_key();

  blank_label_rows(COLOUR_KEY_LABEL);
  draw_key_labels();
  scr_goto(column, row);
  console.current_attr = attr;
}

}  // namespace kivo
