// How a typed file specification becomes a Group: drive, path, name and
// extension patterns and the "given" flags, the refusals (a bad drive, path,
// name or extension), the DOS corner cases kept on purpose (a directory
// with a trailing backslash is refused, a relative directory stays
// relative), paths with dots resolved through DOS, and the current drive and
// directories always put back afterwards.
#include <cstring>
#include <filesystem>
#include <string>

#include "lists/file_list.h"
#include "lists/list_fixture.h"

namespace kivo::test {
namespace {

constexpr int ANY = -1;  // flag or attribute not pinned down by a case

// A refused case only gives the text and the result.
struct SpecCase {
  const char* text;
  int result;
  const char* drive = "";
  const char* path = "";
  const char* name = "";
  const char* ext = "";
  int path_attribute = ANY;
  int drive_given = ANY;
  int path_given = ANY;
  int name_given = ANY;
  int ext_given = ANY;
};

// Tree: C:\DOS\ (EDIT.EXE, BIN\), C:\WORK\ (SUB\, README, NOTES.TXT), the
// working directory C:\WORK; D:\DATA\X.TXT.
class FileSpecTest : public TwoDriveTest {
 protected:
  void SetUp() override {
    c.file("dos/edit.exe", "x");
    c.dir("dos/bin");
    c.dir("work/sub");
    c.file("work/readme", "r");
    c.file("work/notes.txt", "n");
    d.file("data/x.txt", "x");
    start("work");
  }
};

const SpecCase SPEC_CASES[] = {
    // A drive alone: that drive's current directory, everything in it.
    {"C:", 0, "C:", "\\WORK\\", "*", ".*", 0x10, 1, 0, 0, 0},
    {"d:", 0, "D:", "\\", "*", ".*", 0x10, 1, 0, 0, 0},
    // A directory without a trailing backslash is listed whole ...
    {"C:\\DOS", 0, "C:", "\\DOS\\", "*", ".*", 0x10, 1, 0, 0, 0},
    {"c:\\dos\\bin", 0, "C:", "\\DOS\\BIN\\", "*", ".*", 0x10, 1, 0, 0, 0},
    // ... with one it is refused.
    {"C:\\DOS\\", SPEC_BAD_PATH},
    {"\\", 0, "C:", "\\", "*", ".*", 0x10, 0, 1, 0, 0},
    {"C:\\", 0, "C:", "\\", "*", ".*", 0x10, 1, 1, 0, 0},
    // A relative directory stays relative.
    {"SUB", 0, "C:", "SUB\\", "*", ".*", 0x10, 0, 0, 0, 0},
    {"c:sub", 0, "C:", "SUB\\", "*", ".*", 0x10, 1, 0, 0, 0},
    // Paths with dots are resolved to absolute ones.
    {"..", 0, "C:", "\\", "*", ".*", 0x10, 0, ANY, 0, 0},
    {"SUB\\..", 0, "C:", "\\WORK\\", "*", ".*", 0x10, 0, ANY, 0, 0},
    {"C:\\DOS\\BIN\\..", 0, "C:", "\\DOS\\", "*", ".*", 0x10, 1, ANY, 0, 0},
    {"C:\\DOS\\.", 0, "C:", "\\DOS\\", "*", ".*", 0x10, 1, ANY, 0, 0},
    {"..\\DOS\\*.EXE", 0, "C:", "\\DOS\\", "*", ".EXE", 0, 0, 1, 1, 1},
    {"D:\\DATA\\..\\*.*", 0, "D:", "\\", "*", ".*", 0, 1, 1, 1, 1},
    {"C:\\NOPE\\..\\*.*", SPEC_BAD_PATH},
    // Patterns: upper-cased, in the current directory unless a path is given.
    {"*.txt", 0, "C:", "\\WORK\\", "*", ".TXT", 0, 0, 0, 1, 1},
    {"C:\\DOS\\*.EXE", 0, "C:", "\\DOS\\", "*", ".EXE", 0, 1, 1, 1, 1},
    {"\\DOS\\E*", 0, "C:", "\\DOS\\", "E*", "", 0, 0, 1, 1, 0},
    {"ABCDEFGH.TXT", 0, "C:", "\\WORK\\", "ABCDEFGH", ".TXT", ANY, 0, 0, 1, 1},
    // A name without a dot matches files without an extension; DOS reports
    // the attributes of a file named exactly.
    {"readme", 0, "C:", "\\WORK\\", "README", "", 0x20, 0, 0, 1, 0},
    // A name ending in a dot: files without an extension.
    {"README.", 0, "C:", "\\WORK\\", "README", ".", ANY, 0, 0, 1, 1},
    {"A.", 0, "C:", "\\WORK\\", "A", ".", ANY, 0, 0, 1, 1},
    // Refusals.
    {"AB:", SPEC_BAD_DRIVE},
    {"1:", SPEC_BAD_DRIVE},
    {":", SPEC_BAD_DRIVE},
    {"AB:\\DOS", SPEC_BAD_DRIVE},
    {".TXT", SPEC_BAD_NAME},
    {"\\DOS\\.TXT", SPEC_BAD_NAME},
    {"ABCDEFGHI", SPEC_BAD_NAME},
    {"ABCDEFGHI.TXT", SPEC_BAD_NAME},
    {"A.TEXT", SPEC_BAD_EXTENSION},
    {"C:\\DOS\\A.TEXT", SPEC_BAD_EXTENSION},
    // A drive that is not mapped: refused when DOS must be asked about it.
    {"Q:", SPEC_BAD_DRIVE},
    {"Q:*.*", SPEC_BAD_DRIVE},
};

TEST_F(FileSpecTest, TableOfSpecifications) {
  for (const SpecCase& t : SPEC_CASES) {
    SCOPED_TRACE(t.text);
    Group g;
    std::memset(&g, 0x5A, sizeof g);  // the parser must clear it first
    int result = parse_file_specification(t.text, g);
    ASSERT_EQ(result, t.result);
    if (result == 0) {
      EXPECT_STREQ(g.drive, t.drive);
      EXPECT_STREQ(g.path, t.path);
      EXPECT_STREQ(g.name_pattern, t.name);
      EXPECT_STREQ(g.ext_pattern, t.ext);
      if (t.path_attribute != ANY) {
        EXPECT_EQ(g.path_attribute, t.path_attribute);
      }
      if (t.drive_given != ANY) {
        EXPECT_EQ(g.drive_given, t.drive_given);
      }
      if (t.path_given != ANY) {
        EXPECT_EQ(g.path_given, t.path_given);
      }
      if (t.name_given != ANY) {
        EXPECT_EQ(g.name_given, t.name_given);
      }
      if (t.ext_given != ANY) {
        EXPECT_EQ(g.ext_given, t.ext_given);
      }
      EXPECT_EQ(g.first_entry, 0u);
      EXPECT_EQ(g.last_entry, 0u);
    }
    // Whatever the outcome, the current drive and directory are unchanged.
    EXPECT_EQ(dos_get_current_drive(), 2);
    EXPECT_EQ(current_directory(3), "WORK");
    EXPECT_EQ(current_directory(4), "");
  }
}

TEST_F(FileSpecTest, DottedPathOnAnotherDriveRestoresBothDrives) {
  ASSERT_EQ(dos_change_directory("D:\\DATA"), DOS_OK);
  ASSERT_EQ(current_directory(4), "DATA");

  Group g;
  ASSERT_EQ(parse_file_specification("D:..\\*.TXT", g), 0);
  EXPECT_STREQ(g.path, "\\");
  EXPECT_STREQ(g.ext_pattern, ".TXT");
  EXPECT_EQ(current_directory(4), "DATA");
  EXPECT_EQ(dos_get_current_drive(), 2);
  EXPECT_EQ(current_directory(3), "WORK");
  // Children start in the current drive's current directory.
  EXPECT_EQ(std::filesystem::canonical(std::filesystem::current_path()),
            std::filesystem::canonical(c.host("work")));

  // A failing change of directory on the other drive puts everything back too.
  ASSERT_EQ(parse_file_specification("D:\\NOPE\\..\\*.*", g), SPEC_BAD_PATH);
  EXPECT_EQ(dos_get_current_drive(), 2);
  EXPECT_EQ(current_directory(4), "DATA");
  EXPECT_EQ(std::filesystem::canonical(std::filesystem::current_path()),
            std::filesystem::canonical(c.host("work")));
}

TEST_F(FileSpecTest, DotsAloneBelowTheFirstLevel) {
  // Two levels down, "." and ".." name directories that are not the root.
  ASSERT_EQ(dos_change_directory("C:\\WORK\\SUB"), DOS_OK);
  struct Case {
    const char* text;
    const char* path;
  } cases[] = {{"..", "\\WORK\\"}, {"C:..", "\\WORK\\"}, {".", "\\WORK\\SUB\\"}, {"c:.", "\\WORK\\SUB\\"}};
  for (const auto& t : cases) {
    SCOPED_TRACE(t.text);
    Group g;
    ASSERT_EQ(parse_file_specification(t.text, g), 0);
    EXPECT_STREQ(g.path, t.path);
    EXPECT_STREQ(g.name_pattern, "*");
    EXPECT_STREQ(g.ext_pattern, ".*");
    EXPECT_EQ(g.path_attribute, 0x10);
    EXPECT_EQ(current_directory(3), "WORK\\SUB");
  }
}

TEST_F(FileSpecTest, DottedPathFromTheRootOfTheCurrentDrive) {
  ASSERT_EQ(dos_change_directory("C:\\"), DOS_OK);
  Group g;
  ASSERT_EQ(parse_file_specification("WORK\\SUB\\..\\*.*", g), 0);
  EXPECT_STREQ(g.path, "\\WORK\\");
  EXPECT_EQ(current_directory(3), "");
}

TEST_F(FileSpecTest, OverlongPartsAreRefusedWithoutOverflow) {
  Group g;
  std::string deep = "C:\\" + std::string(130, 'A') + "\\*.*";
  EXPECT_EQ(parse_file_specification(deep.c_str(), g), SPEC_BAD_PATH);
  // A directory part may hold 127 characters, not 128.
  std::string fits = "\\" + std::string(125, 'B') + "\\X";
  ASSERT_EQ(parse_file_specification(fits.c_str(), g), 0);
  EXPECT_EQ(std::strlen(g.path), 127u);
  EXPECT_STREQ(g.name_pattern, "X");
  std::string too_long = "\\" + std::string(126, 'B') + "\\X";
  EXPECT_EQ(parse_file_specification(too_long.c_str(), g), SPEC_BAD_PATH);
  std::string named = "\\" + std::string(200, 'C');
  EXPECT_EQ(parse_file_specification(named.c_str(), g), SPEC_BAD_NAME);
  std::string long_name = std::string(300, 'N') + ".TXT";
  EXPECT_EQ(parse_file_specification(long_name.c_str(), g), SPEC_BAD_NAME);
}

TEST_F(FileSpecTest, LengthBoundedFormIgnoresWhatFollows) {
  Group g;
  ASSERT_EQ(parse_file_specification("*.TXT garbage", 5, g), 0);
  EXPECT_STREQ(g.ext_pattern, ".TXT");
  EXPECT_STREQ(g.path, "\\WORK\\");
}

}  // namespace
}  // namespace kivo::test
