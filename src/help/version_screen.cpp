// The framed version screen shown once at start-up (unless -q): the version,
// who made the program and under which licence it is shared.
#include "help/version_screen.h"

#include <cstring>

#include "console/console.h"
#include "core/state.h"
#include "screen/list_screen.h"

namespace kivo {

namespace {

struct VersionLine {
  int row;  // from the top when not negative, else from the bottom (R + row)
  const char* text;
};

constexpr VersionLine LINES[] = {
    {3, "KIVO Version 1.10"},
    {4, "Copyright (c) 2026 The kivo developers"},
    {5, "A keyboard-driven file-list manager"},
    {6, "for Linux terminals,"},
    {7, "written in C++20 by the kivo developers"},
    {-7, "Free software under the MIT licence: see LICENSE"},
    {-6, "You may use, copy, change and share it,"},
    {-5, "provided the licence notice stays with it."},
    {-2, "Portions: the C++ standard library, under its own licence"},
};

void draw_frame(int width, int rows) {
  console.current_attr = profile.colour_table[1];
  scr_goto(0, 0);
  scr_repeat(0xC4, width - 1);
  scr_goto(0, rows - 1);
  scr_repeat(0xC4, width - 1);
  scr_goto(0, 0);
  scr_vrepeat(0xB3, rows - 1);
  scr_goto(width - 1, 0);
  scr_vrepeat(0xB3, rows - 1);
  scr_goto(0, 0);
  scr_char(0xDA);
  scr_goto(0, rows - 1);
  scr_char(0xC0);
  scr_goto(width - 1, 0);
  scr_char(0xBF);
  scr_goto(width - 1, rows - 1);
  scr_char(0xD9);
}

void draw_version_screen() {
  const int width = console.columns;
  const int rows = console.rows;
  scr_clear();
  draw_frame(width, rows);
  console.current_attr = profile.colour_table[2];
  for (const VersionLine& line : LINES) {
    const int length = static_cast<int>(std::strlen(line.text));
    scr_goto((width - length - 4) / 2 + 1, line.row >= 0 ? line.row : rows + line.row);
    scr_text(line.text);
  }
  scr_place_cursor();
  scr_update();
}

}  // namespace

void show_version_screen() {
  draw_version_screen();
  // The key that dismisses the screen, and any typed ahead, do nothing
  // else.  A resize draws it again at the new size; a window made too small
  // shows its notice and waits, as the list does.
  while (kbd_peek() == 0 && !session.quit_requested) {
    if (scr_take_resize()) {
      if (!take_new_screen_size()) break;
      draw_version_screen();
      continue;
    }
    kbd_wait_timeout(1000);
  }
  kbd_flush();
  scr_clear();
}

}  // namespace kivo
