// Internal to the key decoder: the named keys, the modifier bits and the
// parameters of a CSI sequence, which the byte-level reader
// (terminal_keys.cpp) and the mapping to key codes (terminal_key_codes.cpp)
// both use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kivo::key_codes {

enum NamedKey {
  K_HOME,
  K_UP,
  K_PGUP,
  K_LEFT,
  K_RIGHT,
  K_END,
  K_DOWN,
  K_PGDN,
  K_INS,
  K_DEL,
  K_CENTER,
  K_F1,
  K_F2,
  K_F3,
  K_F4,
  K_F5,
  K_F6,
  K_F7,
  K_F8,
  K_F9,
  K_F10,
  K_F11,
  K_F12,
  K_TAB,
  K_ENTER,
  K_BACKSPACE,
  K_ESC,
  K_COUNT
};

// Modifier bits of the xterm parameter (parameter = 1 + bits).  Kitty adds
// Caps Lock (64) and Num Lock (128), which change no key code here.
constexpr int MOD_SHIFT = 1;
constexpr int MOD_ALT = 2;
constexpr int MOD_CTRL = 4;

// The modifier bits of an xterm parameter.
int modifier_bits(int parameter);
// The BIOS code of a named key with the modifier bits.
uint16_t named_key(int key, int bits);
// A byte typed alone.
uint16_t key_for_byte(uint8_t b);
// A byte typed with Alt (ESC prefix).
uint16_t alt_for_byte(uint8_t c);
// The final bytes that CSI and SS3 sequences share for the cursor block,
// the keypad's centre and F1-F4; -1 for any other.
int cursor_final_key(char final_byte);
// rxvt's lower-case arrow finals (with Shift after CSI, Ctrl after SS3).
int rxvt_arrow_key(char final_byte);

// The parameters of a CSI sequence: fields split at ';', sub-fields at ':'.
class Parameters {
 public:
  explicit Parameters(const std::string& text) {
    fields_.emplace_back();
    fields_.back().push_back(-1);
    for (char c : text) {
      if (c == ';') {
        fields_.emplace_back();
        fields_.back().push_back(-1);
      } else if (c == ':') {
        fields_.back().push_back(-1);
      } else if (c >= '0' && c <= '9') {
        long& v = fields_.back().back();
        if (v < 0) v = 0;
        if (v < 10000000) v = v * 10 + (c - '0');
      }
    }
  }
  size_t count() const { return fields_.size(); }
  long get(size_t field, size_t sub, long missing) const {
    if (field >= fields_.size() || sub >= fields_[field].size() || fields_[field][sub] < 0) return missing;
    return fields_[field][sub];
  }

 private:
  std::vector<std::vector<long>> fields_;
};

}  // namespace kivo::key_codes
