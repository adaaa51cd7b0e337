// Sizes past eight digits through the whole program, on sparse files: the
// size column in units rounded up as ls -h does, the status line's total of
// whole sizes (in units when its digits would not fit), and sorting by size
// on the whole size, so that 4.7 GB sorts above 405 MB.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdint>

#include "program_fixture.h"

namespace kivo::test {
namespace {

class ProgramSizes : public ProgramFixture {
 protected:
  void SetUp() override {
    dir.sized_file("dvd.iso", 4700000000ull);  // what truncate -s 4700000000 makes
    dir.sized_file("wrap.bin", 405032705);     // 4.7 GB's last 32 bits, and one more
    dir.sized_file("eight.bin", 99999999);
    dir.file("one.txt", "1");
    begin();
  }
};

TEST_F(ProgramSizes, ColumnTotalAndSortUseTheWholeSize) {
  type_line("/ss");
  run();
  EXPECT_EQ(names(), (std::vector<std::string>{"DVD.ISO", "WRAP.BIN", "EIGHT.BIN", "ONE.TXT"}));
  // Size, date and time take the last 24 columns; the size is the first 8.
  auto size_cells = [this](const char* name) { return row_for(find_host(name)).substr(57, 8); };
  EXPECT_EQ(size_cells("dvd.iso"), "    4.4G");
  EXPECT_EQ(size_cells("wrap.bin"), "    387M");
  EXPECT_EQ(size_cells("eight.bin"), "99999999");
  EXPECT_EQ(size_cells("one.txt"), "       1");
  // 5,205,032,705 bytes: ten digits still fit the total's room (over the
  // separator before it, as ten digits always were).
  EXPECT_EQ(level_stack.current_level->total_bytes, 5205032705ull);
  EXPECT_EQ(screen[0].substr(20, 28), " 5205,032,705 bytes in    4 ") << screen[0];
}

TEST_F(ProgramSizes, ATotalPastTenDigitsIsShownInUnits) {
  dir.sized_file("more.iso", 4700000000ull);
  dir.sized_file("again.iso", 4700000000ull);
  type_line("/r");
  run();
  EXPECT_EQ(level_stack.current_level->total_bytes, 14605032705ull);
  // 13.6 GiB rounded up, right-aligned where the digits end.
  EXPECT_EQ(screen[0].substr(21, 27), "\xDD        14G bytes in    6 ") << screen[0];
}

// Sparse files of the largest size a file can have, on a tmpfs (which holds
// them where ext4 stops at 16 TiB): three of them pass 2^64 bytes, and the
// level's total stops at its largest value instead of wrapping to a small one.
class ProgramHugeSizes : public ProgramFixture {
 protected:
  bool mounted = false;

  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    if (mount("kivo-test", dir.path().c_str(), "tmpfs", 0, "size=64k") != 0)
      GTEST_SKIP() << "cannot mount a tmpfs";
    mounted = true;
    for (const char* name : {"a.bin", "b.bin", "c.bin"}) dir.sized_file(name, INT64_MAX);
    dir.file("one.txt", "1");
    begin();
  }
  void TearDown() override {
    if (mounted) umount2(dir.path().c_str(), MNT_DETACH);
  }
};

TEST_F(ProgramHugeSizes, TheTotalStopsAtItsLargestValue) {
  EXPECT_EQ(level_stack.current_level->entry_count, 4u);
  EXPECT_EQ(level_stack.current_level->total_bytes, UINT64_MAX);
}

}  // namespace
}  // namespace kivo::test
