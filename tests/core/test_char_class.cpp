// The blank set and scan_while in both directions with both tables.
#include <gtest/gtest.h>

#include <cstring>

#include "core/char_class.h"

namespace kivo {
namespace {

TEST(CharClass, BlankSetIsNulTabLfCrAndSpace) {
  build_char_class_tables();
  for (int c = 0; c < 256; ++c) {
    bool blank = c == 0 || c == 9 || c == 10 || c == 13 || c == 32;
    EXPECT_EQ(blank_table[c], blank ? 0xFF : 0x00) << c;
    EXPECT_EQ(non_blank_table[c], blank ? 0x00 : 0xFF) << c;
  }
}

TEST(CharClass, ScanWhile) {
  build_char_class_tables();
  struct Case {
    const char* text;
    int start;
    const uint8_t* table;
    int n;
    int backwards;
    int left;
  };
  const char* words = "  \t go on";
  const Case cases[] = {
      {words, 0, non_blank_table, 9, 0, 5},  // skips the three blanks and the tab: stops at 'g'
      {words, 4, blank_table, 5, 0, 3},      // runs over "go" to the next blank
      {words, 7, blank_table, 2, 0, 0},      // "on": all passed over
      {words, 8, blank_table, 4, 1, 2},      // backwards over "on" to the blank before it
      {words, 3, non_blank_table, 4, 1, 0},  // backwards over blanks to the start
      {words, 0, blank_table, 0, 0, 0},      // n = 0
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scan_while(c.text + c.start, c.table, c.n, c.backwards), c.left)
        << "start " << c.start << " n " << c.n << " backwards " << c.backwards;
  }
}

TEST(CharClass, AllBlank) {
  build_char_class_tables();
  EXPECT_TRUE(all_blank("  \t\r\n", 5));
  EXPECT_TRUE(all_blank("", 0));
  EXPECT_FALSE(all_blank("   x", 4));
  EXPECT_TRUE(all_blank("   x", 3));
  const char with_nul[] = {' ', '\0', ' '};
  EXPECT_TRUE(all_blank(with_nul, 3));
}

}  // namespace
}  // namespace kivo
