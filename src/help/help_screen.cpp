// The frame both help screens are drawn in, and their key reading.
#include "help/help_screen.h"

#include <cstring>

#include "core/state.h"
#include "console/console.h"
#include "console/keys.h"
#include "screen/list_screen.h"

namespace kivo {

namespace {

constexpr uint8_t TRIANGLE = 0x10;  // ►
constexpr int KEY_NAME_WIDTH = 8;

// A 9-cell key label (a blank, the name padded, ►) and its word.
void draw_key_label(const char* name, const char* word) {
  char label[KEY_NAME_WIDTH + 1];
  std::memset(label, ' ', KEY_NAME_WIDTH);
  const size_t n = std::strlen(name);
  std::memcpy(label + 1, name, n < KEY_NAME_WIDTH - 1 ? n : KEY_NAME_WIDTH - 1);
  label[KEY_NAME_WIDTH] = static_cast<char>(TRIANGLE);
  console.current_attr = profile.colour_table[COLOUR_KEY_NUMBER];
  scr_chars(label, sizeof label);
  console.current_attr = profile.colour_table[COLOUR_KEY_LABEL];
  scr_text(word);
}

void draw_rule(int row) {
  console.current_attr = profile.colour_table[COLOUR_RULE];
  scr_goto(0, row);
  scr_repeat(GLYPH_HORIZONTAL, display.screen_columns);
}

}  // namespace

void draw_help_frame(const char* title, int title_length, const char* enter_word) {
  console.current_attr = profile.colour_table[COLOUR_SEPARATOR];
  scr_clear();
  console.current_attr = profile.colour_table[COLOUR_STATUS];
  scr_goto(0, 0);
  scr_repeat(' ', display.screen_columns);
  scr_goto(0, 0);
  scr_chars(title, title_length);
  draw_rule(1);
  draw_rule(display.screen_rows - 2);
  scr_goto(0, display.screen_rows - 1);
  draw_key_label("ESC", "Quit    ");
  draw_key_label("Enter", enter_word);
}

uint16_t read_help_key() {
  while (kbd_peek() == 0) {
    if (scr_take_resize()) return take_new_screen_size() ? KEY_RESIZED : KEY_ESC;
    kbd_wait_timeout(-1);  // until a key, or a wake-up such as a resize
  }
  const uint16_t key = kbd_read();
  kbd_flush();
  return key;
}

void help_refusal_tone() {
  if (profile.options.sound) spk_tone(900, 150);
}

}  // namespace kivo
