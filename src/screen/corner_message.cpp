// The bottom-right message corner ("Working ...", "Holding ...") and the test
// for output a command left on the screen.
#include <cstring>

#include "core/message_codes.h"
#include "console/console.h"
#include "screen/list_screen.h"
#include "screen/messages.h"
#include "core/state.h"

namespace kivo {

namespace {

constexpr uint8_t CORNER_ATTRIBUTE = 0x87;  // blinking light grey on black
constexpr int CORNER_OFFSET = 12;           // from the right edge

// Writes text at the write position, but only the cells that lie on the
// screen: the corner texts run past the last cell by design.
void write_clipped(const char* text) {
  const int n = static_cast<int>(std::strlen(text));
  const long cell = static_cast<long>(console.write_row) * console.columns + console.write_column;
  const long room = static_cast<long>(console.cell_count) - cell;
  if (room <= 0) return;
  scr_chars(text, n < room ? n : static_cast<int>(room));
}

}  // namespace

uint8_t screen_has_text() {
  // What a command wrote on the terminal is not in the grid; the cursor it
  // moved tells that it wrote something.
  if (scr_commands_left_text()) return '?';
  const uint32_t cells = static_cast<uint32_t>(console.rows) * console.columns;
  for (uint32_t i = 0; i < cells; ++i) {
    const uint8_t c = static_cast<uint8_t>(scr_get_cell(i * 2) & 0xFF);
    if (c != 0x00 && c != ' ' && c != 0xFF) return c;
  }
  return 0;
}

uint16_t show_corner_message(int index, int wait) {
  const uint16_t write_column = console.write_column;
  const uint16_t write_row = console.write_row;
  const uint16_t cursor_column = console.cursor_column;
  const uint16_t cursor_row_was = console.cursor_row;
  const uint8_t attr = console.current_attr;

  console.current_attr = CORNER_ATTRIBUTE;
  scr_goto(console.columns - CORNER_OFFSET, console.rows - 1);
  write_clipped(message_text(index));
  scr_place_cursor();
  // Shown now: without a wait, the work it announces follows at once.
  scr_update();
  uint16_t key = 0;
  if (wait == 1) {
    key = kbd_read();
    kbd_flush();
    write_clipped(message_text(NOTICE_MORE));
  }

  scr_goto(cursor_column, cursor_row_was);
  scr_place_cursor();
  scr_goto(write_column, write_row);
  console.current_attr = attr;
  return key;
}

void clear_corner_message(int index) {
  const uint16_t write_column = console.write_column;
  const uint16_t write_row = console.write_row;
  const uint8_t attr = console.current_attr;
  console.current_attr = 0x07;
  scr_goto(console.columns - CORNER_OFFSET, console.rows - 1);
  // The message and the one character of message 3 after it.
  const int n = static_cast<int>(std::strlen(message_text(index))) + 1;
  for (int i = 0; i < n && console.write_column < console.columns; ++i) write_clipped(" ");
  scr_goto(write_column, write_row);
  console.current_attr = attr;
}

}  // namespace kivo
