// The terminal modes kivo sets and puts back, as escape sequences and as
// termios flags; see terminal_modes.h.
#include "console/terminal_modes.h"

namespace kivo::terminal_modes {

// Alternate screen, autowrap off (a glyph in the bottom-right cell must not
// scroll), application keypad (otherwise tmux sends keypad Enter as LF, which
// reads as Ctrl-Enter), no mouse reports, bracketed paste (as in
// terminal_modes.h), blank screen.  The modes
// are reset on both screens, as a terminal may keep them for each.
std::string enter_screen_bytes() {
  std::string s = RESET_MODES;
  s += "\x1b[?1049h";
  s += RESET_MODES;
  s += RESET_MARGINS;
  s += "\x1b[?7l\x1b=";
  s += MOUSE_OFF;
  s += PASTE_ON;
  s += "\x1b[0m\x1b[H\x1b[2J";
  return s;
}

// The modes reset on the normal screen with its cursor kept at (column,
// row), when known: the shell's prompt comes back there, and entering the
// alternate screen saves the origin mode along with the cursor.
std::string reset_normal_screen(int column, int row) {
  std::string s = RESET_MODES;
  if (column < 0 || row < 0) return s;
  s += RESET_MARGINS;
  s += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
  return s;
}

termios raw_modes(const termios& cooked) {
  termios t = cooked;
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 1;  // reads happen only after poll() saw input
  t.c_cc[VTIME] = 0;
  return t;
}

}  // namespace kivo::terminal_modes
