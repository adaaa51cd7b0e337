// The list screen of the whole program on a fixture directory: one line per
// file with its name, attributes, size, date and time, the status line's
// totals and clock, the Ctrl labels while Ctrl is held, a window resize
// taken as a full repaint, and a window shrunk too small that waits, with
// the typed command kept, until it is large enough again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keys.h"
#include "screen/list_screen.h"
#include "screen_builder.h"
#include "core/state.h"
#include "support/fixture.h"

namespace kivo {
namespace {

using test::rep;

class ListProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.dir("docs");
    dir_.set_mtime("docs", 1990, 12, 31, 23, 59);
    dir_.sized_file("report.txt", 1234);
    dir_.set_mtime("report.txt", 1991, 1, 5, 9, 5);
    dir_.file("empty");
    dir_.set_mtime("empty", 2001, 10, 15, 14, 30);
    backend_.set_time({0, 7, 5, 9});
  }
  std::vector<std::string> screen() {
    std::vector<std::string> rows;
    for (int r = 0; r < console.rows; ++r) rows.push_back(row_text(r));
    return rows;
  }
  int run() {
    test::ScopedEnv drives("KIVO_DRIVES", "C=" + dir_.path());
    test::ScopedCwd cwd(dir_.path());
    return test::run_headless(backend_, {"-q"});
  }
  test::FixtureDir dir_;
  HeadlessBackend backend_{80, 25};
};

TEST_F(ListProgramTest, OneLinePerFileWithItsFields) {
  std::vector<std::string> shown;
  std::vector<uint8_t> attrs;
  backend_.on_idle = [&] {
    shown = screen();
    for (int c = 0; c < 80; ++c) attrs.push_back(cell_attr(c, 5));
    session.quit_requested = true;
  };
  ASSERT_EQ(run(), 0);
  ASSERT_EQ(shown.size(), 25u);
  EXPECT_EQ(shown[0],
            "KIVO V1.10 \xDD Level 0 \xDD      1,234 bytes in    3 files \xDD File    1     \xDD  9:05:07");
  EXPECT_EQ(shown[1], rep('\xC4', 80));
  EXPECT_EQ(shown[2], "C1 C:\\*.*" + rep(' ', 71));
  EXPECT_EQ(shown[3], rep('\xC4', 16) + "\xC2" + rep('\xC4', 33) + "\xC2" + rep('\xC4', 29));
  const std::string blank31 = rep(' ', 31);
  EXPECT_EQ(shown[4], "C1 DOCS         \xB3 " + blank31 + " \xB3 \xFA\xFA\xFA\xFA  SUB-DIR 12-31-90 23:59");
  EXPECT_EQ(shown[5], "C1 EMPTY        \xB3 " + blank31 + " \xB3 A\xFA\xFA\xFA        0 10-15-01 14:30");
  EXPECT_EQ(shown[6], "C1 REPORT   TXT \xB3 " + blank31 + " \xB3 A\xFA\xFA\xFA     1234  1-05-91  9:05");
  EXPECT_EQ(shown[7], rep(' ', 16) + "\xB3" + rep(' ', 33) + "\xB3" + rep(' ', 29));
  EXPECT_EQ(shown[22], rep('\xC4', 16) + "\xC1" + rep('\xC4', 33) + "\xC1" + rep('\xC4', 29));
  EXPECT_EQ(shown[23].substr(0, 5),
            "\xDD"
            "F01\x10");
  EXPECT_EQ(shown[24].substr(65, 5),
            "\xDD"
            "F12\x10");
  // An ordinary line's colours: fields, separators, rules, command area.
  EXPECT_EQ(attrs[3], 0x02);
  EXPECT_EQ(attrs[2], 0x00);
  EXPECT_EQ(attrs[16], 0x01);
  EXPECT_EQ(attrs[18], 0x03);
  EXPECT_EQ(attrs[57], 0x02);
}

TEST_F(ListProgramTest, CtrlHeldShowsTheCtrlLabels) {
  std::vector<std::string> plain, ctrl, after;
  int idle = 0;
  backend_.on_idle = [&] {
    switch (++idle) {
      case 1:
        test::copy_field(profile.function_key_table[0].label, 12, "Plain");
        test::copy_field(profile.function_key_table[2 * 12].label, 12, "Control");
        backend_.push_shift(SHIFT_CTRL);
        break;
      case 2:
        ctrl = screen();
        backend_.push_shift(0);
        break;
      default: after = screen(); session.quit_requested = true;
    }
  };
  ASSERT_EQ(run(), 0);
  ASSERT_FALSE(ctrl.empty());
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(ctrl[23].substr(0, 13),
            "\xDD"
            "F01\x10"
            "Control ");
  EXPECT_EQ(after[23].substr(0, 13),
            "\xDD"
            "F01\x10"
            "Plain   ");
}

TEST_F(ListProgramTest, AResizeIsAFullRepaintAtTheNewSize) {
  std::vector<std::string> wide;
  int idle = 0;
  backend_.on_idle = [&] {
    if (++idle == 1) {
      backend_.set_size(132, 30);
      return;
    }
    wide = screen();
    session.quit_requested = true;
  };
  ASSERT_EQ(run(), 0);
  ASSERT_EQ(wide.size(), 30u);
  // No "Holding ...": the old list on screen is not a command's output.
  EXPECT_EQ(wide[29].find("Holding"), std::string::npos);
  EXPECT_EQ(wide[3].substr(59, 1), "\xC2");
  EXPECT_EQ(wide[3].substr(90, 1), "\xC2");
  EXPECT_EQ(wide[6].substr(0, 15), "C1 REPORT   TXT");
  EXPECT_EQ(wide[6].substr(66, 8), "    1234");
  EXPECT_EQ(wide[0].substr(68, 8), "\xDD Memory");
  EXPECT_EQ(wide[27],
            rep('\xC4', 16) + "\xC1" + rep('\xC4', 42) + "\xC1" + rep('\xC4', 30) + "\xC1" + rep('\xC4', 41));
}

TEST_F(ListProgramTest, AResizeBackToTheSameSizeHoldsNothingAndLosesNoKey) {
  std::vector<std::string> after;
  int idle = 0;
  backend_.on_idle = [&] {
    switch (++idle) {
      case 1:
        // The window changed and changed back before the program looked.
        backend_.set_size(80, 25);
        backend_.type("ls");
        break;
      default: after = screen(); session.quit_requested = true;
    }
  };
  ASSERT_EQ(run(), 0);
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after[24].find("Holding"), std::string::npos);
  // Both typed keys reached the command line: none was taken by a hold.
  EXPECT_EQ(after[4].substr(18, 3), "ls ");
}

TEST_F(ListProgramTest, ATooSmallWindowWaitsAndKeepsPendingWork) {
  std::vector<std::string> small, back;
  int idle = 0;
  backend_.type("echo hi");
  backend_.on_idle = [&] {
    switch (++idle) {
      case 1: backend_.set_size(60, 20); break;
      case 2:
        small = screen();
        backend_.type("q");  // discarded while the window is too small
        break;
      case 3: backend_.set_size(80, 25); break;
      default: back = screen(); session.quit_requested = true;
    }
  };
  ASSERT_EQ(run(), 0);
  ASSERT_EQ(small.size(), 20u);
  EXPECT_EQ((small[2] + small[3]).substr(0, 55), "Screen width must be in [80 - 132] and length [25 - 60]");
  ASSERT_EQ(back.size(), 25u);
  EXPECT_EQ(back[4].substr(18, 8), "echo hi ");
  EXPECT_EQ(back[4].substr(0, 7), "C1 DOCS");
}

}  // namespace
}  // namespace kivo
