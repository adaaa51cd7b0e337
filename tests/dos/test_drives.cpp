// Drives and current directories: the KIVO_DRIVES map, the current drive
// from the working directory (longest root wins), each drive's current
// directory in DOS form, the host working directory following the current
// drive, and host paths from the command line in DOS form.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <memory>
#include <string>

#include "dos/dos.h"
#include "core/state.h"
#include "support/fixture.h"

namespace kivo {
namespace {

using test::FixtureDir;
using test::ScopedCwd;
using test::ScopedEnv;

// A failed getcwd gives an empty string rather than a null pointer, so a comparison with a fixture
// path simply fails.
std::string host_cwd() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
}

// Drives are counted here with 0 for the current one, so 3 is C and 4 is D, while
// dos_get_current_drive and dos_select_disk count C as 2 and D as 3. The buffer starts as "junk"
// so that a call reporting success without writing anything shows up in the comparison.
std::string current_directory(uint8_t drive) {
  char buffer[80] = "junk";
  if (dos_get_current_directory(drive, buffer) != DOS_OK) return "<error>";
  return buffer;
}

class DrivesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture.dir("Projects/long directory name/src");
    fixture.dir("usb/docs");
    fixture.file("usb/docs/a.txt");
  }
  // Both guards are reset before new ones are made, because assigning over a live pointer would
  // construct the new guard before destroying the old one. This matters when a test calls start
  // twice. dos_init runs last, once the map and the working directory are in place.
  void start(const std::string& cwd_relative) {
    cwd.reset();
    env.reset();
    // The root of D lies inside the root of C, so a path below usb matches both drives.
    env = std::make_unique<ScopedEnv>("KIVO_DRIVES", "C=" + fixture.path() + ";d=" + fixture.host("usb") + "/");
    cwd = std::make_unique<ScopedCwd>(fixture.host(cwd_relative));
    dos_init();
  }
  FixtureDir fixture;
  std::unique_ptr<ScopedEnv> env;
  std::unique_ptr<ScopedCwd> cwd;
};

TEST_F(DrivesTest, TheDriveMap) {
  start("");
  EXPECT_EQ(dos_drive_root('C'), fixture.path());
  EXPECT_EQ(dos_drive_root('d'), fixture.host("usb")) << "letters in either case, trailing slash dropped";
  EXPECT_EQ(dos_drive_root('E'), "");
  // 4 is E counted from 0, which the map lacks. The return value is 26 here just as for a
  // successful switch, so only last_dos_error tells the two apart.
  EXPECT_EQ(dos_select_disk(4), 26);
  EXPECT_EQ(session.last_dos_error, DOS_INVALID_DRIVE);
  EXPECT_EQ(dos_get_current_drive(), 2);
  EXPECT_EQ(current_directory(5), "<error>");
  EXPECT_EQ(session.last_dos_error, DOS_INVALID_DRIVE);
}

TEST_F(DrivesTest, WithoutAMapCIsTheHostRoot) {
  ScopedEnv none("KIVO_DRIVES", "");
  dos_init();
  EXPECT_EQ(dos_drive_root('C'), "/");
  EXPECT_EQ(dos_host_path("C:\\"), "/");
}

TEST_F(DrivesTest, CurrentDriveHoldsTheWorkingDirectory) {
  start("usb/docs");
  EXPECT_EQ(dos_get_current_drive(), 3) << "the longest root wins";
  EXPECT_EQ(current_directory(0), "DOCS");
  EXPECT_EQ(current_directory(3), "");
  start("Projects/long directory name/src");
  EXPECT_EQ(dos_get_current_drive(), 2);
  std::string dir = current_directory(0);
  // The first 9 characters are "PROJECTS\" and the last 4 are "\SRC". The short name between them
  // is left open, and the round trip through dos_host_path below checks that it leads back to the
  // long one.
  EXPECT_EQ(dir.substr(0, 9), "PROJECTS\\");
  EXPECT_EQ(dir.substr(dir.size() - 4), "\\SRC");
  EXPECT_EQ(dos_host_path(("C:\\" + dir + "\\").c_str()), fixture.host("Projects/long directory name/src/"));
}

TEST_F(DrivesTest, ChangeDirectoryAndSelectDiskMoveTheHostWorkingDirectory) {
  start("");
  ASSERT_EQ(dos_change_directory("\\PROJECTS"), DOS_OK);
  EXPECT_EQ(current_directory(0), "PROJECTS");
  EXPECT_EQ(host_cwd(), fixture.host("Projects"));
  ASSERT_EQ(dos_change_directory(".."), DOS_OK);
  EXPECT_EQ(current_directory(0), "");
  EXPECT_EQ(host_cwd(), fixture.path());
  EXPECT_EQ(dos_change_directory(".."), DOS_PATH_NOT_FOUND) << "never above a drive's root";
  // Another drive's directory changes without moving the working directory.
  ASSERT_EQ(dos_change_directory("D:\\DOCS"), DOS_OK);
  EXPECT_EQ(current_directory(4), "DOCS");
  EXPECT_EQ(host_cwd(), fixture.path());
  // The host moves to the directory D was given while C was still current, not to D's root.
  EXPECT_EQ(dos_select_disk(3), 26);
  EXPECT_EQ(session.last_dos_error, DOS_OK);
  EXPECT_EQ(dos_get_current_drive(), 3);
  EXPECT_EQ(host_cwd(), fixture.host("usb/docs"));
  uint16_t attr = 0;
  EXPECT_EQ(dos_get_file_attributes("A.TXT", &attr), DOS_OK) << "relative to D:'s current directory";
  EXPECT_EQ(dos_get_file_attributes("C:PROJECTS", &attr), DOS_OK) << "relative to C:'s current directory";
  EXPECT_EQ(attr, 0x10);
  EXPECT_EQ(dos_change_directory("C:\\NOWHERE"), DOS_PATH_NOT_FOUND);
  EXPECT_EQ(dos_change_directory("D:\\DOCS\\A.TXT"), DOS_PATH_NOT_FOUND);
  EXPECT_EQ(dos_change_directory("Q:\\"), DOS_INVALID_DRIVE);
  // The three refused changes above leave D where it was.
  EXPECT_EQ(current_directory(4), "DOCS");
}

TEST_F(DrivesTest, DirectoriesDeeperThanDosAllowsAreRefused) {
  std::string rel = "deep";
  for (int i = 0; i < 9; ++i) rel += "/level" + std::to_string(i);
  fixture.dir(rel);
  start("");
  std::string dos = "\\DEEP";
  // "\DEEP" is 5 characters and each "\LEVELn" is 7, so the path has 5 + 9 * 7 = 68 characters,
  // just over the 64 checked below.
  for (int i = 0; i < 9; ++i) dos += "\\LEVEL" + std::to_string(i);
  ASSERT_GT(dos.size(), 64u);
  EXPECT_EQ(dos_change_directory(dos.c_str()), DOS_PATH_NOT_FOUND);
  EXPECT_EQ(current_directory(0), "");
  EXPECT_EQ(host_cwd(), fixture.path());
}

TEST_F(DrivesTest, StartingTooDeepForDosStartsAtTheRootOnBothSides) {
  std::string rel = "deep";
  for (int i = 0; i < 9; ++i) rel += "/level" + std::to_string(i);
  fixture.dir(rel);
  start(rel);
  EXPECT_EQ(dos_get_current_drive(), 2);
  EXPECT_EQ(current_directory(0), "");
  EXPECT_EQ(host_cwd(), fixture.path()) << "children start where the list is";
}

TEST_F(DrivesTest, HostPathsFromTheCommandLine) {
  start("Projects");
  // An empty expected value marks an argument that has no DOS form. A wildcard is carried over
  // when its directory exists, and relative arguments are taken from Projects, the working
  // directory set above.
  struct Case {
    std::string argument;
    std::string expected;
  } cases[] = {
      {fixture.host("usb/docs"), "D:\\DOCS"},
      {fixture.host("usb/docs/a.txt"), "D:\\DOCS\\A.TXT"},
      {fixture.host("usb/docs/*.txt"), "D:\\DOCS\\*.TXT"},
      {fixture.host("usb"), "D:\\"},
      {"../usb/docs/", "D:\\DOCS"},
      {"./", "C:\\PROJECTS"},
      {fixture.host("usb/missing/*.txt"), ""},
      {fixture.host("usb/docs/missing.txt"), ""},
      {"*.txt", ""},
      {"README", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(dos_path_from_host(c.argument.c_str()), c.expected) << c.argument;
}

}  // namespace
}  // namespace kivo
