// The two rows of function-key labels at the bottom of the screen, for the
// shift state held now: Alt over Ctrl over Shift over the plain keys.
#include "console/console.h"
#include "console/keys.h"
#include "screen/list_screen.h"
#include "screen/status_line.h"
#include "core/state.h"

namespace kivo {

namespace {

constexpr int LABEL_WIDTH_LIMIT = 13;
constexpr int NUMBER_PART = 5;  // ▌, "F", two digits, ►
constexpr uint8_t GLYPH_POINTER = 0x10;

int shift_block(uint16_t shift) {
  if (shift & SHIFT_ALT) return 3;
  if (shift & SHIFT_CTRL) return 2;
  if (shift & (SHIFT_LEFT | SHIFT_RIGHT)) return 1;
  return 0;
}

void draw_key_slot(int column, int row, int number, const KeyDefinition& key, int label_width) {
  char part[NUMBER_PART + 1];
  part[0] = static_cast<char>(GLYPH_HALF_BLOCK);
  part[1] = 'F';
  format_count(part + 2, number, 2, '0');
  part[4] = static_cast<char>(GLYPH_POINTER);
  console.current_attr = profile.colour_table[COLOUR_KEY_NUMBER];
  scr_goto(column, row);
  scr_chars(part, NUMBER_PART);
  console.current_attr = profile.colour_table[COLOUR_KEY_LABEL];
  scr_chars(key.label, label_width);
}

}  // namespace

void draw_key_labels() {
  const int block = shift_block(console.shift_state);
  // F11 and F12 exist only on the enhanced keyboard.
  const int per_row = session.enhanced_keyboard ? 6 : 5;
  const int width = console.columns;
  int label_width = (width - NUMBER_PART * per_row) / per_row;
  if (label_width > LABEL_WIDTH_LIMIT) label_width = LABEL_WIDTH_LIMIT;
  const int slot = width / per_row;
  const uint16_t column = console.write_column;
  const uint16_t row = console.write_row;
  const uint8_t attr = console.current_attr;
  for (int r = 0; r < 2; ++r) {
    for (int k = 0; k < per_row; ++k) {
      const int number = r * per_row + k + 1;
      const KeyDefinition& key = profile.function_key_table[block * KEYS_PER_STATE + number - 1];
      draw_key_slot(k * slot, console.rows - 2 + r, number, key, label_width);
    }
  }
  scr_goto(column, row);
  console.current_attr = attr;
}

}  // namespace kivo
