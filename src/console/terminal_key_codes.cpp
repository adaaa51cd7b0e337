// What the terminal's keys are as BIOS key codes: the named keys alone and
// with Shift, Ctrl or Alt, bytes typed alone or after ESC, typed characters
// by their code page 437 byte, and a finished CSI sequence (xterm modifier
// parameters, the kitty protocol, modifyOtherKeys, answers to queries) as
// the key it reports.  terminal_keys.cpp finds where a sequence ends; this
// file says what it means, so that a key's code is changed in one place.
#include <cstring>
#include <vector>

#include "console/cp437.h"
#include "console/keys.h"
#include "console/terminal_key_codes.h"
#include "console/terminal_keys.h"
#include "core/utf8_text.h"

namespace kivo {

namespace key_codes {

namespace {

// The BIOS codes of each key alone and with Shift, Ctrl or Alt (enhanced
// keyboard; 0 where the BIOS gives nothing).
struct NamedCodes {
  uint16_t plain, shift, ctrl, alt;
};

constexpr NamedCodes NAMED[K_COUNT] = {
    {0x4700, 0x4700, 0x7700, 0x9700},  // Home
    {0x4800, 0x4800, 0x8D00, 0x9800},  // Up
    {0x4900, 0x4900, 0x8400, 0x9900},  // PgUp
    {0x4B00, 0x4B00, 0x7300, 0x9B00},  // Left
    {0x4D00, 0x4D00, 0x7400, 0x9D00},  // Right
    {0x4F00, 0x4F00, 0x7500, 0x9F00},  // End
    {0x5000, 0x5000, 0x9100, 0xA000},  // Down
    {0x5100, 0x5100, 0x7600, 0xA100},  // PgDn
    {0x5200, 0x5200, 0x9200, 0xA200},  // Ins
    {0x5300, 0x5300, 0x9300, 0xA300},  // Del
    {0x4C00, 0x4C00, 0x8F00, 0x0000},  // keypad 5
    {0x3B00, 0x5400, 0x5E00, 0x6800},  // F1
    {0x3C00, 0x5500, 0x5F00, 0x6900}, {0x3D00, 0x5600, 0x6000, 0x6A00}, {0x3E00, 0x5700, 0x6100, 0x6B00},
    {0x3F00, 0x5800, 0x6200, 0x6C00}, {0x4000, 0x5900, 0x6300, 0x6D00}, {0x4100, 0x5A00, 0x6400, 0x6E00},
    {0x4200, 0x5B00, 0x6500, 0x6F00}, {0x4300, 0x5C00, 0x6600, 0x7000}, {0x4400, 0x5D00, 0x6700, 0x7100},  // F10
    {0x8500, 0x8700, 0x8900, 0x8B00},                                                                      // F11
    {0x8600, 0x8800, 0x8A00, 0x8C00},                                                                      // F12
    {0x0F09, 0x0F00, 0x9400, 0xA500},                                                                      // Tab
    {0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},                                                                      // Enter
    {0x0E08, 0x0E08, 0x0E7F, 0x0E00},  // Backspace
    {0x011B, 0x011B, 0x011B, 0x0100},  // Esc
};

}  // namespace

int modifier_bits(int parameter) { return parameter > 1 ? (parameter - 1) & 0x3F : 0; }

uint16_t named_key(int key, int bits) {
  const NamedCodes& codes = NAMED[key];
  if (bits & MOD_ALT) return codes.alt;
  if (bits & MOD_CTRL) return codes.ctrl;
  if (bits & MOD_SHIFT) return codes.shift;
  return codes.plain;
}

namespace {

// CSI n ~ (and rxvt's ^ $ @): the VT220 key numbers.
int tilde_key(int n) {
  switch (n) {
    case 1:
    case 7: return K_HOME;
    case 2: return K_INS;
    case 3: return K_DEL;
    case 4:
    case 8: return K_END;
    case 5: return K_PGUP;
    case 6: return K_PGDN;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return K_F1 + (n - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return K_F6 + (n - 17);
    case 23: return K_F11;
    case 24: return K_F12;
    default: return -1;
  }
}

// F13-F20 as the Linux console and its terminfo (kf13...) number them: the
// shifted F1-F8.
int tilde_shifted_function_key(int n) {
  constexpr int NUMBERS[] = {25, 26, 28, 29, 31, 32, 33, 34};
  for (int i = 0; i < 8; ++i)
    if (NUMBERS[i] == n) return K_F1 + i;
  return -1;
}

}  // namespace

// A byte typed alone.
uint16_t key_for_byte(uint8_t b) {
  switch (b) {
    case 0x00: return 0x0300;  // Ctrl-@, Ctrl-Space
    case 0x08:
    case 0x7F: return KEY_BACKSPACE;
    case 0x1C: return 0x2B1C;  // Ctrl-Backslash
    case 0x1D: return 0x1B1D;  // Ctrl-]
    case 0x1E: return 0x071E;  // Ctrl-^
    case 0x1F: return 0x0C1F;  // Ctrl-_
    default: return key_for_char(b);
  }
}

// A byte typed with Alt (ESC prefix).
uint16_t alt_for_byte(uint8_t c) {
  switch (c) {
    case 0x0D: return 0x1C00;
    case 0x08:
    case 0x7F: return 0x0E00;
    case 0x09: return 0xA500;
    default: break;
  }
  uint16_t key = alt_key_for_char(c);
  if (key != 0) return key;
  // The punctuation keys give their scan code alone, as with letters.
  if (c != 0 && std::strchr("[];'`\\,./", c) != nullptr) return key_for_char(c) & 0xFF00;
  return 0;
}

namespace {

// A character key with Ctrl, where the terminal reports the key itself.
uint16_t ctrl_for_char(uint32_t c) {
  if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
  if (c >= 'a' && c <= 'z') {
    uint16_t plain = key_for_char(static_cast<uint8_t>(c));
    return static_cast<uint16_t>((plain & 0xFF00) | (c - 'a' + 1));
  }
  switch (c) {
    case '[': return 0x1A1B;
    case '\\': return 0x2B1C;
    case ']': return 0x1B1D;
    case '6':
    case '^': return 0x071E;
    case '-':
    case '_': return 0x0C1F;
    case '2':
    case '@': return 0x0300;
    case ' ': return 0x3920;
    default: return 0;
  }
}

// A typed character (code point) as its key: ASCII by its PC key, others by
// their code page 437 byte; 0 when code page 437 lacks it.
uint16_t key_for_code_point(uint32_t c) {
  int byte = cp437_from_code_point(c);
  if (byte < 0) return 0;
  return key_for_char(static_cast<uint8_t>(byte));
}

// Kitty's private-use code points for keys without a character.
constexpr uint32_t KITTY_F13 = 57376;
constexpr uint32_t KITTY_KP_0 = 57399;
constexpr uint32_t KITTY_LEFT_SHIFT = 57441;
constexpr uint32_t KITTY_RIGHT_META = 57452;

struct KittyKey {
  uint32_t code;
  int named;       // a NamedKey, or -1
  char character;  // the keypad's character when named is -1
};

constexpr KittyKey KITTY_KEYPAD[] = {
    {57409, -1, '.'},    {57410, -1, '/'},   {57411, -1, '*'},   {57412, -1, '-'},     {57413, -1, '+'},
    {57414, K_ENTER, 0}, {57415, -1, '='},   {57416, -1, ','},   {57417, K_LEFT, 0},   {57418, K_RIGHT, 0},
    {57419, K_UP, 0},    {57420, K_DOWN, 0}, {57421, K_PGUP, 0}, {57422, K_PGDN, 0},   {57423, K_HOME, 0},
    {57424, K_END, 0},   {57425, K_INS, 0},  {57426, K_DEL, 0},  {57427, K_CENTER, 0},
};

}  // namespace

// The final bytes that CSI and SS3 sequences share for the cursor block,
// the keypad's centre and F1-F4; -1 for any other.
int cursor_final_key(char final_byte) {
  struct Final {
    char byte;
    int key;
  };
  static constexpr Final FINALS[] = {
      {'A', K_UP},     {'B', K_DOWN}, {'C', K_RIGHT}, {'D', K_LEFT}, {'H', K_HOME}, {'F', K_END},
      {'E', K_CENTER}, {'P', K_F1},   {'Q', K_F2},    {'R', K_F3},   {'S', K_F4},
  };
  for (const Final& f : FINALS)
    if (f.byte == final_byte) return f.key;
  return -1;
}

// rxvt's lower-case arrow finals (with Shift after CSI, Ctrl after SS3).
int rxvt_arrow_key(char final_byte) {
  switch (final_byte) {
    case 'a': return K_UP;
    case 'b': return K_DOWN;
    case 'c': return K_RIGHT;
    case 'd': return K_LEFT;
    default: return -1;
  }
}

}  // namespace key_codes

using namespace key_codes;

// A typed character: its key, or KEY_TEXT with the character beside it when
// code page 437 lacks it.  Control codes are dropped.  A character that
// takes no cell of its own (a combining accent, a joiner) comes too: the
// field decides whether it joins the character before the cursor.
void KeyDecoder::emit_code_point(uint32_t code) {
  if (muted_) return;
  uint16_t key = key_for_code_point(code);
  if (key != 0) {
    emit(key);
    return;
  }
  if (code < 0xA0 || code > 0x10FFFF) return;
  char bytes[4];
  if (utf8_encode(code, bytes) == 0) return;
  keys_.push_back(KEY_TEXT);
  texts_.push_back(code);
}

void KeyDecoder::interpret_csi(const std::string& text, char final_byte, bool alt) {
  if (!text.empty() && std::strchr("<=>?", text[0]) != nullptr) {
    // Answers to queries, never keys.
    if (text[0] == '?' && final_byte == 'u') {
      Parameters reply(text.substr(1));
      kitty_reply_ = static_cast<int>(reply.get(0, 0, 0));
    } else if (text[0] == '?' && final_byte == 'c') {
      device_attributes_seen_ = true;
    }
    return;
  }
  Parameters params(text);
  const int mods = static_cast<int>(params.get(1, 0, 1));
  const int event = static_cast<int>(params.get(1, 1, 1));
  int bits = modifier_bits(mods);
  if (alt) bits |= MOD_ALT;

  if (final_byte == 'u') {
    uint32_t code = static_cast<uint32_t>(params.get(0, 0, 0));
    if (code >= KITTY_LEFT_SHIFT && code <= KITTY_RIGHT_META) {
      modifier_event(code, event);
      return;
    }
    reconcile_modifiers(mods);
    if (event == 3) return;  // release
    text_key(code, static_cast<uint32_t>(params.get(0, 1, 0)), static_cast<uint32_t>(params.get(2, 0, 0)),
             bits + 1, event);
    return;
  }
  if (final_byte == 'R' && reports_expected_ > 0 && params.count() == 2) {
    --reports_expected_;
    report_row_ = static_cast<int>(params.get(0, 0, 1));
    report_column_ = static_cast<int>(params.get(1, 0, 1));
    report_ready_ = true;
    return;
  }
  if (params.count() >= 2) reconcile_modifiers(mods);
  if (event == 3) return;

  int key = cursor_final_key(final_byte);
  if (final_byte == 'G') key = K_CENTER;          // keypad 5 on the Linux console
  if (key < 0) key = rxvt_arrow_key(final_byte);  // rxvt's Shift with the arrows
  switch (final_byte) {
    case 'Z':
      key = K_TAB;
      bits |= MOD_SHIFT;
      break;
    case '~':
    case '^':
    case '$':
    case '@': {
      int number = static_cast<int>(params.get(0, 0, 0));
      if (final_byte == '~' && (text == "200" || text == "201")) {
        // A bracketed paste's start and end marks.  A start mark inside a
        // paste is its text, and must not type what a line break cut off.
        if (number == 201)
          paste_ = Paste::NONE;
        else if (paste_ == Paste::NONE)
          paste_ = Paste::TEXT;
        return;
      }
      if (final_byte == '~' && number == 27) {
        // xterm modifyOtherKeys: CSI 27 ; mods ; code ~
        text_key(static_cast<uint32_t>(params.get(2, 0, 0)), 0, 0, bits + 1, 1);
        return;
      }
      if (final_byte == '^') bits |= MOD_CTRL;
      if (final_byte == '$') bits |= MOD_SHIFT;
      if (final_byte == '@') bits |= MOD_CTRL | MOD_SHIFT;
      key = tilde_key(number);
      if (key < 0) {
        key = tilde_shifted_function_key(number);
        if (key >= 0) bits |= MOD_SHIFT;
      }
      break;
    }
    default: break;  // focus reports and the like
  }
  if (key >= 0) emit(named_key(key, bits));
}

void KeyDecoder::text_key(uint32_t code, uint32_t shifted, uint32_t text, int mods, int event) {
  (void)event;
  int bits = modifier_bits(mods);
  switch (code) {
    case 27: emit(named_key(K_ESC, bits)); return;
    case 13: emit(named_key(K_ENTER, bits)); return;
    case 9: emit(named_key(K_TAB, bits)); return;
    case 8:
    case 127: emit(named_key(K_BACKSPACE, bits)); return;
    default: break;
  }
  if (code >= 0xE000 && code <= 0xF8FF) {
    // Kitty's keys without a character: keypad, F13 up, media, locks.
    if (code >= KITTY_F13 && code < KITTY_F13 + 12) {
      emit(named_key(K_F1 + static_cast<int>(code - KITTY_F13), bits | MOD_SHIFT));
      return;
    }
    if (code >= KITTY_KP_0 && code < KITTY_KP_0 + 10) {
      code = '0' + (code - KITTY_KP_0);
      text = 0;
    } else {
      const KittyKey* hit = nullptr;
      for (const KittyKey& k : KITTY_KEYPAD)
        if (k.code == code) hit = &k;
      if (hit == nullptr) return;
      if (hit->named >= 0) {
        emit(named_key(hit->named, bits));
        return;
      }
      code = static_cast<uint8_t>(hit->character);
      text = 0;
    }
  }
  if (bits & MOD_ALT) {
    if (code < 0x80) emit(alt_for_byte(static_cast<uint8_t>(code)));
    return;
  }
  if (bits & MOD_CTRL) {
    emit(ctrl_for_char(code));
    return;
  }
  uint32_t c = code;
  if (text != 0) {
    c = text;
  } else if (bits & MOD_SHIFT) {
    if (shifted != 0)
      c = shifted;
    else if (c >= 'a' && c <= 'z')
      c -= 'a' - 'A';
  }
  emit_code_point(c);
}

void KeyDecoder::modifier_event(uint32_t code, int event) {
  const bool down = event != 3;
  switch (code - KITTY_LEFT_SHIFT) {
    case 0: left_shift_ = down; break;
    case 1: left_ctrl_ = down; break;
    case 2: left_alt_ = down; break;
    case 6: right_shift_ = down; break;
    case 7: right_ctrl_ = down; break;
    case 8: right_alt_ = down; break;
    default: break;  // super, hyper, meta: no BIOS flag
  }
}

// Every kitty key event carries the modifiers held: a release the terminal
// never reported (focus lost, say) is mended by the next key.
void KeyDecoder::reconcile_modifiers(int mods) {
  if (!kitty_active_) return;
  int bits = modifier_bits(mods);
  if (!(bits & MOD_SHIFT))
    left_shift_ = right_shift_ = false;
  else if (!left_shift_ && !right_shift_)
    left_shift_ = true;
  if (!(bits & MOD_CTRL))
    left_ctrl_ = right_ctrl_ = false;
  else if (!left_ctrl_ && !right_ctrl_)
    left_ctrl_ = true;
  if (!(bits & MOD_ALT))
    left_alt_ = right_alt_ = false;
  else if (!left_alt_ && !right_alt_)
    left_alt_ = true;
}

}  // namespace kivo
