// The walk of applying changes, beside the whole-program cases: a command
// line that re-reads its own level ends the walk (the entries it would go
// on with were released), the guard is open again after every walk, a
// pending description makes every group's description file be written and
// ends the clipboard, and a walk with only command lines writes none; after
// commands the corner tells of the description files being written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "commands/command_fixture.h"
#include "edit/apply_changes.h"
#include "core/edit_state.h"
#include "console/console.h"

namespace kivo::test {
namespace {

namespace fs = std::filesystem;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ApplyWalk : public CommandFixture {
 protected:
  void SetUp() override {
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) dir.file(name, "x");
    dir.file("sub/d.txt", "x");
    profile.options.hold = false;
    start();
    ASSERT_EQ(names(), (std::vector<std::string>{"A.TXT", "B.TXT", "C.TXT", "SUB"}));
  }
};

TEST_F(ApplyWalk, AReReadOfTheLevelEndsTheWalk) {
  set_line(nth(1), "/r");
  set_line(nth(2), "touch ran");
  apply_changes(nullptr, 0);
  EXPECT_FALSE(fs::exists(dir.host("ran")));
  EXPECT_EQ(names(), (std::vector<std::string>{"A.TXT", "B.TXT", "C.TXT", "SUB"}));
  // No line of the new list was written on behalf of a released entry.
  EXPECT_EQ(level_stack.current_level->first_command_record, 0u);
  EXPECT_EQ(apply_walk.depth, 0);
}

TEST_F(ApplyWalk, TheGuardOpensAgainAfterEveryWalk) {
  set_line(nth(1), "/x");
  set_line(nth(2), "touch one");
  apply_changes(nullptr, 0);
  EXPECT_TRUE(fs::exists(dir.host("one")));
  EXPECT_EQ(apply_walk.depth, 0);
  EXPECT_EQ(line_of(nth(1)), "<none>");  // x succeeded: its line goes
  set_line(nth(3), "touch two");
  apply_changes(nullptr, 0);
  EXPECT_TRUE(fs::exists(dir.host("two")));
}

TEST_F(ApplyWalk, APendingDescriptionWritesTheDescriptionFiles) {
  ASSERT_EQ(build_file_list("C:\\SUB\\*.*", LIST_ADD), 0);
  set_line(nth(1), "true");
  apply_changes(nullptr, 0);
  EXPECT_FALSE(fs::exists(dir.host("DESCRIPT.ION")) || fs::exists(dir.host("descript.ion")));

  FileEntry& b = entry_at(nth(2));
  std::memset(b.description, 0, sizeof b.description);
  std::memcpy(b.description, "second file", 11);
  b.description_changed = 1;
  editing.clipboard_entry = nth(3);
  apply_changes(nullptr, 0);
  // The line is there under the file's host name, and nothing else is.
  EXPECT_EQ(read_file(dir.host("descript.ion")), "b.txt second file\n");
  EXPECT_FALSE(fs::exists(dir.host("DESCRIPT.ION")));
  EXPECT_EQ(editing.clipboard_entry, 0u);
  EXPECT_EQ(b.description_changed, 0);
}

// The corner of the commands' screen: when commands ran and file changes
// were pending too, "Working ..." announces the description files and
// " More ..." follows them; with only one of the two the corner stays as it
// was.
TEST_F(ApplyWalk, TheCornerTellsOfDescriptionFilesAfterCommands) {
  struct Case {
    const char* name;
    bool command;
    bool rename;
    bool more;
  };
  const Case cases[] = {
      {"command and rename", true, true, true},
      {"rename only", false, true, false},
      {"command only", true, false, false},
  };
  int renamed = 0;
  for (const Case& c : cases) {
    scr_goto(0, 24);
    scr_text(std::string(80, ' ').c_str());
    display.repaint_all = 0;
    if (c.command) set_line(nth(1), "true");
    if (c.rename) {
      FileEntry& e = entry_at(nth(2));
      std::memset(e.name, 0, sizeof e.name);
      e.name[0] = static_cast<char>('P' + renamed++);
      e.name_changed = 1;
    }
    apply_changes(nullptr, 0);
    const std::string corner = row_text(24).substr(68);
    EXPECT_EQ(corner, c.more ? " More ...   " : std::string(12, ' ')) << c.name;
    EXPECT_EQ(entry_at(nth(2)).name_changed, 0) << c.name;
  }
  EXPECT_TRUE(fs::exists(dir.host("q.txt")));
}

}  // namespace
}  // namespace kivo::test
