// The sort rows through the whole program on real files: by date with the
// 1999/2001 pair, by size with directories first, the key kept for the next
// re-read, and -33 on the cursor's line when the arena has no room for the
// table.
#include <gtest/gtest.h>

#include "program_fixture.h"

namespace kivo::test {
namespace {

class ProgramSort : public ProgramFixture {
 protected:
  void SetUp() override {
    dir.file("y1999.txt", "12345");
    dir.set_mtime("y1999.txt", 1999, 12, 31, 23, 0);
    dir.file("y2001.txt", "1");
    dir.set_mtime("y2001.txt", 2001, 1, 1, 10, 0);
    dir.file("y1985.txt", "123");
    dir.set_mtime("y1985.txt", 1985, 5, 5, 5, 5);
    dir.file("same.txt", "123");
    dir.set_mtime("same.txt", 1985, 5, 5, 5, 5);
    dir.dir("folder");
    dir.set_mtime("folder", 1990, 1, 1, 0, 0);
    begin();
  }
};

TEST_F(ProgramSort, ByDateNewestFirstAndBySizeDirectoriesFirst) {
  backend.push_key(KEY_DOWN);
  type_line("/sd");
  run();
  EXPECT_EQ(names(), (std::vector<std::string>{"Y2001.TXT", "Y1999.TXT", "FOLDER", "SAME.TXT", "Y1985.TXT"}));
  EXPECT_EQ(cursor_entry, current_level->first_entry);
  EXPECT_EQ(current_level->sort_key, 'd');
  EXPECT_TRUE(contains(screen[current_level->group_count + 3], "Y2001"));

  type_line("/SS");
  run();
  EXPECT_EQ(names(), (std::vector<std::string>{"FOLDER", "Y1999.TXT", "SAME.TXT", "Y1985.TXT", "Y2001.TXT"}));
  // The line that sorted is gone, not left with a done mark.
  EXPECT_EQ(current_level->first_command_record, 0u);

  // Later reads keep the key.
  dir.file("big.txt", "1234567890");
  type_line("/r");
  run();
  EXPECT_EQ(names(),
            (std::vector<std::string>{"FOLDER", "BIG.TXT", "Y1999.TXT", "SAME.TXT", "Y1985.TXT", "Y2001.TXT"}));
}

TEST_F(ProgramSort, NoRoomForTheTableLeavesTheOrderAndSaysSo) {
  std::vector<std::string> before = names();
  set_line(nth(2), "/sn");  // made while there is room for it
  mem_fnext = arena_last;   // one paragraph: room for three handles, not five
  backend.push_key(KEY_DOWN);
  backend.push_key(KEY_ENTER);
  run();
  EXPECT_EQ(names(), before);
  EXPECT_EQ(entry_at(nth(2)).message, -33);
  EXPECT_TRUE(contains(row_for(nth(2)), "Insufficient memory to build sort table")) << row_for(nth(2));
}

}  // namespace
}  // namespace kivo::test
