// The screen's number formatters: right-aligned counts that drop the digits
// that do not fit, and packed BCD unpacked with leading zeros replaced.
#include <gtest/gtest.h>

#include <cstdio>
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

std::string sized(uint64_t bytes, int width = 8) {
  char out[16];
  std::memset(out, 'x', sizeof out);
  format_size(out, bytes, width);
  EXPECT_EQ(out[width], 'x') << "no terminator is written";
  return std::string(out, static_cast<size_t>(width));
}

TEST(FormatSize, DigitsWhileTheyFitThenUnitsRoundedUp) {
  struct Case {
    uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "       0"},
      {99999999, "99999999"},                  // the largest that shows in digits
      {100000000, "     96M"},                 // 95.37 MiB rounded up
      {4700000000, "    4.4G"},                // 4.377 GiB
      {1073741823, "    1.0G"},                // one byte short of a GiB
      {1073741825, "    1.1G"},                // one byte over: rounded up
      {10737418239, "     10G"},               // 9.99... rounds up to 10: no decimal
      {128849018880, "    120G"},              //
      {1319413953331, "    1.2T"},             //
      {1048575999, "   1000M"},                // below 1024 after rounding: stays in M
      {1073741824ull * 1023 + 1, "    1.0T"},  // 1023.000001 G rounds to 1024: next unit
      {~uint64_t{0}, "     16E"},
  };
  for (const Case& c : cases) EXPECT_EQ(sized(c.bytes), c.text) << c.bytes;
  EXPECT_EQ(sized(12345, 4), " 13K");  // a narrow field takes units sooner
  EXPECT_EQ(sized(1234, 4), "1234");
}

// GNU numfmt rounds as ls -h does; where it is installed it judges a spread
// of sizes across every unit.
TEST(FormatSize, AgreesWithNumfmt) {
  FILE* probe = popen("numfmt --to=iec --round=up 1 2>/dev/null", "r");
  char line[64] = {};
  bool present = probe != nullptr && std::fgets(line, sizeof line, probe) != nullptr;
  if (probe != nullptr) pclose(probe);
  if (!present) GTEST_SKIP() << "numfmt is not installed";
  std::vector<uint64_t> sizes;
  for (uint64_t v = 100000000; v < (uint64_t{1} << 62); v = v * 3 + 7) {
    sizes.push_back(v);
    sizes.push_back(v + 1023);
  }
  for (int shift = 27; shift < 63; ++shift) {
    sizes.push_back((uint64_t{1} << shift) - 1);
    sizes.push_back((uint64_t{1} << shift) + 1);
  }
  std::string command = "numfmt --to=iec --round=up";
  for (uint64_t v : sizes) command += " " + std::to_string(v);
  FILE* out = popen(command.c_str(), "r");
  ASSERT_NE(out, nullptr);
  size_t i = 0;
  while (std::fgets(line, sizeof line, out) != nullptr && i < sizes.size()) {
    std::string expected(line);
    while (!expected.empty() && expected.back() == '\n') expected.pop_back();
    std::string got = sized(sizes[i]);
    EXPECT_EQ(got.substr(got.find_first_not_of(' ')), expected) << sizes[i];
    ++i;
  }
  pclose(out);
  EXPECT_EQ(i, sizes.size());
}

}  // namespace
}  // namespace kivo
