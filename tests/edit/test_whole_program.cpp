// Edits made through the whole program on a real directory: the changed
// field shows in the changed-field colour on the list screen, the edit is
// only pending (nothing on disk changes until it is applied), the beep of
// beep mode, the description at 97 columns, and Ctrl-Esc clearing the
// command lines of the level.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

#include "core/edit_state.h"
#include "core/entries.h"
#include "console/console.h"
#include "console/headless_backend.h"
#include "screen/list_screen.h"
#include "core/state.h"
#include "support/fixture.h"

namespace kivo::test {
namespace {

namespace fs = std::filesystem;

// What a directory looks like on disk: name to (size, mode, mtime).
using DiskView = std::map<std::string, std::string>;

DiskView disk_view(const std::string& root) {
  DiskView view;
  for (const fs::directory_entry& e : fs::directory_iterator(root)) {
    struct stat st {};
    lstat(e.path().c_str(), &st);
    view[e.path().filename().string()] =
        std::to_string(st.st_size) + " " + std::to_string(st.st_mode) + " " + std::to_string(st.st_mtim.tv_sec);
  }
  return view;
}

template <int COLUMNS>
class Program : public ::testing::Test {
 protected:
  FixtureDir dir;
  // The size is the terminal's from the start: a resize would be a full
  // repaint of its own.
  HeadlessBackend backend{COLUMNS, 25};
  // The list screen as it stood when the script ran out.
  std::vector<std::string> rows;
  std::vector<std::vector<uint8_t>> attrs;
  Handle cursor_at_end = 0;

  void SetUp() override {
    for (const char* name : {"alpha.txt", "beta.txt", "gamma.txt", "delta.txt"}) {
      dir.file(name, "content");
      dir.set_mtime(name, 1991, 1, 5, 9, 5);
    }
  }

  void run() {
    ScopedEnv drives("KIVO_DRIVES", "C=" + dir.path());
    ScopedEnv no_profile_dir("KIVO", dir.path() + "/none");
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
      cursor_at_end = view.cursor_entry;
      session.quit_requested = true;
    };
    DiskView before = disk_view(dir.path());
    EXPECT_EQ(run_headless(backend, {"-q"}), 0);
    EXPECT_EQ(disk_view(dir.path()), before) << "an edit that was not applied reached the disk";
    ASSERT_FALSE(rows.empty());
  }

  // Entry lines start on row 4 with one group.
  static int entry_row(int index) { return 4 + index; }

  void expect_colour(int row, int first, int count, uint8_t colour) {
    for (int c = first; c < first + count; ++c) {
      EXPECT_EQ(attrs[row][c], colour) << "row " << row << " column " << c << ": " << rows[row];
    }
  }
};

using WholeProgram = Program<80>;
using WideProgram = Program<97>;

TEST_F(WholeProgram, AttributeChangeIsShownPendingAndBeeps) {
  // Entries by host name: ALPHA, BETA, DELTA, GAMMA.
  backend.push_key(KEY_DOWN);
  backend.push_key(KEY_TAB);
  backend.type("r");
  backend.push_key(KEY_DOWN);
  run();
  int row = entry_row(1);
  EXPECT_EQ(rows[row].substr(3, 4), "BETA");
  EXPECT_EQ(rows[row].substr(52, 4), "A\xFA\xFAR");
  expect_colour(row, 52, 4, profile.colour_table[11]);
  EXPECT_EQ(backend.bells, 1);
  // The line the cursor is on now is drawn in the cursor colour.
  EXPECT_EQ(attrs[entry_row(2)][3], profile.colour_table[10]);
}

TEST_F(WholeProgram, DateDigitsAreShownPending) {
  backend.push_key(KEY_TAB);
  backend.push_key(KEY_TAB);
  backend.type("12 9");
  backend.push_key(KEY_DOWN);
  run();
  int row = entry_row(0);
  EXPECT_EQ(rows[row].substr(66, 8), "12-09-91");
  expect_colour(row, 66, 8, profile.colour_table[11]);
  // The time beside it was not touched.
  EXPECT_EQ(rows[row].substr(75, 5), " 9:05");
  EXPECT_NE(attrs[row][75], profile.colour_table[11]);
}

TEST_F(WideProgram, DescriptionTypedAtNinetySevenColumns) {
  // Shift-Tab from the command field wraps back to the description.
  backend.push_key(KEY_SHIFT_TAB);
  backend.type("first file");
  backend.push_key(KEY_DOWN);
  run();
  int row = entry_row(0);
  EXPECT_EQ(rows[row].substr(57, 10), "first file");
  expect_colour(row, 57, 40, profile.colour_table[11]);
  EXPECT_FALSE(fs::exists(dir.host("DESCRIPT.ION")));
  EXPECT_FALSE(fs::exists(dir.host("descript.ion")));
}

TEST_F(WholeProgram, TypedCommandsStayOnTheirLines) {
  backend.type("echo one");
  backend.push_key(KEY_DOWN);
  backend.type("echo two");
  backend.push_key(KEY_DOWN);
  run();
  EXPECT_EQ(rows[entry_row(0)].substr(18, 8), "echo one");
  // Down keeps the cursor's offset in the field.
  EXPECT_EQ(rows[entry_row(1)].substr(18, 16), "        echo two");
  EXPECT_EQ(attrs[entry_row(0)][18], profile.colour_table[3]);
}

TEST_F(WholeProgram, LongCommandIsCutOnEveryLineOnceTheCursorLeavesTheCommandField) {
  const std::string long_command = "echo " + std::string(40, 'x');
  backend.type(long_command);
  backend.push_key(KEY_DOWN);
  backend.push_key(KEY_TAB);  // attributes: every command area is cut again
  run();
  int row = entry_row(0);
  EXPECT_EQ(rows[row].substr(18, 31), long_command.substr(0, 31));
  EXPECT_EQ(rows[row].substr(49, 7), " \xB3 A\xFA\xFA\xFA") << rows[row];
}

TEST_F(WholeProgram, LongCommandIsShownWholeOnReturningToTheCommandField) {
  const std::string long_command = "echo " + std::string(40, 'x');
  backend.type(long_command);
  backend.push_key(KEY_DOWN);
  backend.push_key(KEY_TAB);
  // A page down and back redraws every line cut at the command area.
  backend.push_key(KEY_PGDN);
  backend.push_key(KEY_PGUP);
  backend.push_key(KEY_DOWN);
  backend.push_key(KEY_SHIFT_TAB);
  run();
  EXPECT_EQ(rows[entry_row(0)].substr(18, long_command.size()), long_command);
}

TEST_F(WholeProgram, CursorPastTheCommandAreaOpensTheLineAtOnce) {
  // The cursor goes on past the area's 31 places to the screen's edge; the
  // line is drawn to the edge from the key that takes it past the area.
  for (int i = 0; i < 32; ++i) backend.push_key(KEY_RIGHT);
  run();
  EXPECT_EQ(rows[entry_row(0)].substr(18), std::string(80 - 18, ' '));
}

TEST_F(WholeProgram, CtrlEscClearsTheCommandLinesOfTheLevel) {
  backend.type("echo one");
  backend.push_key(KEY_DOWN);
  backend.push_key(KEY_DOWN);
  backend.type("echo two");
  backend.push_key(KEY_ESC, SHIFT_CTRL);
  run();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(rows[entry_row(i)].substr(18, 31), std::string(31, ' ')) << "entry " << i;
  }
  EXPECT_EQ(attrs[entry_row(0)][18], profile.colour_table[10]);  // the cursor went to the first entry
  EXPECT_EQ(attrs[entry_row(2)][18], profile.colour_table[3]);
}

}  // namespace
}  // namespace kivo::test
