// Placeholder: the list screen is drawn once it lands.
#include "screen/list_screen.h"

#include <cstring>

#include "startup/state.h"

namespace kivo {

uint16_t command_rule, command_width, attr_column, size_column, date_column, time_column;
uint16_t desc_rule_column, desc_column, show_description, show_attributes, show_details;
uint16_t normal_cursor_shape = 0x0B0C;
uint16_t insert_cursor_shape = 0x060C;

void reset_list_screen_state() {
  command_rule = command_width = attr_column = size_column = date_column = time_column = 0;
  desc_rule_column = desc_column = show_description = show_attributes = show_details = 0;
  normal_cursor_shape = 0x0B0C;
  insert_cursor_shape = 0x060C;
}

void compute_column_layout() {}
void repaint_list() {
  key_since_repaint = 0;
  repaint_all = 0;
}
void draw_frame_rules() {}
uint8_t screen_has_text() { return 0; }
uint16_t show_corner_message(int, int) { return 0; }
char* format_count(char* out, int, int width, char fill) {
  std::memset(out, fill, width);
  out[width] = 0;
  return out;
}
void format_bcd(char* out, const uint8_t*, int n, char) { std::memset(out, '0', 2 * n); }

}  // namespace kivo
