// BIOS key codes: scan code in the high byte, character code in the low byte.
#pragma once

#include <cstdint>

namespace kivo {

constexpr uint16_t KEY_ESC = 0x011B;
constexpr uint16_t KEY_ALT_ESC = 0x0100;
constexpr uint16_t KEY_BACKSPACE = 0x0E08;
constexpr uint16_t KEY_TAB = 0x0F09;
constexpr uint16_t KEY_SHIFT_TAB = 0x0F00;
constexpr uint16_t KEY_ENTER = 0x1C0D;
constexpr uint16_t KEY_CTRL_ENTER = 0x1C0A;
constexpr uint16_t KEY_HOME = 0x4700;
constexpr uint16_t KEY_UP = 0x4800;
constexpr uint16_t KEY_PGUP = 0x4900;
constexpr uint16_t KEY_LEFT = 0x4B00;
constexpr uint16_t KEY_RIGHT = 0x4D00;
constexpr uint16_t KEY_END = 0x4F00;
constexpr uint16_t KEY_DOWN = 0x5000;
constexpr uint16_t KEY_PGDN = 0x5100;
constexpr uint16_t KEY_INS = 0x5200;
constexpr uint16_t KEY_DEL = 0x5300;
constexpr uint16_t KEY_CTRL_LEFT = 0x7300;
constexpr uint16_t KEY_CTRL_RIGHT = 0x7400;
constexpr uint16_t KEY_CTRL_END = 0x7500;
constexpr uint16_t KEY_CTRL_PGDN = 0x7600;
constexpr uint16_t KEY_CTRL_HOME = 0x7700;
constexpr uint16_t KEY_CTRL_PGUP = 0x8400;
constexpr uint16_t KEY_CTRL_TAB = 0x9400;
constexpr uint16_t KEY_ALT_EQUALS = 0x8300;
constexpr uint16_t KEY_F1 = 0x3B00;  // F1..F10 = 3Bh..44h
constexpr uint16_t KEY_F11 = 0x8500;
constexpr uint16_t KEY_F12 = 0x8600;
constexpr uint16_t KEY_SHIFT_F1 = 0x5400;  // ..5Dh
constexpr uint16_t KEY_SHIFT_F11 = 0x8700;
constexpr uint16_t KEY_SHIFT_F12 = 0x8800;
constexpr uint16_t KEY_CTRL_F1 = 0x5E00;  // ..67h
constexpr uint16_t KEY_CTRL_F11 = 0x8900;
constexpr uint16_t KEY_CTRL_F12 = 0x8A00;
constexpr uint16_t KEY_ALT_F1 = 0x6800;  // ..71h
constexpr uint16_t KEY_ALT_F11 = 0x8B00;
constexpr uint16_t KEY_ALT_F12 = 0x8C00;
constexpr uint16_t KEY_ALT_1 = 0x7800;  // Alt-1..Alt-0 = 78h..81h
constexpr uint16_t KEY_F3 = 0x3D00;
constexpr uint16_t KEY_ALT_C = 0x2E00;
constexpr uint16_t KEY_ALT_L = 0x2600;
constexpr uint16_t KEY_ALT_T = 0x1400;
constexpr uint16_t KEY_ALT_Z = 0x2C00;
// The answers to a yes-or-no prompt.
constexpr uint16_t KEY_Y = 0x1579;
constexpr uint16_t KEY_Y_UPPER = 0x1559;
constexpr uint16_t KEY_N = 0x316E;
constexpr uint16_t KEY_N_UPPER = 0x314E;
// No key of the keyboard: the display changed size (the help viewer's
// reader gives it after taking the new size).
constexpr uint16_t KEY_RESIZED = 0xFFFE;
// No key of the keyboard either: a bracketed paste held a line break with
// text after it, which was not typed.  The key decoder gives it after the
// paste's last typed character; the console keeps it as a flag
// (kbd_take_paste_cut) instead of passing it on as a key.
constexpr uint16_t KEY_PASTE_CUT = 0xFFFD;

// Shift-flag bits.
constexpr uint16_t SHIFT_RIGHT = 0x01;
constexpr uint16_t SHIFT_LEFT = 0x02;
constexpr uint16_t SHIFT_CTRL = 0x04;
constexpr uint16_t SHIFT_ALT = 0x08;
constexpr uint16_t SHIFT_SCROLL_LOCK = 0x10;
constexpr uint16_t SHIFT_NUM_LOCK = 0x20;
constexpr uint16_t SHIFT_CAPS_LOCK = 0x40;
constexpr uint16_t SHIFT_INSERT = 0x80;

inline uint8_t scan_code(uint16_t key) { return static_cast<uint8_t>(key >> 8); }
// A typed character that code page 437 lacks (a CJK ideograph, the euro
// sign): no BIOS key has scan code FFh.  kbd_text() gives the character;
// only a field that holds UTF-8 text takes it, every other field ignores it.
constexpr uint16_t KEY_TEXT = 0xFF00;

inline uint8_t char_code(uint16_t key) { return static_cast<uint8_t>(key & 0xFF); }

// The key code a PC keyboard produces for a plain printable ASCII character
// (scan code of its key, character as typed); 0 for other characters.
uint16_t key_for_char(uint8_t c);
// Alt with a letter or digit (the BIOS gives character code 0); 0 otherwise.
uint16_t alt_key_for_char(uint8_t c);

}  // namespace kivo
