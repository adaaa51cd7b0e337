// Applying changes through the whole program on a real directory: Enter
// with nothing pending changes nothing; only command lines run them and
// write no description file; a refused rename keeps its new name and code
// and the corrected name succeeds from the same old name, and its message
// outlasts the line's other failures; the alias-keeping
// rename; an all-blank name refused; a time change on a 2001 file; 31
// February refused; a read-only file's date; x run by a command line does
// nothing more; a command that opens another level stops the walk.  The
// files on disk are checked after each.  Commands go to a fake shell
// (COMSPEC) that records what it ran.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/state.h"
#include "console/console.h"
#include "console/headless_backend.h"
#include "console/keys.h"
#include "support/fixture.h"

namespace kivo::test {
namespace {

namespace fs = std::filesystem;

// Name to size, mode, modification time and stored attributes.
using DiskView = std::map<std::string, std::string>;

DiskView disk_view(const std::string& root) {
  DiskView view;
  for (const fs::directory_entry& e : fs::directory_iterator(root)) {
    struct stat st {};
    lstat(e.path().c_str(), &st);
    char value[64] = {};
    ssize_t n = getxattr(e.path().c_str(), "user.DOSATTRIB", value, sizeof value - 1);
    view[e.path().filename().string()] = std::to_string(st.st_size) + " " + std::to_string(st.st_mode) + " " +
                                         std::to_string(st.st_mtim.tv_sec) + " " +
                                         (n > 0 ? std::string(value) : std::string("-"));
  }
  return view;
}

class ApplyProgram : public ::testing::Test {
 protected:
  FixtureDir dir;
  FixtureDir tools;
  HeadlessBackend backend{80, 25};
  std::vector<std::string> rows;
  std::vector<std::vector<uint8_t>> attrs;
  DiskView before;

  void SetUp() override {
    // By name: ALPHA, BETA, DELTA, GAMMA.
    for (const char* name : {"alpha.txt", "beta.txt", "gamma.txt", "delta.txt"}) {
      dir.file(name, "content");
      dir.set_mtime(name, 1991, 1, 5, 9, 5);
    }
    tools.file("shell.sh", "#!/bin/sh\nprintf '%s\\n' \"$2\" >> '" + tools.host("shell.log") + "'\n");
    chmod(tools.host("shell.sh").c_str(), 0755);
    // Every field editable; no hold, so that the list comes back at once.
    tools.file("test.pro",
               "alter name allow\nalter ext allow\nalter attribute allow\nalter date allow\nalter time allow\n"
               "option nohold\n");
  }

  void run() {
    ScopedEnv drives("KIVO_DRIVES", "C=" + dir.path());
    ScopedEnv shell("COMSPEC", tools.host("shell.sh"));
    ScopedEnv config("XDG_CONFIG_HOME", tools.host("config"));
    ScopedCwd cwd(dir.path());
    backend.on_idle = [this] {
      rows.clear();
      attrs.clear();
      for (int r = 0; r < console.rows; ++r) {
        rows.push_back(row_text(r));
        std::vector<uint8_t> a;
        for (int c = 0; c < console.columns; ++c) a.push_back(cell_attr(c, r));
        attrs.push_back(a);
      }
      session.quit_requested = true;
    };
    before = disk_view(dir.path());
    EXPECT_EQ(run_headless(backend, {"-q", "-p" + tools.host("test.pro")}), 0);
    ASSERT_FALSE(rows.empty());
  }

  std::vector<std::string> shell_runs() const {
    std::ifstream in(tools.host("shell.log"));
    std::vector<std::string> runs;
    for (std::string line; std::getline(in, line);) runs.push_back(line);
    return runs;
  }

  static int entry_row(int index) { return 4 + index; }
  bool no_description_file() const {
    return !fs::exists(dir.host("descript.ion")) && !fs::exists(dir.host("DESCRIPT.ION"));
  }
  // From the command field: Shift-Tab to the extension, again to the name.
  void to_name() {
    backend.push_key(KEY_SHIFT_TAB);
    backend.push_key(KEY_SHIFT_TAB);
  }
  std::string row(int index) const { return rows[entry_row(index)]; }
};

TEST_F(ApplyProgram, NothingPendingChangesNothing) {
  backend.push_key(KEY_ENTER);
  run();
  EXPECT_EQ(disk_view(dir.path()), before);
  EXPECT_TRUE(no_description_file());
  EXPECT_TRUE(shell_runs().empty());
}

TEST_F(ApplyProgram, OnlyCommandLinesRunAndWriteNoDescriptionFile) {
  backend.type("echo /");
  backend.push_key(KEY_DOWN);
  backend.type("true");
  backend.push_key(KEY_ENTER);
  run();
  EXPECT_EQ(shell_runs(),
            (std::vector<std::string>{"echo " + dir.host("alpha.txt"), "true " + dir.host("beta.txt")}));
  EXPECT_EQ(disk_view(dir.path()), before);
  EXPECT_TRUE(no_description_file());
  // Executed lines carry the done mark.
  EXPECT_EQ(row(0).substr(18, 7), "*echo /") << row(0);
}

// A command typed past the end of its field (62 places at 80 columns), or
// into a full field in insert mode: the characters that do not fit are
// refused with the tone, and Enter runs exactly what the field took, never
// a text with its last place overwritten or a character pushed out.
class FullCommandField : public ApplyProgram {
 protected:
  static std::string typed() {
    std::string text = "echo ";
    for (int i = 0; text.size() < 70; ++i) text += static_cast<char>('a' + i % 26);
    return text;
  }
  static std::string fits() { return typed().substr(0, 62); }
};

TEST_F(FullCommandField, CharactersTypedPastTheEndAreRefused) {
  backend.type(typed());
  backend.push_key(KEY_ENTER);
  run();
  EXPECT_EQ(shell_runs(), (std::vector<std::string>{fits() + " " + dir.host("alpha.txt")}));
  EXPECT_EQ(backend.bells, 1);  // one tone for the burst of refused keys
}

TEST_F(FullCommandField, AFieldFilledToItsLastPlaceTakesItWithoutATone) {
  backend.type(fits());
  backend.push_key(KEY_ENTER);
  run();
  EXPECT_EQ(shell_runs(), (std::vector<std::string>{fits() + " " + dir.host("alpha.txt")}));
  EXPECT_EQ(backend.bells, 0);
}

TEST_F(FullCommandField, InsertingIntoAFullFieldIsRefused) {
  backend.type(fits());
  backend.push_key(KEY_HOME);
  backend.push_key(KEY_INS);
  backend.type("XY");
  backend.push_key(KEY_ENTER);
  run();
  EXPECT_EQ(shell_runs(), (std::vector<std::string>{fits() + " " + dir.host("alpha.txt")}));
  EXPECT_EQ(backend.bells, 1);
}

TEST_F(ApplyProgram, RefusedRenameKeepsTheNewNameAndTheCorrectionSucceeds) {
  // DELTA (third) to GAMMA, which exists: refused, shown with its message.
  backend.push_key(KEY_DOWN);
  backend.push_key(KEY_DOWN);
  to_name();
  backend.type("GAMMA");
  backend.push_key(KEY_ENTER);
  run();
  EXPECT_EQ(row(2).substr(3, 5), "GAMMA");
  EXPECT_NE(row(2).find("Invalid rename attempt"), std::string::npos) << row(2);
  EXPECT_EQ(disk_view(dir.path()), before);
}

// One line, three failures in one Enter: the rename (DELTA to GAMMA, which
// exists), 31 February, and a command ending with status 3.  The line says
// the rename failed, since the file keeps its old name while the line shows
// the new one, in the colour of a pending change; the command ran on the
// file the line is, never on the other file of the name it shows.
TEST_F(ApplyProgram, ARefusedRenameIsToldBeforeTheLinesOtherFailures) {
  tools.file("shell.sh", "#!/bin/sh\nprintf '%s\\n' \"$2\" >> '" + tools.host("shell.log") + "'\nexit 3\n");
  backend.push_key(KEY_DOWN);
  backend.push_key(KEY_DOWN);
  backend.type("echo /");
  backend.push_key(KEY_TAB);
  backend.push_key(KEY_TAB);
  backend.type("0231");
  for (int i = 0; i < 4; ++i) backend.push_key(KEY_SHIFT_TAB);
  backend.type("GAMMA");
  backend.push_key(KEY_ENTER);
  run();
  EXPECT_EQ(row(2).substr(3, 5), "GAMMA");
  EXPECT_NE(row(2).find("Invalid rename attempt"), std::string::npos) << row(2);
  for (int c = 3; c < 8; ++c) EXPECT_EQ(attrs[entry_row(2)][c], profile.colour_table[11]) << c;
  EXPECT_EQ(disk_view(dir.path()), before);
  EXPECT_EQ(shell_runs(), (std::vector<std::string>{"echo " + dir.host("delta.txt")}));
}

TEST_F(ApplyProgram, CorrectedRenameSucceedsFromTheSameOldName) {
  backend.push_key(KEY_DOWN);
  backend.push_key(KEY_DOWN);
  to_name();
  backend.type("GAMMA");
  backend.push_key(KEY_ENTER);
  backend.push_key(KEY_HOME);
  backend.type("OMEGA");
  backend.push_key(KEY_ENTER);
  run();
  EXPECT_TRUE(fs::exists(dir.host("omega.txt")));
  EXPECT_FALSE(fs::exists(dir.host("delta.txt")));
  EXPECT_EQ(fs::file_size(dir.host("gamma.txt")), 7u);
  EXPECT_EQ(row(2).substr(3, 5), "OMEGA");
  EXPECT_EQ(row(2).find("Invalid"), std::string::npos) << row(2);
}

// A name holding a path character: the file system would take the rename
// for a move into another directory (or drive), and the list would show a
// file that is no longer there.  Refused, and nothing moves.
class PathInName : public ApplyProgram, public ::testing::WithParamInterface<const char*> {};

TEST_P(PathInName, IsRefusedAndMovesNothing) {
  fs::create_directory(dir.host("sub"));
  backend.push_key(KEY_DOWN);
  backend.push_key(KEY_DOWN);
  to_name();
  backend.type(GetParam());
  backend.push_key(KEY_ENTER);
  run();
  EXPECT_NE(row(2).find("Invalid rename attempt"), std::string::npos) << row(2);
  EXPECT_EQ(disk_view(dir.path()), before);
  EXPECT_TRUE(fs::is_empty(dir.host("sub")));
}

INSTANTIATE_TEST_SUITE_P(Names, PathInName, ::testing::Values("SUB\\X", "SUB\\", "\\X", "SUB/X", "C:X"));

TEST_F(ApplyProgram, AliasKeepingRename) {
  dir.file("My Long File Name.txt", "long");
  dir.set_mtime("My Long File Name.txt", 1993, 4, 5, 6, 7);
  // By host byte order the long name comes first ("M" before "a").
  backend.push_key(KEY_SHIFT_TAB);  // the extension
  backend.type("BAK");
  backend.push_key(KEY_ENTER);
  run();
  EXPECT_TRUE(fs::exists(dir.host("My Long File Name.bak"))) << row(0);
  EXPECT_FALSE(fs::exists(dir.host("My Long File Name.txt")));
  EXPECT_EQ(row(0).substr(3, 1), "M") << row(0);
  EXPECT_EQ(row(0).substr(9, 1), "~") << row(0);
  EXPECT_EQ(row(0).substr(12, 3), "BAK") << row(0);
  // The same file under its new host name; nothing else changed.
  DiskView expected = before;
  expected["My Long File Name.bak"] = expected["My Long File Name.txt"];
  expected.erase("My Long File Name.txt");
  expected.erase("descript.ion");
  DiskView after = disk_view(dir.path());
  after.erase("descript.ion");
  EXPECT_EQ(after, expected);
}

TEST_F(ApplyProgram, AllBlankNameIsRefused) {
  to_name();
  backend.push_key(KEY_CTRL_END);
  backend.push_key(KEY_TAB);  // the extension
  backend.push_key(KEY_CTRL_END);
  backend.push_key(KEY_ENTER);
  run();
  EXPECT_NE(row(0).find("Invalid rename attempt"), std::string::npos) << row(0);
  EXPECT_EQ(disk_view(dir.path()), before);
  EXPECT_TRUE(no_description_file());
}

TEST_F(ApplyProgram, TimeChangeOnA2001FileSucceeds) {
  dir.set_mtime("alpha.txt", 2001, 3, 4, 10, 20);
  backend.push_key(KEY_TAB);  // attributes
  backend.push_key(KEY_TAB);  // date
  backend.push_key(KEY_TAB);  // time
  backend.type("1430");
  backend.push_key(KEY_ENTER);
  run();
  struct stat st {};
  stat(dir.host("alpha.txt").c_str(), &st);
  tm local{};
  localtime_r(&st.st_mtim.tv_sec, &local);
  EXPECT_EQ(local.tm_year + 1900, 2001);
  EXPECT_EQ(local.tm_mon + 1, 3);
  EXPECT_EQ(local.tm_mday, 4);
  EXPECT_EQ(local.tm_hour, 14);
  EXPECT_EQ(local.tm_min, 30);
  EXPECT_EQ(row(0).find("Invalid"), std::string::npos) << row(0);
}

TEST_F(ApplyProgram, ThirtyFirstFebruaryIsRefused) {
  backend.push_key(KEY_TAB);
  backend.push_key(KEY_TAB);
  backend.type("0231");
  backend.push_key(KEY_ENTER);
  run();
  EXPECT_NE(row(0).find("Invalid date change"), std::string::npos) << row(0);
  EXPECT_EQ(disk_view(dir.path()), before);
}

TEST_F(ApplyProgram, ReadOnlyFileKeepsItsDate) {
  chmod(dir.host("alpha.txt").c_str(), 0444);
  backend.push_key(KEY_TAB);
  backend.push_key(KEY_TAB);
  backend.type("0612");
  backend.push_key(KEY_ENTER);
  run();
  EXPECT_NE(row(0).find("Cannot alter Date/Time"), std::string::npos) << row(0);
  EXPECT_EQ(disk_view(dir.path()), before);
}

// R and a new date in one Enter: both reach the file, and the line shows
// them, whichever was typed first.
TEST_F(ApplyProgram, ReadOnlyAndADateInOneEnterBothApply) {
  backend.push_key(KEY_TAB);
  backend.type("r");
  backend.push_key(KEY_TAB);
  backend.type("1209");
  backend.push_key(KEY_ENTER);
  run();
  EXPECT_EQ(row(0).find("Cannot alter Date/Time"), std::string::npos) << row(0);
  struct stat st {};
  ASSERT_EQ(stat(dir.host("alpha.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);
  tm local{};
  localtime_r(&st.st_mtim.tv_sec, &local);
  EXPECT_EQ(local.tm_mon + 1, 12);
  EXPECT_EQ(local.tm_mday, 9);
}

TEST_F(ApplyProgram, AttributeAndDateReachTheFile) {
  backend.push_key(KEY_TAB);
  backend.type("hs");
  backend.push_key(KEY_TAB);
  backend.type("1209");
  backend.push_key(KEY_ENTER);
  run();
  char value[16] = {};
  ASSERT_GT(getxattr(dir.host("alpha.txt").c_str(), "user.DOSATTRIB", value, sizeof value), 0);
  EXPECT_STREQ(value, "0x26");
  struct stat st {};
  stat(dir.host("alpha.txt").c_str(), &st);
  tm local{};
  localtime_r(&st.st_mtim.tv_sec, &local);
  EXPECT_EQ(local.tm_mon + 1, 12);
  EXPECT_EQ(local.tm_mday, 9);
  EXPECT_EQ(local.tm_year + 1900, 1991);
}

TEST_F(ApplyProgram, XInsideACommandThatXRunsDoesNothing) {
  // The first line's command is x itself; the second line's rename happens
  // once, and the third line's command runs once.
  backend.type("/x");
  backend.push_key(KEY_DOWN);
  to_name();
  backend.type("OMEGA");
  backend.push_key(KEY_DOWN);
  backend.push_key(KEY_TAB);
  backend.push_key(KEY_TAB);
  backend.type("true");
  backend.push_key(KEY_ENTER);
  run();
  EXPECT_TRUE(fs::exists(dir.host("omega.txt")));
  EXPECT_FALSE(fs::exists(dir.host("beta.txt")));
  EXPECT_EQ(shell_runs().size(), 1u);
}

TEST_F(ApplyProgram, ACommandThatOpensAnotherLevelStopsTheWalk) {
  backend.type("/l *.txt");
  backend.push_key(KEY_DOWN);
  to_name();
  backend.type("OMEGA");
  backend.push_key(KEY_DOWN);
  backend.push_key(KEY_TAB);
  backend.push_key(KEY_TAB);
  backend.type("true");
  backend.push_key(KEY_ENTER);
  run();
  EXPECT_TRUE(shell_runs().empty());
  EXPECT_TRUE(fs::exists(dir.host("beta.txt")));
  EXPECT_TRUE(no_description_file());
}

}  // namespace
}  // namespace kivo::test
