// The three steps of applying changes, each on a real directory mapped as
// drive C:.  Rename: one word each, upper-cased, never over an existing
// file, the new name on the line even when refused, a corrected name tried
// from the same old name, an all-blank name refused, new host names in lower
// case, dot files keeping their dot, and a kept alias stem or extension
// keeping the long host stem or extension.  Attributes reach the file named
// on disk.  Date and time: the pivot-80 year, days the month does not have,
// times out of range, read-only files; the modification time is set with
// seconds 0 and the access time is left alone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "core/message_codes.h"
#include "core/state.h"
#include "dos/dos.h"
#include "dos/dos_internal.h"
#include "edit/apply_changes.h"
#include "core/entries.h"
#include "console/headless_backend.h"
#include "support/fixture.h"

namespace kivo::test {
namespace {

namespace fs = std::filesystem;

std::string content_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

uint8_t bcd(int value) { return static_cast<uint8_t>((value / 10 % 10) << 4 | value % 10); }

class ApplySteps : public ::testing::Test {
 protected:
  FixtureDir dir;
  HeadlessBackend backend{80, 25};
  std::unique_ptr<ScopedEnv> drives;
  std::unique_ptr<ScopedCwd> cwd;

  void SetUp() override {
    drives = std::make_unique<ScopedEnv>("KIVO_DRIVES", "C=" + dir.path());
    cwd = std::make_unique<ScopedCwd>(dir.path());
    dos_init();
    fresh_state(backend);
    Level& level = *level_stack.current_level;
    level.group_count = 1;
    std::strcpy(level.groups[0].drive, "C:");
    std::strcpy(level.groups[0].path, "\\");
  }

  // A file on disk and its entry, as a read of the directory makes it: the
  // DOS name comes from a search for the pattern.
  Handle entry_for(const std::string& host, const char* pattern) {
    if (!fs::exists(dir.host(host))) dir.file(host, "content");
    dir.set_mtime(host, 1991, 1, 5, 9, 5);
    FindBuffer found{};
    dos_set_dta(&found);
    std::string spec = std::string("C:\\") + pattern;
    EXPECT_EQ(dos_find_first(spec.c_str(), ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY), DOS_OK) << pattern;
    dos_set_dta(nullptr);
    Handle h = allocate_entry(*level_stack.current_level);
    FileEntry& e = entry_at(h);
    std::strcpy(e.drive, "C:");
    const char* dot = std::strchr(found.name, '.');
    size_t stem = dot ? static_cast<size_t>(dot - found.name) : std::strlen(found.name);
    std::memcpy(e.name, found.name, stem);
    if (dot) std::strcpy(e.ext, dot + 1);
    std::memcpy(e.disk_name, e.name, 8);
    std::memcpy(e.disk_ext, e.ext, 3);
    e.attribute = e.disk_attribute = found.attribute;
    e.year = 0x91;
    e.month = 0x01;
    e.day = 0x05;
    e.hour = 0x09;
    e.minute = 0x05;
    return h;
  }

  static void type_name(Handle h, const char* name, const char* ext) {
    FileEntry& e = entry_at(h);
    std::memset(e.name, 0, sizeof e.name);
    std::memset(e.ext, 0, sizeof e.ext);
    std::memcpy(e.name, name, std::strlen(name));
    std::memcpy(e.ext, ext, std::strlen(ext));
    e.name_changed = 1;
    e.ext_changed = 1;
  }

  static std::string shown(Handle h) {
    const FileEntry& e = entry_at(h);
    std::string s(e.name, strnlen(e.name, 8));
    size_t n = strnlen(e.ext, 3);
    if (n > 0) s.append(1, '.').append(e.ext, n);
    return s;
  }

  std::string listing() const {
    std::string names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names += entry.path().filename().string() + "|";
    return names;
  }
};

struct RenameCase {
  const char* label;
  const char* host;
  const char* pattern;
  const char* name;  // as typed into the fixed fields
  const char* ext;
  int result;
  const char* host_after;   // the file's host name afterwards
  const char* shown_after;  // the line's name afterwards
};

class RenameStep : public ApplySteps, public ::testing::WithParamInterface<RenameCase> {};

TEST_P(RenameStep, Cases) {
  const RenameCase& c = GetParam();
  dir.file("taken.txt", "other");
  Handle h = entry_for(c.host, c.pattern);
  type_name(h, c.name, c.ext);
  EXPECT_EQ(apply_rename(h), c.result);
  EXPECT_TRUE(fs::exists(dir.host(c.host_after))) << listing();
  EXPECT_EQ(shown(h), c.shown_after);
  const FileEntry& e = entry_at(h);
  EXPECT_EQ(e.message, c.result);
  EXPECT_EQ(e.name_changed, c.result == 0 ? 0 : 1);
  EXPECT_EQ(e.description_changed, c.result == 0 ? 1 : 0);
  if (c.result == 0) {
    // The line names the file: the disk name resolves to it.
    std::string full = "C:\\" + shown(h);
    uint16_t a = 0;
    EXPECT_EQ(dos_get_file_attributes(full.c_str(), &a), DOS_OK) << full;
    EXPECT_EQ(std::string(e.disk_name, strnlen(e.disk_name, 8)), std::string(e.name, strnlen(e.name, 8)));
  }
  EXPECT_EQ(content_of(dir.host("taken.txt")), "other") << "the file in the way is untouched";
}

INSTANTIATE_TEST_SUITE_P(
    Table, RenameStep,
    ::testing::Values(
        RenameCase{"Simple", "alpha.txt", "ALPHA.TXT", "BETA", "TXT", 0, "beta.txt", "BETA.TXT"},
        RenameCase{"LowerCaseTyped", "alpha.txt", "ALPHA.TXT", "gamma", "doc", 0, "gamma.doc", "GAMMA.DOC"},
        RenameCase{"LeadingBlanks", "alpha.txt", "ALPHA.TXT", "  DELTA", " T", 0, "delta.t", "DELTA.T"},
        RenameCase{"DropExtension", "alpha.txt", "ALPHA.TXT", "ALPHA", "", 0, "alpha", "ALPHA"},
        RenameCase{"TwoWords", "alpha.txt", "ALPHA.TXT", "AL PHA", "TXT", -12, "alpha.txt", "AL PHA.TXT"},
        RenameCase{"TwoWordsInExtension", "alpha.txt", "ALPHA.TXT", "ALPHA", "T X", -12, "alpha.txt", "ALPHA.T X"},
        RenameCase{"NeverOverAnExistingFile", "alpha.txt", "ALPHA.TXT", "taken", "txt", -35, "alpha.txt",
                   "TAKEN.TXT"},
        RenameCase{"AllBlank", "alpha.txt", "ALPHA.TXT", "    ", "   ", -35, "alpha.txt", ""},
        RenameCase{"DotFileKeepsItsDot", ".bashrc", "BASHRC", "PROFILE", "", 0, ".profile", "PROFILE"},
        RenameCase{"AliasBothChanged", "My Long File Name.txt", "M*.TXT", "SHORT", "DOC", 0, "short.doc",
                   "SHORT.DOC"}),
    [](const auto& info) { return std::string(info.param.label); });

// The kept half is typed as the alias shows it; the line then shows the
// alias of the new host name, which a re-read gives it too.  An extension
// too long for an alias shows as none, and keeping none keeps it.
TEST_F(ApplySteps, AliasKeptExtensionKeepsTheHostExtension) {
  Handle h = entry_for("notes.markdown", "N*");
  ASSERT_STREQ(entry_at(h).ext, "");
  type_name(h, "TODO", "");
  ASSERT_EQ(apply_rename(h), 0);
  EXPECT_TRUE(fs::exists(dir.host("todo.markdown"))) << listing();
  EXPECT_EQ(shown(h).find('.'), std::string::npos);
  EXPECT_EQ(shown(h).substr(0, 1), "T");
  EXPECT_EQ(shown(h).substr(6, 1), "~");
  uint16_t a = 0;
  EXPECT_EQ(dos_get_file_attributes(("C:\\" + shown(h)).c_str(), &a), DOS_OK);
}

TEST_F(ApplySteps, AliasKeptStemKeepsTheHostStem) {
  Handle h = entry_for("My Long File Name.txt", "M*.TXT");
  const std::string alias_stem(entry_at(h).name, strnlen(entry_at(h).name, 8));
  type_name(h, alias_stem.c_str(), "BAK");
  ASSERT_EQ(apply_rename(h), 0);
  EXPECT_TRUE(fs::exists(dir.host("My Long File Name.bak"))) << listing();
  EXPECT_FALSE(fs::exists(dir.host("My Long File Name.txt")));
  EXPECT_EQ(shown(h).substr(0, 8), alias_stem);
  EXPECT_EQ(shown(h).substr(shown(h).size() - 4), ".BAK");
  // A re-read gives the file the name the line shows.
  dos::clear_directory_cache();
  FindBuffer found{};
  dos_set_dta(&found);
  ASSERT_EQ(dos_find_first("C:\\M*.BAK", 0), DOS_OK);
  dos_set_dta(nullptr);
  EXPECT_EQ(std::string(found.name), shown(h));
}

TEST_F(ApplySteps, RefusedRenameKeepsTheNewNameAndACorrectedOneSucceeds) {
  dir.file("taken.txt", "other");
  Handle h = entry_for("alpha.txt", "ALPHA.TXT");
  type_name(h, "taken", "txt");
  EXPECT_EQ(apply_rename(h), ERR_INVALID_RENAME);
  EXPECT_EQ(shown(h), "TAKEN.TXT");
  // Attributes go to the file on disk, not to the name the line now shows.
  entry_at(h).attribute = ATTR_ARCHIVE | ATTR_READ_ONLY;
  EXPECT_EQ(apply_attributes(h), 0);
  struct stat st {};
  stat(dir.host("alpha.txt").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0222, 0u);
  stat(dir.host("taken.txt").c_str(), &st);
  EXPECT_NE(st.st_mode & 0200, 0u);
  type_name(h, "OMEGA", "TXT");
  EXPECT_EQ(apply_rename(h), 0);
  EXPECT_TRUE(fs::exists(dir.host("omega.txt")));
  EXPECT_FALSE(fs::exists(dir.host("alpha.txt")));
}

TEST_F(ApplySteps, AttributesThroughModeAndExtendedAttribute) {
  Handle h = entry_for("alpha.txt", "ALPHA.TXT");
  entry_at(h).attribute = ATTR_SYSTEM | ATTR_HIDDEN;
  entry_at(h).attribute_changed = 1;
  EXPECT_EQ(apply_attributes(h), 0);
  EXPECT_EQ(entry_at(h).attribute_changed, 0);
  char value[32] = {};
  ASSERT_GT(getxattr(dir.host("alpha.txt").c_str(), "user.DOSATTRIB", value, sizeof value), 0);
  EXPECT_STREQ(value, "0x6");
  // A refused change (a volume bit) shows its code, and the line the
  // attributes on disk.
  Handle dot = entry_for("sub/x", "SUB");
  std::strcpy(entry_at(dot).name, "SUB");
  entry_at(dot).attribute = ATTR_DIRECTORY | ATTR_VOLUME;
  entry_at(dot).attribute_changed = 1;
  EXPECT_EQ(apply_attributes(dot), ERR_INVALID_ATTRIBUTE_CHANGE);
  EXPECT_EQ(entry_at(dot).attribute, ATTR_DIRECTORY);
  EXPECT_EQ(entry_at(dot).disk_attribute, ATTR_DIRECTORY);
  EXPECT_EQ(entry_at(dot).attribute_changed, 0);
  EXPECT_EQ(entry_at(dot).message, ERR_INVALID_ATTRIBUTE_CHANGE);
}

struct DateCase {
  const char* label;
  int year, month, day, hour, minute;  // as the user typed them (two-digit year)
  int result;
  int full_year;  // what the file shows afterwards, when it succeeded
};

class DateStep : public ApplySteps, public ::testing::WithParamInterface<DateCase> {};

TEST_P(DateStep, Cases) {
  const DateCase& c = GetParam();
  Handle h = entry_for("alpha.txt", "ALPHA.TXT");
  dir.set_mtime("alpha.txt", 2001, 6, 1, 12, 30, 17);
  struct stat before {};
  stat(dir.host("alpha.txt").c_str(), &before);
  FileEntry& e = entry_at(h);
  e.year = bcd(c.year);
  e.month = c.month < 0 ? 0x1A : bcd(c.month);
  e.day = bcd(c.day);
  e.hour = bcd(c.hour);
  e.minute = c.minute < 0 ? 0x5A : bcd(c.minute);
  e.time_changed = 1;
  EXPECT_EQ(apply_date_time(h), c.result);
  EXPECT_EQ(e.time_changed, c.result == 0 ? 0 : 1);
  struct stat after {};
  stat(dir.host("alpha.txt").c_str(), &after);
  EXPECT_EQ(after.st_atim.tv_sec, before.st_atim.tv_sec) << "the access time stays";
  if (c.result != 0) {
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(e.message, c.result);
    return;
  }
  tm local{};
  localtime_r(&after.st_mtim.tv_sec, &local);
  EXPECT_EQ(local.tm_year + 1900, c.full_year);
  EXPECT_EQ(local.tm_mon + 1, c.month);
  EXPECT_EQ(local.tm_mday, c.day);
  EXPECT_EQ(local.tm_hour, c.hour);
  EXPECT_EQ(local.tm_min, c.minute);
  EXPECT_EQ(local.tm_sec, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, DateStep,
                         ::testing::Values(DateCase{"Year2001Changes", 1, 6, 1, 14, 45, 0, 2001},
                                           DateCase{"Year1985", 85, 3, 9, 8, 0, 0, 1985},
                                           DateCase{"Year2079", 79, 12, 31, 23, 59, 0, 2079},
                                           DateCase{"LeapDay2000", 0, 2, 29, 10, 0, 0, 2000},
                                           DateCase{"NoLeapDay2001", 1, 2, 29, 10, 0, -28, 0},
                                           DateCase{"ThirtyFirstFebruary", 91, 2, 31, 10, 0, -28, 0},
                                           DateCase{"ThirtyFirstApril", 91, 4, 31, 10, 0, -28, 0},
                                           DateCase{"MonthThirteen", 91, 13, 1, 10, 0, -28, 0},
                                           DateCase{"MonthNotBcd", 91, -1, 1, 10, 0, -28, 0},
                                           DateCase{"DayZero", 91, 1, 0, 10, 0, -28, 0},
                                           DateCase{"Hour24", 91, 1, 1, 24, 0, -29, 0},
                                           DateCase{"MinuteNotBcd", 91, 1, 1, 10, -1, -29, 0}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(ApplySteps, ReadOnlyFileCannotAlterDateTime) {
  Handle h = entry_for("locked.txt", "LOCKED.TXT");
  chmod(dir.host("locked.txt").c_str(), 0444);
  entry_at(h).date_changed = 1;
  EXPECT_EQ(apply_date_time(h), ERR_CANNOT_ALTER_DATE_TIME);
  EXPECT_EQ(entry_at(h).date_changed, 1);
  EXPECT_EQ(entry_at(h).message, ERR_CANNOT_ALTER_DATE_TIME);
}

}  // namespace
}  // namespace kivo::test
