// The number formatters of the screen: decimal counts right-aligned in a
// fixed width, packed BCD bytes unpacked into digits, and sizes that pass
// their field shown in units.
#include <cstdio>
#include <cstring>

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

namespace {

// n / d rounded up, without overflow for any 64-bit n.
uint64_t divide_up(unsigned __int128 n, unsigned __int128 d) { return static_cast<uint64_t>((n + d - 1) / d); }

// Right-aligns text in width characters of out.
void right_align(char* out, const char* text, int width) {
  int n = static_cast<int>(std::strlen(text));
  if (n > width) n = width;
  std::memset(out, ' ', static_cast<size_t>(width - n));
  std::memcpy(out + width - n, text, static_cast<size_t>(n));
}

}  // namespace

void format_size(char* out, uint64_t bytes, int width) {
  char text[24];
  std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(bytes));
  if (static_cast<int>(std::strlen(text)) <= width) {
    right_align(out, text, width);
    return;
  }
  // As ls -h: the smallest binary unit that leaves less than 1024 after
  // rounding up; one decimal while the figure is below 10.
  static const char UNITS[] = "KMGTPE";
  unsigned __int128 unit = 1;
  for (const char* u = UNITS; *u != '\0'; ++u) {
    unit *= 1024;
    if (bytes < 10 * unit) {
      uint64_t tenths = divide_up(static_cast<unsigned __int128>(bytes) * 10, unit);
      if (tenths < 100) {
        std::snprintf(text, sizeof text, "%llu.%llu%c", static_cast<unsigned long long>(tenths / 10),
                      static_cast<unsigned long long>(tenths % 10), *u);
      } else {
        std::snprintf(text, sizeof text, "10%c", *u);
      }
      break;
    }
    uint64_t whole = divide_up(bytes, unit);
    if (whole < 1024 || u[1] == '\0') {
      std::snprintf(text, sizeof text, "%llu%c", static_cast<unsigned long long>(whole), *u);
      break;
    }
  }
  right_align(out, text, width);
}

}  // namespace kivo
