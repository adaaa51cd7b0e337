// The screen's number formatters: right-aligned counts that drop the digits
// that do not fit, and packed BCD unpacked with leading zeros replaced.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "screen/list_screen.h"

namespace kivo {
namespace {

TEST(FormatCount, RightAlignedWithFill) {
  struct Case {
    int value;
    int width;
    char fill;
    const char* text;
  } cases[] = {
      {0, 4, ' ', "    "},  // zero gives only fill
      {7, 4, ' ', "   7"},    {2, 3, '0', "002"},      {258 & 0xFF, 3, '0', "002"},
      {1234, 4, ' ', "1234"}, {12345, 4, ' ', "2345"},  // higher digits dropped
      {9, 2, '0', "09"},      {12, 2, '0', "12"},      {100, 1, '*', "0"},
  };
  for (const Case& c : cases) {
    char out[16];
    std::memset(out, 'x', sizeof out);
    char* result = format_count(out, c.value, c.width, c.fill);
    EXPECT_EQ(result, out);
    EXPECT_EQ(std::string(out), c.text) << c.value << " in " << c.width;
  }
}

TEST(FormatBcd, DigitsHighNibbleFirst) {
  struct Case {
    std::vector<uint8_t> bytes;
    char fill;
    const char* text;
  } cases[] = {
      {{0x00, 0x00, 0x12, 0x34}, ' ', "    1234"},
      {{0x00, 0x00, 0x00, 0x00}, ' ', "       0"},  // the last digit stays
      {{0x99, 0x99, 0x99, 0x99}, ' ', "99999999"},
      {{0x05}, '0', "05"},
      {{0x05}, ' ', " 5"},
      {{0x00}, '0', "00"},
      {{0x10, 0x01}, ' ', "1001"},  // inner zeros stay
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.bytes.size());
    char out[9];
    std::memset(out, 'x', sizeof out);
    format_bcd(out, c.bytes.data(), n, c.fill);
    EXPECT_EQ(std::string(out, 2 * n), c.text);
    EXPECT_EQ(out[2 * n], 'x') << "no terminator is written";
  }
}

}  // namespace
}  // namespace kivo
