// The character classes: the two tables and scan_while (the blank set is NUL,
// TAB, LF, CR and space; blank_table is FFh for those, non_blank_table the
// reverse), and ASCII letters, case and hexadecimal digits.
#pragma once

#include <cstdint>

#include "core/arena.h"

namespace kivo {

extern uint8_t blank_table[256];
extern uint8_t non_blank_table[256];

void build_char_class_tables();

inline bool is_blank(uint8_t c) { return blank_table[c] != 0; }

// ASCII letters, digits and case, whatever the locale: every other byte (a
// code page 437 letter, a byte of UTF-8) is no letter and keeps its case,
// which the C library's classes do not promise once a locale is set.
constexpr bool is_ascii_letter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr uint8_t ascii_upper(uint8_t c) { return static_cast<uint8_t>(ascii_upper(static_cast<char>(c))); }
constexpr uint8_t ascii_lower(uint8_t c) { return static_cast<uint8_t>(ascii_lower(static_cast<char>(c))); }
// The value of a hexadecimal digit (either case), -1 for any other byte.
constexpr int hex_digit_value(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Steps over at most n characters (backwards when backwards is nonzero) while
// table[character] is 0 and returns how many of the n are left: 0 when all
// were passed over.  Going forwards the stop is at text + (n - result); going
// backwards the stop is at text - (n - result).
int scan_while(const char* text, const uint8_t* table, int n, int backwards);
int scan_while_far(Handle h, uint32_t offset, const uint8_t* table, int n, int backwards);

// True when the n characters at text are all in the blank set.
bool all_blank(const char* text, int n);

}  // namespace kivo
