// The blank set and scan_while in both directions with both tables; ASCII
// letters, case and hex digits over every byte, as char (signed here) and as
// uint8_t, with the bytes of other code pages left alone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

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

// Only the 26 letters of each case change, each onto its twin; the bytes at
// the edges ('@', '[', '`', '{') and every byte from 80h up stay.
TEST(CharClass, AsciiCaseChangesOnlyTheAsciiLetters) {
  const std::string upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const std::string lower = "abcdefghijklmnopqrstuvwxyz";
  int letters = 0;
  for (int b = 0; b < 256; ++b) {
    const auto u = static_cast<uint8_t>(b);
    const auto c = static_cast<char>(b);
    const size_t in_upper = upper.find(c);
    const size_t in_lower = lower.find(c);
    const bool letter = b != 0 && (in_upper != std::string::npos || in_lower != std::string::npos);
    EXPECT_EQ(is_ascii_letter(u), letter) << b;
    letters += letter ? 1 : 0;
    const char want_upper = b != 0 && in_lower != std::string::npos ? upper[in_lower] : c;
    const char want_lower = b != 0 && in_upper != std::string::npos ? lower[in_upper] : c;
    EXPECT_EQ(ascii_upper(c), want_upper) << b;
    EXPECT_EQ(ascii_lower(c), want_lower) << b;
    EXPECT_EQ(ascii_upper(u), static_cast<uint8_t>(want_upper)) << b;
    EXPECT_EQ(ascii_lower(u), static_cast<uint8_t>(want_lower)) << b;
  }
  EXPECT_EQ(letters, 52);
}

TEST(CharClass, HexDigitsInEitherCaseAndNothingElse) {
  const std::string digits = "0123456789abcdef";
  for (int b = 0; b < 256; ++b) {
    const auto u = static_cast<uint8_t>(b);
    size_t at = b == 0 ? std::string::npos : digits.find(static_cast<char>(b));
    if (at == std::string::npos && b >= 'A' && b <= 'F') at = static_cast<size_t>(b) - 'A' + 10;
    EXPECT_EQ(hex_digit_value(u), at == std::string::npos ? -1 : static_cast<int>(at)) << b;
  }
}

}  // namespace
}  // namespace kivo
