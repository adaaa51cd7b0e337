// Building a level's list from a file specification: what each entry holds
// (split name, attribute, BCD size and date, the disk_ copies, the batch
// chain), the level's counters and groups in replace and add mode, the
// refusals (-4, -6, -12, -13, -19, -20), no-match handling (-7 with the "."
// placeholder in replace mode, nothing changed in add mode), running out of
// entries (-8), the description-file filter, the attribute mask, the view
// reset, and hostile directories (unreadable, vanished, link loops,
// dangling links, control bytes in names) that must never crash the build.
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/message_codes.h"
#include "core/edit_state.h"
#include "lists/file_list.h"
#include "lists/list_fixture.h"
#include "core/arena.h"

namespace kivo::test {
namespace {

using Names = std::vector<std::string>;

// C:\LIST\ holds three files (10, 200 and 3000 bytes); C:\OTHER\ two more.
class FileListTest : public TwoDriveTest {
 protected:
  // The sizes are chosen so that sums tell which files were counted: LIST adds up to 10 + 200 +
  // 3000 = 3210 bytes, OTHER to 7 + 5 = 12. The files exist before a test calls start().
  void SetUp() override {
    c.file("list/a.txt", std::string(10, 'a'));
    c.file("list/b.dat", std::string(200, 'b'));
    c.file("list/c", std::string(3000, 'c'));
    c.file("other/x.txt", std::string(7, 'x'));
    c.file("other/y.txt", std::string(5, 'y'));
  }

  // Counts by walking next until handle 0, not by reading entry_count, so a test can hold the real
  // chain against the counter. The two may differ: after a failed replace the list has one entry
  // while the counter still says 5.
  static int list_length() {
    int n = 0;
    for (Handle h = level_stack.current_level->first_entry; h != 0; h = entry_at(h).next) ++n;
    return n;
  }

  // prev and next agree along the whole list, and the ends are terminated.
  static void expect_list_consistent() {
    const Level& level = *level_stack.current_level;
    // Starting from 0 demands that the first entry's prev is 0. For an empty list it also demands
    // that last_entry is 0.
    Handle previous = 0;
    for (Handle h = level.first_entry; h != 0; h = entry_at(h).next) {
      EXPECT_EQ(entry_at(h).prev, previous);
      previous = h;
    }
    EXPECT_EQ(level.last_entry, previous);
  }

  // The entries of a group along batch_next.
  static Names batch_names(const Group& g) {
    Names names;
    // Stays 0 when the group has no entries, so the check after the walk then requires last_entry
    // to be 0 as well.
    Handle last = 0;
    for (Handle h = g.first_entry; h != 0; h = entry_at(h).batch_next) {
      const FileEntry& e = entry_at(h);
      // The entry stores the extension without its dot, so the dot is put back here. An entry with
      // no extension is given bare, as "C" and the dot entries are, which makes the result
      // comparable with listed_names().
      names.push_back(e.ext[0] != '\0' ? std::string(e.name) + "." + e.ext : std::string(e.name));
      last = h;
    }
    EXPECT_EQ(last, g.last_entry);
    return names;
  }
};

TEST_F(FileListTest, StarDotStarListsFilesAndDotEntries) {
  start();
  // A handle left over from an earlier list. Replace mode has to set it to 0, since the entries
  // such a handle could name are released.
  editing.clipboard_entry = 77;
  // The search needs a transfer area for its results. The caller's own is set beforehand so that
  // the last check can show that the build put it back.
  FindBuffer callers_dta{};
  dos_set_dta(&callers_dta);

  ASSERT_EQ(build_file_list("C:\\LIST\\*.*", LIST_REPLACE), 0);

  const Level& level = *level_stack.current_level;
  EXPECT_EQ(listed_names(), (Names{".", "..", "A.TXT", "B.DAT", "C"}));
  // The two dot entries count as entries, 3 files + 2 = 5, but add nothing to the bytes: the total
  // is the 3210 of the files alone.
  EXPECT_EQ(level.entry_count, 5u);
  EXPECT_EQ(level.total_bytes, 3210u);
  ASSERT_EQ(level.group_count, 1);
  const Group& g = level.groups[0];
  // The specification is kept in four pieces: the path has a backslash at both ends, and the
  // extension pattern keeps its dot, ".*", unlike the ext field of an entry.
  EXPECT_STREQ(g.drive, "C:");
  EXPECT_STREQ(g.path, "\\LIST\\");
  EXPECT_STREQ(g.name_pattern, "*");
  EXPECT_STREQ(g.ext_pattern, ".*");
  // With a single group the group's ends are the level's ends, and the batch chain visits the same
  // entries in the same order as next.
  EXPECT_EQ(g.first_entry, level.first_entry);
  EXPECT_EQ(g.last_entry, level.last_entry);
  EXPECT_EQ(batch_names(g), listed_names());
  expect_list_consistent();

  for (Handle h = level.first_entry; h != 0; h = entry_at(h).next) {
    EXPECT_STREQ(entry_at(h).drive, "C:");
    EXPECT_EQ(entry_at(h).group, 0);
  }
  const FileEntry& dot = entry_at(find_listed("."));
  EXPECT_NE(dot.attribute & ATTR_DIRECTORY, 0);
  // A directory's size field holds a mark instead of a byte count, so it is tested with
  // is_directory_size and not read through entry_size.
  EXPECT_TRUE(is_directory_size(dot));
  ASSERT_NE(find_listed(".."), 0u);

  const FileEntry& a = entry_at(find_listed("A", "TXT"));
  EXPECT_EQ(entry_size(a), 10u);
  EXPECT_EQ(a.attribute & ATTR_DIRECTORY, 0);
  // All eight bytes are compared, because the padding after a short name must be zero too. A
  // string comparison would stop at the first zero and miss leftovers from an entry used before.
  EXPECT_EQ(std::memcmp(a.disk_name, "A\0\0\0\0\0\0\0", 8), 0);
  EXPECT_EQ(std::memcmp(a.disk_ext, "TXT", 3), 0);
  // Right after reading, the disk_ copies equal the editable fields. A difference between the two
  // can then only come from a later change.
  EXPECT_EQ(a.disk_attribute, a.attribute);
  const FileEntry& plain = entry_at(find_listed("C"));
  EXPECT_EQ(entry_size(plain), 3000u);
  EXPECT_EQ(plain.ext[0], '\0');

  EXPECT_EQ(view.cursor_entry, level.first_entry);
  EXPECT_EQ(view.top_entry, level.first_entry);
  EXPECT_EQ(view.bottom_entry, level.last_entry);
  // The handle 0 stands for no entry, so the view remembers no painted top from the list that was
  // replaced.
  EXPECT_EQ(view.painted_top_entry, 0u);
  EXPECT_EQ(editing.clipboard_entry, 0u);
  // The build leaves the path of the directory's description file in the shared path buffer,
  // whatever the buffer held before.
  EXPECT_STREQ(session.path_buffer, "C:\\LIST\\DESCRIPT.ION");
  EXPECT_EQ(dos_get_dta(), &callers_dta);
}

TEST_F(FileListTest, ReadingAgainReusesTheReleasedEntries) {
  start();
  ASSERT_EQ(build_file_list("C:\\LIST\\*.*", LIST_REPLACE), 0);
  // The end of the memory carved from the arena so far. A second read that took new memory would
  // move it. It stays put only if all five entries come from those released by the replace.
  Handle carved_up_to = arena.mem_fnext;
  ASSERT_EQ(build_file_list("C:\\LIST\\*.*", LIST_REPLACE), 0);
  EXPECT_EQ(arena.mem_fnext, carved_up_to);
  EXPECT_EQ(level_stack.current_level->entry_count, 5u);
  EXPECT_EQ(level_stack.current_level->total_bytes, 3210u);
  EXPECT_EQ(level_stack.current_level->group_count, 1);
  EXPECT_EQ(list_length(), 5);
  expect_list_consistent();
}

TEST_F(FileListTest, DatesAndTimesAreBcdFromTheModificationTime) {
  struct DateCase {
    const char* file;
    int year, month, day, hour, minute;
    // Two decimal digits to a byte, each digit in its own half: 58 minutes is 58h, not 3Ah. The
    // year keeps its last two digits, so 1999 is 99h and 2001 is 01h.
    uint8_t bcd[5];  // year, month, day, hour, minute
  };
  const DateCase cases[] = {
      {"d1", 1999, 12, 31, 23, 58, {0x99, 0x12, 0x31, 0x23, 0x58}},
      {"d2", 2001, 2, 3, 4, 5, {0x01, 0x02, 0x03, 0x04, 0x05}},
      {"d3", 1980, 1, 1, 0, 0, {0x80, 0x01, 0x01, 0x00, 0x00}},
      {"d4", 1975, 6, 15, 12, 30, {0x80, 0x01, 0x01, 0x00, 0x00}},  // before 1980
  };
  for (const DateCase& t : cases) {
    c.file(std::string("dates/") + t.file);
    // The 59 seconds have no place in the five bytes, and the expected minute shows that they are
    // not rounded up into it.
    c.set_mtime(std::string("dates/") + t.file, t.year, t.month, t.day, t.hour, t.minute, 59);
  }
  start();
  // D* matches the four files but neither "." nor "..", hence a count of exactly 4.
  ASSERT_EQ(build_file_list("C:\\DATES\\D*", LIST_REPLACE), 0);
  ASSERT_EQ(level_stack.current_level->entry_count, 4u);
  for (const DateCase& t : cases) {
    SCOPED_TRACE(t.file);
    std::string name = t.file;
    // The host names are lower case while the entries hold upper case. The cast is needed because
    // toupper is defined for unsigned char values and EOF only.
    for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    Handle h = find_listed(name);
    ASSERT_NE(h, 0u);
    const FileEntry& e = entry_at(h);
    const uint8_t got[5] = {e.year, e.month, e.day, e.hour, e.minute};
    EXPECT_EQ(std::memcmp(got, t.bcd, 5), 0);
    // The disk copies split the same five bytes: year, month and day in disk_date, hour and minute
    // in disk_time.
    EXPECT_EQ(std::memcmp(e.disk_date, t.bcd, 3), 0);
    EXPECT_EQ(std::memcmp(e.disk_time, t.bcd + 3, 2), 0);
  }
}

TEST_F(FileListTest, SizesPastThirtyTwoBitsAreKeptWholeAndCountInFull) {
  c.sized_file("big/huge", 123456789);
  // 32 bits end at 4294967295. Cut to them, this size would come out as 4700000000 - 4294967296 =
  // 405032704.
  c.sized_file("big/sparse", 4700000000ull);  // past 32 bits
  c.file("big/one", "1");
  start();
  ASSERT_EQ(build_file_list("C:\\BIG\\*.*", LIST_REPLACE), 0);
  EXPECT_EQ(entry_size(entry_at(find_listed("HUGE"))), 123456789u);
  EXPECT_EQ(entry_size(entry_at(find_listed("SPARSE"))), 4700000000ull);
  // 123456789 + 4700000000 + 1: the level's sum must be as wide as the sizes, since this total
  // passes 32 bits too.
  EXPECT_EQ(level_stack.current_level->total_bytes, 4823456790ull);
}

TEST_F(FileListTest, DescriptionFileIsLeftOutOnlyWhenTheOptionIsOn) {
  // Its 50 bytes make a wrong count visible: 3210 with the file left out, 3260 with it listed.
  c.file("list/descript.ion", std::string(50, 'd'));
  start();
  ASSERT_EQ(profile.options.x_dscr, 1);
  ASSERT_EQ(build_file_list("C:\\LIST\\*.*", LIST_REPLACE), 0);
  EXPECT_EQ(find_listed("DESCRIPT", "ION"), 0u);
  EXPECT_EQ(level_stack.current_level->entry_count, 5u);
  EXPECT_EQ(level_stack.current_level->total_bytes, 3210u);
  // The batch chain is checked apart from the counters, since a left-out file must not stay
  // reachable through it either.
  EXPECT_EQ(batch_names(level_stack.current_level->groups[0]).size(), 5u);

  profile.options.x_dscr = false;
  ASSERT_EQ(build_file_list("C:\\LIST\\*.*", LIST_REPLACE), 0);
  EXPECT_NE(find_listed("DESCRIPT", "ION"), 0u);
  EXPECT_EQ(level_stack.current_level->entry_count, 6u);
  EXPECT_EQ(level_stack.current_level->total_bytes, 3260u);
}

TEST_F(FileListTest, NoMatchInReplaceModeLeavesPlaceholderAndOldCounters) {
  // Makes D: a drive where the pattern matches something and the list would still be empty after
  // the description file is filtered out.
  d.file("descript.ion", "only the description file");
  start();
  ASSERT_EQ(build_file_list("C:\\LIST\\*.*", LIST_REPLACE), 0);
  FindBuffer callers_dta{};
  dos_set_dta(&callers_dta);

  // Nothing matches, and a directory whose only file is the hidden
  // description file: both are "no files selected".
  for (const char* spec : {"C:\\LIST\\*.ZZZ", "D:\\*.*", "C:\\NOWHERE\\*.*"}) {
    SCOPED_TRACE(spec);
    EXPECT_EQ(build_file_list(spec, LIST_REPLACE), ERR_NO_FILES_SELECTED);
    const Level& level = *level_stack.current_level;
    // The old list is gone although the read failed, and the placeholder keeps the level from
    // being empty. From the second specification on, it is the earlier placeholder that gets
    // replaced, and there must still be just one.
    ASSERT_EQ(list_length(), 1);
    const FileEntry& placeholder = entry_at(level.first_entry);
    EXPECT_STREQ(placeholder.name, ".");
    // The drive comes from the group header that stays, not from the failed specification: it is
    // C: even after D:\*.*.
    EXPECT_STREQ(placeholder.drive, "C:");
    EXPECT_TRUE(is_directory_size(placeholder));
    EXPECT_EQ(level.group_count, 1);
    EXPECT_STREQ(level.groups[0].path, "\\LIST\\");
    // The counters still describe the last successful read, so they do not match the one entry in
    // the list now.
    EXPECT_EQ(level.entry_count, 5u);
    EXPECT_EQ(level.total_bytes, 3210u);
    // The old group's entries are gone: no handle of them may remain.
    EXPECT_EQ(level.groups[0].first_entry, 0u);
    EXPECT_EQ(level.groups[0].last_entry, 0u);
    EXPECT_EQ(view.cursor_entry, level.first_entry);
    EXPECT_EQ(view.top_entry, level.first_entry);
    EXPECT_EQ(view.bottom_entry, level.last_entry);
    EXPECT_EQ(view.painted_top_entry, 0u);
    EXPECT_EQ(dos_get_dta(), &callers_dta);
  }
}

TEST_F(FileListTest, NoMatchOnALevelNeverReadGivesAPlaceholderWithoutDrive) {
  start();
  EXPECT_EQ(build_file_list("C:\\LIST\\*.ZZZ", LIST_REPLACE), ERR_NO_FILES_SELECTED);
  ASSERT_EQ(list_length(), 1);
  const FileEntry& placeholder = entry_at(level_stack.current_level->first_entry);
  EXPECT_STREQ(placeholder.name, ".");
  // With no group read before, there is no header to take a drive from, so the field is empty and
  // the counters stay at zero.
  EXPECT_EQ(placeholder.drive[0], '\0');
  EXPECT_EQ(level_stack.current_level->group_count, 0);
  EXPECT_EQ(level_stack.current_level->entry_count, 0u);
}

TEST_F(FileListTest, NoMatchInAddModeChangesNothing) {
  start();
  ASSERT_EQ(build_file_list("C:\\LIST\\*.*", LIST_REPLACE), 0);
  Handle first = level_stack.current_level->first_entry;
  Handle last = level_stack.current_level->last_entry;
  // Both view fields get values that a successful build would overwrite, the cursor with the first
  // entry and the painted top with 0. Their survival shows that the view was not reset.
  view.cursor_entry = last;
  view.painted_top_entry = 5;
  EXPECT_EQ(build_file_list("C:\\OTHER\\*.ZZZ", LIST_ADD), ERR_NO_FILES_SELECTED);
  EXPECT_EQ(level_stack.current_level->first_entry, first);
  EXPECT_EQ(level_stack.current_level->last_entry, last);
  EXPECT_EQ(level_stack.current_level->group_count, 1);
  EXPECT_EQ(level_stack.current_level->entry_count, 5u);
  EXPECT_EQ(level_stack.current_level->groups[0].first_entry, first);
  EXPECT_EQ(view.cursor_entry, last);
  EXPECT_EQ(view.painted_top_entry, 5u);
}

TEST_F(FileListTest, AddAppendsAGroupAndPutsTheCursorOnTheWholeListsFirstEntry) {
  start();
  ASSERT_EQ(build_file_list("C:\\LIST\\*.TXT", LIST_REPLACE), 0);
  Handle first = level_stack.current_level->first_entry;
  ASSERT_EQ(build_file_list("C:\\OTHER\\*.TXT", LIST_ADD), 0);

  const Level& level = *level_stack.current_level;
  EXPECT_EQ(listed_names(), (Names{"A.TXT", "X.TXT", "Y.TXT"}));
  ASSERT_EQ(level.group_count, 2);
  EXPECT_STREQ(level.groups[1].path, "\\OTHER\\");
  // next runs through both groups, but batch_next ends at the group's own last entry, so A.TXT
  // does not lead on to X.TXT.
  EXPECT_EQ(batch_names(level.groups[0]), (Names{"A.TXT"}));
  EXPECT_EQ(batch_names(level.groups[1]), (Names{"X.TXT", "Y.TXT"}));
  EXPECT_EQ(entry_at(find_listed("A", "TXT")).group, 0);
  EXPECT_EQ(entry_at(find_listed("X", "TXT")).group, 1);
  EXPECT_EQ(level.entry_count, 3u);
  // A.TXT's 10 bytes plus 7 and 5 from OTHER: add mode carries the counters on instead of starting
  // them again.
  EXPECT_EQ(level.total_bytes, 22u);
  EXPECT_EQ(level.first_entry, first);
  EXPECT_EQ(view.cursor_entry, first);
  EXPECT_EQ(view.top_entry, first);
  EXPECT_EQ(view.bottom_entry, level.last_entry);
  expect_list_consistent();
}

TEST_F(FileListTest, AddRefusesASecondGroupOfTheSameDirectoryAndATenthGroup) {
  for (int i = 1; i <= 9; ++i) {
    std::string path = "g";  // not "g" + ...: a false -Wrestrict in GCC 12 -O3
    path += std::to_string(i);
    c.file(path + "/f.txt", "f");
  }
  start();
  ASSERT_EQ(build_file_list("C:\\LIST\\*.TXT", LIST_REPLACE), 0);
  // Patterns are not compared: same drive and path is the same group.
  EXPECT_EQ(build_file_list("C:\\LIST\\*.DAT", LIST_ADD), ERR_GROUP_ALREADY_IN_LIST);
  // Neither the letter case nor the missing pattern makes this another group: a bare directory
  // name stands for that directory's files.
  EXPECT_EQ(build_file_list("c:\\list", LIST_ADD), ERR_GROUP_ALREADY_IN_LIST);
  EXPECT_EQ(level_stack.current_level->group_count, 1);
  EXPECT_EQ(level_stack.current_level->entry_count, 1u);

  // With the group of LIST these eight make nine, the most a level holds. The directory G9 is left
  // for the refusal.
  for (int i = 1; i <= 8; ++i) {
    std::string spec = "C:\\G" + std::to_string(i) + "\\*.*";
    ASSERT_EQ(build_file_list(spec.c_str(), LIST_ADD), 0) << spec;
  }
  ASSERT_EQ(level_stack.current_level->group_count, 9);
  uint32_t count = level_stack.current_level->entry_count;
  EXPECT_EQ(build_file_list("C:\\G9\\*.*", LIST_ADD), ERR_MAXIMUM_GROUPS);
  EXPECT_EQ(level_stack.current_level->group_count, 9);
  EXPECT_EQ(level_stack.current_level->entry_count, count);
  // Replace mode starts over with one group.
  ASSERT_EQ(build_file_list("C:\\G9\\*.TXT", LIST_REPLACE), 0);
  EXPECT_EQ(level_stack.current_level->group_count, 1);
  EXPECT_EQ(listed_names(), (Names{"F.TXT"}));
}

TEST_F(FileListTest, BadSpecificationsAreMappedAndChangeNothing) {
  start();
  ASSERT_EQ(build_file_list("C:\\LIST\\*.*", LIST_REPLACE), 0);
  Handle first = level_stack.current_level->first_entry;
  struct ErrorCase {
    const char* text;
    int code;
  };
  // 3 + 62 + 1 + 61 + 4 = 131 characters in all. The string is a named variable because the table
  // below keeps only a pointer into it.
  const std::string too_long = "C:\\" + std::string(62, 'P') + "\\" + std::string(61, 'Q') + "\\*.*";
  const ErrorCase cases[] = {
      {"AB:", ERR_INVALID_DRIVE},        {"1:*.*", ERR_INVALID_DRIVE},
      {"C:\\LIST\\", ERR_INVALID_PATH},  {"C:\\NOPE\\..\\*.*", ERR_INVALID_PATH},
      {".TXT", ERR_INVALID_NAME},        {"C:\\ABCDEFGHI", ERR_INVALID_NAME},
      {"A.TEXT", ERR_INVALID_EXTENSION}, {too_long.c_str(), ERR_INVALID_PATH},
  };
  for (const ErrorCase& t : cases) {
    SCOPED_TRACE(t.text);
    // A specification that cannot be parsed is refused before the old list is released, so replace
    // mode loses nothing here, unlike a valid one that matches no file.
    for (int mode : {LIST_REPLACE, LIST_ADD}) {
      EXPECT_EQ(build_file_list(t.text, mode), t.code);
      EXPECT_EQ(level_stack.current_level->first_entry, first);
      EXPECT_EQ(level_stack.current_level->group_count, 1);
      EXPECT_EQ(level_stack.current_level->entry_count, 5u);
    }
  }
}

TEST_F(FileListTest, BlankSpecificationChangesNothingAndTrailingBlanksAreIgnored) {
  start();
  ASSERT_EQ(build_file_list("C:\\LIST\\*.*", LIST_REPLACE), 0);
  Handle first = level_stack.current_level->first_entry;
  // Moved off the first entry, where a build would put it, so that a needless rebuild would show.
  view.cursor_entry = level_stack.current_level->last_entry;
  // A blank text is not an error: it returns 0 in either mode, and the caller cannot tell from the
  // code that nothing was read.
  EXPECT_EQ(build_file_list(" \t  ", LIST_REPLACE), 0);
  EXPECT_EQ(build_file_list("", LIST_ADD), 0);
  EXPECT_EQ(level_stack.current_level->first_entry, first);
  EXPECT_EQ(view.cursor_entry, level_stack.current_level->last_entry);
  EXPECT_EQ(level_stack.current_level->group_count, 1);

  ASSERT_EQ(build_file_list("  C:\\LIST\\*.TXT   ", LIST_REPLACE), 0);
  EXPECT_EQ(listed_names(), (Names{"A.TXT"}));
}

TEST_F(FileListTest, TheSpecificationMayComeFromThePathBuffer) {
  start();
  // The build writes the description file's path into this same buffer, so it must have taken what
  // it needs from the text before then.
  std::strcpy(session.path_buffer, "C:\\LIST\\*.DAT");
  ASSERT_EQ(build_file_list(session.path_buffer, LIST_REPLACE), 0);
  EXPECT_EQ(listed_names(), (Names{"B.DAT"}));
}

TEST_F(FileListTest, RunningOutOfEntriesKeepsThoseReadSoFar) {
  // f1000 to f1599 fit in eight characters, so each file keeps a name of its own. With the two dot
  // entries a full read would give 602.
  for (int i = 0; i < 600; ++i) c.file("many/f" + std::to_string(1000 + i));
  start("", 4096);
  FindBuffer callers_dta{};
  dos_set_dta(&callers_dta);

  EXPECT_EQ(build_file_list("C:\\MANY\\*.*", LIST_REPLACE), ERR_NO_MEMORY);
  const Level& level = *level_stack.current_level;
  int kept = list_length();
  EXPECT_GT(kept, 400);
  EXPECT_LT(kept, 602);
  // At most DIR_PARA paragraphs are left, which shows that the read went on until the memory was
  // used up.
  EXPECT_LT(free_paragraphs(), DIR_PARA + 1);
  expect_list_consistent();
  EXPECT_STREQ(entry_at(level.first_entry).name, ".");
  // They are the level's one group, under its own header: an edit of one is
  // applied in the directory it came from.
  ASSERT_EQ(level.group_count, 1);
  EXPECT_STREQ(level.groups[0].path, "\\MANY\\");
  EXPECT_EQ(level.groups[0].first_entry, level.first_entry);
  EXPECT_EQ(level.groups[0].last_entry, level.last_entry);
  EXPECT_EQ(level.entry_count, static_cast<uint32_t>(kept));
  // The files were created without content, so only entry_count shows how much was read.
  EXPECT_EQ(level.total_bytes, 0u);
  EXPECT_EQ(dos_get_dta(), &callers_dta);
  // The view must not point at entries released by this read.
  EXPECT_EQ(view.cursor_entry, level.first_entry);
  EXPECT_EQ(view.top_entry, level.first_entry);
}

// A group that does not fit is refused whole: the entries read before the
// memory ran out would stand under no group header, their edits never
// applied.  The level is as it was, and the memory is free again.
TEST_F(FileListTest, RunningOutOfEntriesInAddModeLeavesTheLevelsCounters) {
  for (int i = 0; i < 600; ++i) c.file("many/f" + std::to_string(1000 + i));
  c.file("few/one");
  start("", 4096);
  ASSERT_EQ(build_file_list("C:\\LIST\\*.*", LIST_REPLACE), 0);
  // The handle and the names are taken before the failing add, to show that the same entries are
  // still there and not merely as many.
  Handle first = level_stack.current_level->first_entry;
  Names before = listed_names();

  EXPECT_EQ(build_file_list("C:\\MANY\\*.*", LIST_ADD), ERR_NO_MEMORY);
  const Level& level = *level_stack.current_level;
  EXPECT_EQ(list_length(), static_cast<int>(before.size()));
  EXPECT_EQ(listed_names(), before);
  // The refused group would have had index 1. No entry may carry it, as the level has no header
  // for it.
  for (Handle e = level.first_entry; e != 0; e = entry_at(e).next)
    EXPECT_EQ(entry_at(e).group, 0) << entry_at(e).name;
  EXPECT_EQ(level.first_entry, first);
  Names after = listed_names();
  EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
  EXPECT_EQ(level.group_count, 1);
  EXPECT_EQ(level.entry_count, 5u);
  EXPECT_EQ(level.total_bytes, 3210u);
  EXPECT_EQ(view.cursor_entry, first);
  expect_list_consistent();
  // The refused entries are free for the next group, which is read whole:
  // the arena itself has no room left for it.
  ASSERT_EQ(build_file_list("C:\\FEW\\*.*", LIST_ADD), 0);
  EXPECT_EQ(level.group_count, 2);
  // The file "one" and the directory's two dot entries make the three.
  EXPECT_EQ(list_length(), static_cast<int>(before.size()) + 3);
  expect_list_consistent();
}

TEST_F(FileListTest, AttributeMaskFiltersHiddenSystemAndDirectories) {
  c.file("mask/plain", "p");
  // The leading dot is what makes the file hidden. It is not part of the listed name, which is
  // HIDDEN.
  c.file("mask/.hidden", "h");
  c.file("mask/sys", "s");
  c.dir("mask/sub");
  // The system attribute is stored as text in an extended attribute. Where the file system refuses
  // it, sys is an ordinary file and every mask lists it, hence the two columns of expected names.
  bool has_system = setxattr(c.host("mask/sys").c_str(), "user.DOSATTRIB", "0x04", 4, 0) == 0;
  start();

  struct MaskCase {
    uint16_t mask;
    Names with_system;
    Names without_system;  // where the file system cannot store S
  };
  // In the mask 02h asks for hidden, 04h for system and 10h for directories, always in addition to
  // the ordinary files. 01h and 20h filter nothing: 31h lists what 10h does, and 21h lists only
  // ordinary files.
  const MaskCase cases[] = {
      {0x37, {".", "..", "HIDDEN", "PLAIN", "SUB", "SYS"}, {".", "..", "HIDDEN", "PLAIN", "SUB", "SYS"}},
      {0x31, {".", "..", "PLAIN", "SUB"}, {".", "..", "PLAIN", "SUB", "SYS"}},
      {0x10, {".", "..", "PLAIN", "SUB"}, {".", "..", "PLAIN", "SUB", "SYS"}},
      {0x02, {"HIDDEN", "PLAIN"}, {"HIDDEN", "PLAIN", "SYS"}},
      {0x04, {"PLAIN", "SYS"}, {"PLAIN", "SYS"}},
      {0x21, {"PLAIN"}, {"PLAIN", "SYS"}},
  };
  for (const MaskCase& t : cases) {
    SCOPED_TRACE(t.mask);
    profile.search_attribute = t.mask;
    ASSERT_EQ(build_file_list("C:\\MASK\\*.*", LIST_REPLACE), 0);
    EXPECT_EQ(listed_names(), has_system ? t.with_system : t.without_system);
  }
  // The widest mask again, since the last case left both files out and their attributes could not
  // be looked up.
  profile.search_attribute = 0x37;
  ASSERT_EQ(build_file_list("C:\\MASK\\*.*", LIST_REPLACE), 0);
  EXPECT_NE(entry_at(find_listed("HIDDEN")).attribute & ATTR_HIDDEN, 0);
  if (has_system) {
    EXPECT_NE(entry_at(find_listed("SYS")).attribute & ATTR_SYSTEM, 0);
  }
}

TEST_F(FileListTest, TheRootOfADriveHasNoDotEntries) {
  d.file("x.txt", "x");
  d.dir("data");
  start();
  for (const char* spec : {"D:\\*.*", "D:", "D:\\"}) {
    SCOPED_TRACE(spec);
    ASSERT_EQ(build_file_list(spec, LIST_REPLACE), 0);
    EXPECT_EQ(listed_names(), (Names{"DATA", "X.TXT"}));
    EXPECT_STREQ(level_stack.current_level->groups[0].path, "\\");
  }
}

TEST_F(FileListTest, AnUnreadableDirectoryGivesNoFilesSelected) {
  // For the super-user the directory would stay readable and the search would succeed, so the test
  // could not show the refusal.
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the super-user";
  c.file("locked/secret", "s");
  start();
  ASSERT_EQ(chmod(c.host("locked").c_str(), 0), 0);
  EXPECT_EQ(build_file_list("C:\\LOCKED\\*.*", LIST_REPLACE), ERR_NO_FILES_SELECTED);
  ASSERT_EQ(list_length(), 1);
  EXPECT_STREQ(entry_at(level_stack.current_level->first_entry).name, ".");
}

TEST_F(FileListTest, ADirectoryThatVanishedIsNoFilesSelected) {
  c.file("gone/f.txt", "f");
  start();
  ASSERT_EQ(build_file_list("C:\\GONE\\*.*", LIST_REPLACE), 0);
  std::filesystem::remove_all(c.host("gone"));
  // The parse needs nothing from DOS for this text; the search finds nothing.
  EXPECT_EQ(build_file_list("C:\\GONE\\*.*", LIST_REPLACE), ERR_NO_FILES_SELECTED);
  ASSERT_EQ(list_length(), 1);
  EXPECT_STREQ(entry_at(level_stack.current_level->first_entry).name, ".");
  // The header of the last successful read survives the failure, as after any replace without a
  // match.
  EXPECT_STREQ(level_stack.current_level->groups[0].path, "\\GONE\\");
  EXPECT_EQ(build_file_list("C:\\GONE", LIST_REPLACE), ERR_NO_FILES_SELECTED);
}

TEST_F(FileListTest, LinkLoopsAndDanglingLinksAreListedAsPlainFiles) {
  namespace fs = std::filesystem;
  c.file("links/real.txt", "r");
  // The link's target is its own name, so following it never arrives anywhere. The next one points
  // to a name that does not exist.
  fs::create_symlink("loop", c.host("links/loop"));
  fs::create_symlink("nowhere", c.host("links/dangling"));
  fs::create_directory_symlink("..", c.host("links/up"));
  start();
  ASSERT_EQ(build_file_list("C:\\LINKS\\*.*", LIST_REPLACE), 0);
  EXPECT_EQ(listed_names(), (Names{".", "..", "DANGLING", "LOOP", "REAL.TXT", "UP"}));
  EXPECT_EQ(entry_at(find_listed("LOOP")).attribute & ATTR_DIRECTORY, 0);
  EXPECT_EQ(entry_at(find_listed("DANGLING")).attribute & ATTR_DIRECTORY, 0);
  // A link that does resolve takes the attribute of its target: ".." seen from links is the
  // drive's root, a directory.
  EXPECT_NE(entry_at(find_listed("UP")).attribute & ATTR_DIRECTORY, 0);
  // Through the loop there is no directory to search.
  EXPECT_EQ(build_file_list("C:\\LINKS\\LOOP\\*.*", LIST_REPLACE), ERR_NO_FILES_SELECTED);
  EXPECT_EQ(build_file_list("C:\\LINKS\\DANGLING\\*.*", LIST_REPLACE), ERR_NO_FILES_SELECTED);
}

TEST_F(FileListTest, ControlBytesInHostNamesNeverReachTheEntries) {
  // The literal is split because a hexadecimal escape takes every hex digit that follows: "\x01b"
  // would be one character, 1Bh, and the b would be lost.
  c.file(std::string("odd/a\x01") + "b.txt", "1");
  c.file("odd/tab\tname", "2");
  c.file("odd/$(rm -rf x);.sh", "3");
  c.file(std::string("odd/esc\x1b[2J"), "4");
  start();
  ASSERT_EQ(build_file_list("C:\\ODD\\*.*", LIST_REPLACE), 0);
  // Four files and the two dot entries: a file with odd bytes in its name is still listed under a
  // changed name, not dropped.
  EXPECT_EQ(level_stack.current_level->entry_count, 6u);
  for (Handle h = level_stack.current_level->first_entry; h != 0; h = entry_at(h).next) {
    const FileEntry& e = entry_at(h);
    for (const char* field : {e.name, e.ext}) {
      for (const char* p = field; *p != '\0'; ++p) {
        unsigned char ch = static_cast<unsigned char>(*p);
        // The range leaves out the blank and DEL as well as the control bytes. The byte is printed
        // as a number, so that a failure message does not send it to the terminal.
        EXPECT_TRUE(ch > 0x20 && ch < 0x7F) << "byte " << static_cast<int>(ch) << " in " << e.name;
      }
    }
  }
}

}  // namespace
}  // namespace kivo::test
