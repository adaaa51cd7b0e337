// The two number formatters of the screen: decimal counts right-aligned in a
// fixed width, and packed BCD bytes unpacked into digits.
#include "screen/list_screen.h"

namespace kivo {

char* format_count(char* out, int value, int width, char fill) {
  for (int i = 0; i < width; ++i) out[i] = fill;
  out[width] = '\0';
  // Digits from the right; what does not fit is dropped, as is the sign of a
  // value no caller passes.
  unsigned remaining = value > 0 ? static_cast<unsigned>(value) : 0;
  for (int i = width - 1; i >= 0 && remaining != 0; --i) {
    out[i] = static_cast<char>('0' + remaining % 10);
    remaining /= 10;
  }
  return out;
}

void format_bcd(char* out, const uint8_t* bytes, int n, char fill) {
  char* digit = out;
  for (int i = 0; i < n; ++i) {
    *digit++ = static_cast<char>('0' + (bytes[i] >> 4));
    *digit++ = static_cast<char>('0' + (bytes[i] & 0x0F));
  }
  if (fill == '0') return;
  for (int i = 0; i < 2 * n - 1 && out[i] == '0'; ++i) out[i] = fill;
}

}  // namespace kivo
