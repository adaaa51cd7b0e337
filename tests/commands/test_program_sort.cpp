// The sort rows through the whole program on real files: by date with the
// 1999/2001 pair, by size with directories first, the key kept for the next
// re-read, and -33 on the cursor's line when the arena has no room for the
// table.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/message_codes.h"
#include "program_fixture.h"

namespace kivo::test {
namespace {

namespace fs = std::filesystem;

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
  EXPECT_EQ(view.cursor_entry, level_stack.current_level->first_entry);
  EXPECT_EQ(level_stack.current_level->sort_key, 'd');
  EXPECT_TRUE(contains(screen[level_stack.current_level->group_count + 3], "Y2001"));

  type_line("/SS");
  run();
  EXPECT_EQ(names(), (std::vector<std::string>{"FOLDER", "Y1999.TXT", "SAME.TXT", "Y1985.TXT", "Y2001.TXT"}));
  // The line that sorted is gone, not left with a done mark.
  EXPECT_EQ(level_stack.current_level->first_command_record, 0u);

  // Later reads keep the key.
  dir.file("big.txt", "1234567890");
  type_line("/r");
  run();
  EXPECT_EQ(names(),
            (std::vector<std::string>{"FOLDER", "BIG.TXT", "Y1999.TXT", "SAME.TXT", "Y1985.TXT", "Y2001.TXT"}));
}

TEST_F(ProgramSort, NoRoomForTheTableLeavesTheOrderAndSaysSo) {
  std::vector<std::string> before = names();
  set_line(nth(2), "/sd");             // made while there is room for it
  arena.mem_fnext = arena.arena_last;  // one paragraph: room for three handles, not five
  backend.push_key(KEY_DOWN);
  backend.push_key(KEY_ENTER);
  run();
  EXPECT_EQ(names(), before);
  EXPECT_EQ(entry_at(nth(2)).message, ERR_SORT_MEMORY);
  EXPECT_TRUE(contains(row_for(nth(2)), "Insufficient memory to build sort table")) << row_for(nth(2));
}

// The arena filled by carving until only a few paragraphs are free: the
// five handles and their 0 need 24 bytes, more than one paragraph holds.
// The line is run where the cursor is, so no key needs a new command line.
TEST_F(ProgramSort, ANearlyFullArenaRefusesTheTableOnlyWhenItDoesNotFit) {
  struct Case {
    uint32_t free;
    bool sorted;
  };
  for (const Case& c : {Case{1, false}, Case{2, true}}) {
    SCOPED_TRACE(c.free);
    begin();
    const std::vector<std::string> before = names();
    set_line(nth(1), "/sd");
    ASSERT_NE(carve(free_paragraphs() - c.free), 0u);
    ASSERT_EQ(free_paragraphs(), c.free);
    backend.push_key(KEY_ENTER);
    run();
    EXPECT_EQ(level_stack.current_level->sort_key, 'd');  // kept for the next read either way
    EXPECT_EQ(free_paragraphs(), c.free);                 // the table is never carved
    if (c.sorted) {
      EXPECT_EQ(names(), (std::vector<std::string>{"Y2001.TXT", "Y1999.TXT", "FOLDER", "SAME.TXT", "Y1985.TXT"}));
      EXPECT_EQ(entry_at(view.cursor_entry).message, 0);
    } else {
      EXPECT_EQ(names(), before);
      EXPECT_EQ(entry_at(nth(1)).message, ERR_SORT_MEMORY);
      EXPECT_TRUE(contains(row_for(nth(1)), "Insufficient memory to build sort table")) << row_for(nth(1));
    }
  }
}

// Every sort row typed on a line, over real files: two directories, a dot
// file (hidden), a read-only file, a file without extension, and pairs with
// equal sizes, equal dates and equal descriptions, which their names then
// order.  A second group is ordered after the first by sg.
class ProgramSortKeys : public ProgramFixture {
 protected:
  // The start of a list row: drive, name (8 columns and a blank), extension.
  static std::string shown(const std::string& dos_name) {
    size_t dot = dos_name.find('.');
    std::string name = dos_name.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : dos_name.substr(dot + 1);
    return "C1 " + name + std::string(9 - name.size(), ' ') + ext + std::string(3 - ext.size(), ' ');
  }

  void SetUp() override {
    dir.dir("bin");
    dir.set_mtime("bin", 1990, 1, 1, 0, 0);
    dir.file("docs/aaa.txt", "1");
    dir.file("docs/zzz.txt", "1");
    dir.set_mtime("docs", 2024, 6, 1, 12, 0);
    dir.file("b.txt", "12345");
    dir.set_mtime("b.txt", 1999, 12, 31, 23, 59);
    dir.file("a.doc", "54321");
    dir.set_mtime("a.doc", 2001, 1, 1, 10, 0);
    dir.file("d", "");
    dir.set_mtime("d", 2001, 1, 1, 10, 0);
    dir.file("c.txt", std::string(300, 'c'));
    dir.set_mtime("c.txt", 1995, 5, 5, 5, 5);
    fs::permissions(dir.host("c.txt"), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    dir.file(".hidden", "h");
    dir.set_mtime(".hidden", 1980, 6, 1, 0, 0);
    dir.file("DESCRIPT.ION", "A.DOC apple\nB.TXT zebra\nC.TXT apple\n");
    begin();
  }
};

TEST_F(ProgramSortKeys, EachSortRowGivesItsOrder) {
  // Reading order is the host names' byte order: the dot file first.
  ASSERT_EQ(names(), (std::vector<std::string>{"HIDDEN", "A.DOC", "B.TXT", "BIN", "C.TXT", "D", "DOCS"}));
  struct Case {
    const char* typed;
    std::vector<std::string> order;
  };
  const Case cases[] = {
      // Newest first: 2024, the 2001 pair (by name), 1999, 1995, 1990, 1980.
      {"/sd", {"DOCS", "A.DOC", "D", "B.TXT", "C.TXT", "BIN", "HIDDEN"}},
      // Directories first, then the largest; the two files of 5 bytes by name.
      {"/ss", {"BIN", "DOCS", "C.TXT", "A.DOC", "B.TXT", "HIDDEN", "D"}},
      // No extension first.
      {"/se", {"BIN", "D", "DOCS", "HIDDEN", "A.DOC", "B.TXT", "C.TXT"}},
      // Directory (10h), archive (20h), read-only archive (21h), hidden archive (22h).
      {"/sa", {"BIN", "DOCS", "A.DOC", "B.TXT", "D", "C.TXT", "HIDDEN"}},
      // No description first, then "apple" twice by name, then "zebra".
      {"/sx", {"BIN", "D", "DOCS", "HIDDEN", "A.DOC", "C.TXT", "B.TXT"}},
      {"/sn", {"A.DOC", "B.TXT", "BIN", "C.TXT", "D", "DOCS", "HIDDEN"}},
      {"/sg", {"A.DOC", "B.TXT", "BIN", "C.TXT", "D", "DOCS", "HIDDEN"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    backend.push_key(KEY_CTRL_PGDN);
    type_line(c.typed);
    run();
    EXPECT_EQ(names(), c.order);
    EXPECT_EQ(level_stack.current_level->sort_key, static_cast<uint8_t>(c.typed[2]));
    // The cursor and the window start at the new first entry.
    EXPECT_EQ(view.cursor_entry, level_stack.current_level->first_entry);
    EXPECT_EQ(view.top_entry, level_stack.current_level->first_entry);
    EXPECT_EQ(row_for(level_stack.current_level->first_entry).substr(0, 15), shown(c.order.front()));
    EXPECT_EQ(level_stack.current_level->first_command_record, 0u);
  }
}

TEST_F(ProgramSortKeys, GroupOrderPutsAnAddedGroupAfterTheFirst) {
  type_line("/a C:\\DOCS\\*.TXT");
  run();
  ASSERT_EQ(level_stack.current_level->group_count, 2);
  type_line("/sn");
  run();
  EXPECT_EQ(names(), (std::vector<std::string>{"A.DOC", "AAA.TXT", "B.TXT", "BIN", "C.TXT", "D", "DOCS", "HIDDEN",
                                               "ZZZ.TXT"}));
  type_line("/sg");
  run();
  EXPECT_EQ(names(), (std::vector<std::string>{"A.DOC", "B.TXT", "BIN", "C.TXT", "D", "DOCS", "HIDDEN", "AAA.TXT",
                                               "ZZZ.TXT"}));
  // The key stays with the level: a re-read of both groups comes back in it.
  dir.file("docs/mmm.txt", "1");
  dir.file("aa.txt", "1");
  type_line("/r");
  run();
  EXPECT_EQ(names(), (std::vector<std::string>{"A.DOC", "AA.TXT", "B.TXT", "BIN", "C.TXT", "D", "DOCS", "HIDDEN",
                                               "AAA.TXT", "MMM.TXT", "ZZZ.TXT"}));
}

}  // namespace
}  // namespace kivo::test
