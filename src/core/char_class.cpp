/*
 * Classifies bytes through two complementary 256-entry tables, filled by a static constructor, and
 * scans text with them. A scan stops on a nonzero table entry, so finding a blank takes
 * blank_table and finding a non-blank takes non_blank_table.
 */
#include "core/char_class.h"

#include <cstring>

namespace kivo {

uint8_t blank_table[256];
uint8_t non_blank_table[256];

void build_char_class_tables() {
  std::memset(blank_table, 0, sizeof blank_table);
  constexpr uint8_t BLANKS[] = {0x00, 0x09, 0x0A, 0x0D, 0x20};
  for (uint8_t c : BLANKS) blank_table[c] = 0xFF;
  for (int c = 0; c < 256; ++c) non_blank_table[c] = blank_table[c] ^ 0xFF;
}

namespace {
// Built before main so that the tables are valid even before start-up runs.
struct BuildAtStart {
  BuildAtStart() { build_char_class_tables(); }
} build_at_start;
}  // namespace

// With "ab cd", n 5 and blank_table, a and b pass and the space stops it with 3 left, at index 5 -
// 3 = 2.
int scan_while(const char* text, const uint8_t* table, int n, int backwards) {
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  int left = n;
  while (left > 0 && table[*p] == 0) {
    p += backwards ? -1 : 1;
    --left;
  }
  return left;
}

int scan_while_far(Handle h, uint32_t offset, const uint8_t* table, int n, int backwards) {
  return scan_while(reinterpret_cast<const char*>(far_pointer(h, offset)), table, n, backwards);
}

bool all_blank(const char* text, int n) { return scan_while(text, non_blank_table, n, 0) == 0; }

}  // namespace kivo
