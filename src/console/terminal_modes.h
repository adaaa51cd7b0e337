// Internal to the terminal back end: the escape sequences that set and put
// back the terminal's modes, and the raw termios modes.
#pragma once

#include <termios.h>

#include <string>

namespace kivo::terminal_modes {

// The kitty keyboard flags kivo asks for: disambiguate, report event types,
// alternate keys, all keys as escape codes, associated text.  Event types and
// all keys give the modifier key events behind the live shift state.
inline constexpr const char* KITTY_PUSH = "\x1b[>31u";
inline constexpr const char* KITTY_POP = "\x1b[<u";
inline constexpr const char* MODIFY_OTHER_KEYS_ON = "\x1b[>4;1m";
inline constexpr const char* MODIFY_OTHER_KEYS_RESET = "\x1b[>4m";
// Mouse reports off: kivo asks for none, but a command that ended without
// undoing them (a full-screen program killed with Ctrl-C) leaves them on,
// and each click would then type its report into a command line.
inline constexpr const char* MOUSE_OFF = "\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1005l\x1b[?1006l\x1b[?1015l";
// Bracketed paste: while kivo reads keys, a paste comes marked, so that a
// line break in it is never taken for Enter.  A child, and the shell
// afterwards, get the terminal without it and ask for it themselves.
inline constexpr const char* PASTE_ON = "\x1b[?2004h";
inline constexpr const char* PASTE_OFF = "\x1b[?2004l";
// The modes a command can leave set that would garble what kivo draws next:
// insert mode, line feed as new line, left and right margins, reverse video,
// application cursor keys, another character set (both G0 and G1 are made
// ASCII, so that a shift out left behind changes nothing), a hidden cursor.
// Each is put back to the terminal's default; nothing here clears the screen
// or the scrollback (a full reset would).  These leave the cursor where it
// is; origin mode and the scroll region, reset apart, move it home.
inline constexpr const char* RESET_MODES = "\x1b[4l\x1b[20l\x1b[?69l\x1b[?5l\x1b[?1l\x1b(B\x1b)B\x1b[?25h";
inline constexpr const char* RESET_MARGINS = "\x1b[?6l\x1b[r";

// What enters the alternate screen with every mode kivo needs.
std::string enter_screen_bytes();
// The modes reset on the normal screen, with its cursor put at (column,
// row) when known (both >= 0).
std::string reset_normal_screen(int column, int row);
// The cooked modes made raw: no echo, no line editing, no signals from keys.
termios raw_modes(const termios& cooked);

}  // namespace kivo::terminal_modes
