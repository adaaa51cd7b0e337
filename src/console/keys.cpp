// Scan codes of the US PC keyboard, so that typed characters arrive with the
// same key codes the BIOS would give.
#include "console/keys.h"

#include <cstring>

#include "core/char_class.h"

namespace kivo {

namespace {

struct ScanRow {
  const char* plain;
  const char* shifted;
  uint8_t first_scan;
};

// Each row of keys gives consecutive scan codes from first_scan.
constexpr ScanRow SCAN_ROWS[] = {
    {"1234567890-=", "!@#$%^&*()_+", 0x02},
    {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
    {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B},
};

uint8_t scan_for_char(uint8_t c) {
  if (c == ' ') return 0x39;
  for (const ScanRow& row : SCAN_ROWS) {
    const char* hit = std::strchr(row.plain, c);
    if (c != 0 && hit != nullptr) return static_cast<uint8_t>(row.first_scan + (hit - row.plain));
    hit = std::strchr(row.shifted, c);
    if (c != 0 && hit != nullptr) return static_cast<uint8_t>(row.first_scan + (hit - row.shifted));
  }
  return 0;
}

}  // namespace

uint16_t key_for_char(uint8_t c) {
  switch (c) {
    case 0x1B: return 0x011B;
    case 0x08: return 0x0E08;
    case 0x7F: return 0x0E7F;  // Ctrl-Backspace
    case 0x09: return 0x0F09;
    case 0x0D: return 0x1C0D;
    case 0x0A: return 0x1C0A;
    default: break;
  }
  if (c >= 1 && c <= 26) {  // Ctrl with a letter
    return static_cast<uint16_t>(scan_for_char(static_cast<uint8_t>('a' + c - 1)) << 8 | c);
  }
  if (c >= 0x80) return c;  // typed through the code page: no key of its own
  uint8_t scan = scan_for_char(c);
  if (scan == 0) return 0;
  return static_cast<uint16_t>(scan << 8 | c);
}

uint16_t alt_key_for_char(uint8_t c) {
  c = ascii_lower(c);
  if (c >= 'a' && c <= 'z') return static_cast<uint16_t>(scan_for_char(c) << 8);
  if (c >= '1' && c <= '9') return static_cast<uint16_t>((0x78 + (c - '1')) << 8);
  if (c == '0') return 0x8100;
  if (c == '-') return 0x8200;
  if (c == '=') return 0x8300;
  return 0;
}

}  // namespace kivo
