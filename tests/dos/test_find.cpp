// Find First and Find Next over the host file system: the reading order,
// FCB-style wildcards, the attribute mask, a drive's root without "." and
// "..", the date clamp, and directories that cannot be read or vanish.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "core/records.h"
#include "core/state.h"
#include "support/fixture.h"

namespace kivo {
namespace {

using test::FixtureDir;
using test::ScopedEnv;
using test::ScopedCwd;

// A copy of one search result. The search writes into a single FindBuffer that the next call
// overwrites, so the strings are copied out here and the results outlive both the search and its
// buffer.
struct Found {
  std::string name;
  uint8_t attribute;
  uint16_t date;
  uint16_t time;
  uint32_t size;
  uint64_t whole_size;
  std::string host_name;
};

// Runs a search to its end in a buffer of its own and puts the caller's DTA back afterwards, so a
// test with its own search open can call it in between. The default mask 0x37 is 0x20, 0x10, 0x04,
// 0x02 and 0x01 together, which lets hidden files, system files and directories through.
std::vector<Found> find_all(const std::string& spec, uint16_t mask = 0x37) {
  std::vector<Found> out;
  FindBuffer buffer{};
  FindBuffer* saved = dos_get_dta();
  dos_set_dta(&buffer);
  // Any code but DOS_OK ends the loop, the normal end and a failed start alike. An empty list
  // therefore does not tell "no match" from an error; tests read session.last_dos_error for that,
  // before another call changes it.
  for (uint16_t e = dos_find_first(spec.c_str(), mask); e == DOS_OK; e = dos_find_next())
    out.push_back({buffer.name, buffer.attribute, buffer.date, buffer.time, buffer.size, buffer.whole_size,
                   std::string(buffer.host_name, buffer.host_name_length)});
  // Must come before the return: buffer lives on this stack frame, and the DTA would otherwise go
  // on pointing at it.
  dos_set_dta(saved);
  return out;
}

// Keys the results by DOS name and loses their order. If two results had the same name, the later
// would replace the earlier. Looking up a missing name with [] adds an entry of zeros and empty
// strings, so a test that expects 0 needs another check to show that the entry was found.
std::map<std::string, Found> by_name(const std::vector<Found>& found) {
  std::map<std::string, Found> map;
  for (const auto& f : found) map[f.name] = f;
  return map;
}

// Keeps the order of the search, so comparing the result with a list checks the sorting as well as
// the matching.
std::vector<std::string> names_of(const std::vector<Found>& found) {
  std::vector<std::string> names;
  for (const auto& f : found) names.push_back(f.name);
  return names;
}

// Gives each test two empty directories as drives C and D, with the current directory at C's root.
// Members are destroyed in reverse order, so cwd and env go before the directories whose paths
// they were given; keep them declared last.
class FindTest : public ::testing::Test {
 protected:
  void SetUp() override { dos_init_for(fixture.path()); }
  // The drive list and the current directory are set before dos_init, so that it starts with both
  // in place.
  void dos_init_for(const std::string& c_root) {
    env = std::make_unique<ScopedEnv>("KIVO_DRIVES", "C=" + c_root + ";D=" + other.path());
    cwd = std::make_unique<ScopedCwd>(c_root);
    dos_init();
  }
  FixtureDir fixture;
  FixtureDir other;
  std::unique_ptr<ScopedEnv> env;
  std::unique_ptr<ScopedCwd> cwd;
};

// The order is that of the host names' bytes, not of the DOS names shown. Capitals come before
// small letters in ASCII, so "Gamma" (0x47) precedes "beta" (0x62), although GAMMA would follow
// BETA if the DOS names were sorted.
TEST_F(FindTest, DotEntriesFirstThenHostByteOrder) {
  fixture.dir("sub");
  fixture.file("sub/zeta.txt");
  fixture.file("sub/Alpha.txt");
  fixture.file("sub/beta");
  fixture.dir("sub/Gamma");
  EXPECT_EQ(names_of(find_all("C:\\SUB\\*.*")),
            (std::vector<std::string>{".", "..", "ALPHA.TXT", "GAMMA", "BETA", "ZETA.TXT"}));
  EXPECT_EQ(session.last_dos_error, DOS_NO_MORE_FILES);
}

// Names that share their first sixteen bytes or more (a camera's), and names
// that are the start of others, still come in byte order.
TEST_F(FindTest, NamesWithALongCommonStartKeepByteOrder) {
  fixture.dir("cam");
  // "IMG_20240101_120" is exactly sixteen bytes long. The list has that name itself, shorter ones
  // that end inside it, and longer ones whose first difference comes after it, so comparing
  // sixteen bytes alone cannot order them.
  const std::vector<std::string> names = {"IMG_20240101_120",
                                          "IMG_20240101_1200",
                                          "IMG_20240101_120000.jpg",
                                          "IMG_20240101_120000_1.jpg",
                                          "IMG_20240101_120001.jpg",
                                          "IMG_20240101_12000.jpg",
                                          "IMG_20240101_12",
                                          "IMG_20240101_120000.JPG",
                                          "IMG_20240101_1200009.jpg",
                                          "IMG_2024",
                                          "IMG_20240101_120\xc3\xa9.jpg"};
  for (const auto& name : names) fixture.file("cam/" + name);
  std::vector<std::string> expected = names;
  // std::string compares bytes as unsigned and puts a name before any longer one it begins. So
  // "IMG_20240101_12" precedes "IMG_20240101_120", ".JPG" precedes ".jpg", and the name with 0xC3
  // after "120" follows those with a digit there. A signed comparison would put 0xC3 before the
  // digits.
  std::sort(expected.begin(), expected.end());
  expected.insert(expected.begin(), {".", ".."});
  std::vector<std::string> got;
  // Host names are compared, since a long name's DOS name is an alias. Where the host name is
  // empty the DOS name stands in, which serves for the "." and ".." put at the head of the
  // expected list.
  for (const auto& f : find_all("C:\\CAM\\*.*")) got.push_back(f.host_name.empty() ? f.name : f.host_name);
  EXPECT_EQ(got, expected);
}

// A directory large enough to be sorted in parts and merged: the same byte
// order, every name once.
TEST_F(FindTest, ALargeDirectoryComesInByteOrderToo) {
  fixture.dir("big");
  std::vector<std::string> names;
  uint32_t seed = 12345;
  for (int i = 0; i < 36000; ++i) {
    // Unsigned arithmetic wraps at 32 bits, so the fixed seed gives the same names on each run.
    // The first step gives 3554416254: modulo 1200 that is 654, and shifted right by 8 and taken
    // modulo 100000 it is 84438. With no suffix at i = 0, the first name is "IMG_20240654_084438".
    seed = seed * 1103515245u + 12345u;
    char name[40];
    // Many share their first sixteen bytes; some are the start of others.
    std::snprintf(name, sizeof name, "IMG_2024%04u_%06u%s", seed % 1200, (seed >> 8) % 100000,
                  i % 7 == 0 ? "" : ".jpg");
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  // The generator may give a name twice, but the directory can hold it once, so repeats must go or
  // the counts would differ. std::unique removes neighbours alone and relies on the sort before
  // it.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  for (const auto& name : names) {
    int fd = open((fixture.path() + "/big/" + name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << name;
    // Closed at once, as tens of thousands of open files could pass the process's descriptor
    // limit.
    close(fd);
  }
  names.insert(names.begin(), {".", ".."});
  std::vector<std::string> got;
  for (const auto& f : find_all("C:\\BIG\\*.*")) got.push_back(f.host_name.empty() ? f.name : f.host_name);
  // The sizes must agree before the next check: std::mismatch walks names for as long as got lasts
  // and would run past its end if names were shorter.
  ASSERT_EQ(got.size(), names.size());
  EXPECT_TRUE(got == names) << "first difference at "
                            << (std::mismatch(got.begin(), got.end(), names.begin()).first - got.begin());
}

// The default mask admits directories, so "." and ".." are missing because this is a drive's root,
// not because they were filtered out. Both drives are checked, as each is mapped to a host
// directory that does have a parent.
TEST_F(FindTest, RootOfADriveHasNoDotEntries) {
  fixture.file("a.txt");
  EXPECT_EQ(names_of(find_all("C:\\*.*")), (std::vector<std::string>{"A.TXT"}));
  other.file("b.txt");
  EXPECT_EQ(names_of(find_all("D:\\*.*")), (std::vector<std::string>{"B.TXT"}));
}

TEST_F(FindTest, WildcardsMatchLikeDos) {
  for (const char* name : {"readme", "readme.txt", "read.me", "report.doc", "r.c", "notes.txt", "a.b"})
    fixture.file(std::string("w/") + name);
  struct Case {
    const char* pattern;
    std::vector<std::string> expected;
  } cases[] = {
      {"*.*", {".", "..", "A.B", "NOTES.TXT", "R.C", "READ.ME", "README", "README.TXT", "REPORT.DOC"}},
      {"*", {".", "..", "README"}},
      {"*.", {".", "..", "README"}},
      {"README", {"README"}},
      {"readme.txt", {"README.TXT"}},
      {"*.TXT", {"NOTES.TXT", "README.TXT"}},
      {"RE*.*", {"READ.ME", "README", "README.TXT", "REPORT.DOC"}},
      {"R?.*", {"R.C"}},
      {"????.*", {".", "..", "A.B", "R.C", "READ.ME"}},
      {"*.?", {".", "..", "A.B", "R.C", "README"}},
      {"R*X.*", {"R.C", "READ.ME", "README", "README.TXT", "REPORT.DOC"}},
      {"NOPE.*", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(names_of(find_all(std::string("C:\\W\\") + c.pattern)), c.expected) << c.pattern;
}

// The hidden, system and directory bits of the mask let more entries in; they do not ask for those
// entries alone. Read-only and archive do not filter: LOCKED.TXT has both and is still found with
// mask 0. The dot entries count as directories and appear with 0x10. HIDDEN comes before FOLDER
// because its host name starts with a dot, which sorts before letters.
TEST_F(FindTest, AttributeMaskFiltersHiddenSystemAndDirectories) {
  fixture.file("m/plain.txt");
  fixture.file("m/.hidden");
  fixture.dir("m/folder");
  fixture.file("m/locked.txt");
  chmod(fixture.host("m/locked.txt").c_str(), 0444);
  ASSERT_EQ(mkfifo(fixture.host("m/pipe").c_str(), 0644), 0);
  struct Case {
    uint16_t mask;
    std::vector<std::string> expected;
  } cases[] = {
      {0x00, {"LOCKED.TXT", "PLAIN.TXT"}},
      {0x01 | 0x20, {"LOCKED.TXT", "PLAIN.TXT"}},
      {0x02, {"HIDDEN", "LOCKED.TXT", "PLAIN.TXT"}},
      {0x04, {"LOCKED.TXT", "PIPE", "PLAIN.TXT"}},
      {0x10, {".", "..", "FOLDER", "LOCKED.TXT", "PLAIN.TXT"}},
      {0x37, {".", "..", "HIDDEN", "FOLDER", "LOCKED.TXT", "PIPE", "PLAIN.TXT"}},
  };
  for (const auto& c : cases) EXPECT_EQ(names_of(find_all("C:\\M\\*.*", c.mask)), c.expected) << c.mask;
  auto all = by_name(find_all("C:\\M\\*.*"));
  EXPECT_EQ(all["PIPE"].attribute, ATTR_SYSTEM) << "a FIFO is a system file";
  EXPECT_EQ(all["PIPE"].size, 0u);
  EXPECT_EQ(all["LOCKED.TXT"].attribute, ATTR_READ_ONLY | ATTR_ARCHIVE);
  EXPECT_EQ(all["PLAIN.TXT"].attribute, ATTR_ARCHIVE);
  EXPECT_EQ(all["FOLDER"].attribute, ATTR_DIRECTORY);
  EXPECT_EQ(all["HIDDEN"].attribute, ATTR_HIDDEN | ATTR_ARCHIVE);
}

TEST_F(FindTest, SizesAndDatesComeFromTheHost) {
  fixture.sized_file("d/big.bin", 5000000000ull);
  fixture.sized_file("d/small.bin", 1234);
  fixture.file("d/old.txt");
  fixture.file("d/future.txt");
  fixture.file("d/mid.txt");
  fixture.set_mtime("d/old.txt", 1975, 6, 1, 12, 0);
  fixture.set_mtime("d/future.txt", 2150, 1, 1, 0, 0);
  fixture.set_mtime("d/mid.txt", 1999, 12, 31, 23, 59, 58);
  auto found = by_name(find_all("C:\\D\\*.*"));
  // Five files and the two dot entries. Checking the count first matters because the lookups below
  // would add a missing name to the map.
  EXPECT_EQ(found.size(), 7u);
  // 5000000000 is more than 4294967295, the largest value the 32-bit field can hold.
  EXPECT_EQ(found["BIG.BIN"].size, 0xFFFFFFFFu) << "sizes beyond 32 bits are clamped";
  EXPECT_EQ(found["BIG.BIN"].whole_size, 5000000000ull) << "the whole size comes beside it";
  EXPECT_EQ(found["SMALL.BIN"].size, 1234u);
  EXPECT_EQ(found["SMALL.BIN"].whole_size, 1234u);
  EXPECT_EQ(found["BIG.BIN"].host_name, "big.bin");
  // A date is packed as years since 1980 in the bits from 9 up, the month from bit 5 and the day
  // below. 1975 cannot be expressed, so it becomes 1 January 1980, which is 33, with a time of 0.
  EXPECT_EQ(found["OLD.TXT"].date, (0 << 9) | (1 << 5) | 1);
  EXPECT_EQ(found["OLD.TXT"].time, 0);
  // Seven bits of year end at 1980 + 127 = 2107, so the year 2150 becomes 31 December 2107 at
  // 23:58:00.
  EXPECT_EQ(found["FUTURE.TXT"].date, (127 << 9) | (12 << 5) | 31);
  EXPECT_EQ(found["FUTURE.TXT"].time, (23 << 11) | (58 << 5));
  EXPECT_EQ(found["MID.TXT"].date, (19 << 9) | (12 << 5) | 31);
  // The time keeps seconds in units of two: 58 seconds are stored as 29.
  EXPECT_EQ(found["MID.TXT"].time, (23 << 11) | (59 << 5) | 29);
}

// In each of these cases the list is empty, so the error code is what tells them apart. A file
// used as a directory gives the same code as a missing directory, while a letter with no drive
// behind it has its own.
TEST_F(FindTest, BadDirectoriesGiveDosErrors) {
  EXPECT_TRUE(find_all("C:\\MISSING\\*.*").empty());
  EXPECT_EQ(session.last_dos_error, DOS_PATH_NOT_FOUND);
  EXPECT_TRUE(find_all("Q:\\*.*").empty());
  EXPECT_EQ(session.last_dos_error, DOS_INVALID_DRIVE);
  fixture.file("afile");
  EXPECT_TRUE(find_all("C:\\AFILE\\*.*").empty());
  EXPECT_EQ(session.last_dos_error, DOS_PATH_NOT_FOUND);
}

TEST_F(FindTest, LinksThatLeadNowhereArePlainFiles) {
  fixture.dir("l/real");
  ASSERT_EQ(symlink("real", fixture.host("l/tolink").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", fixture.host("l/dangle").c_str()), 0);
  ASSERT_EQ(symlink("loop2", fixture.host("l/loop1").c_str()), 0);
  ASSERT_EQ(symlink("loop1", fixture.host("l/loop2").c_str()), 0);
  auto found = find_all("C:\\L\\*.*");
  // An ASSERT, because the checks below index into the list: 2 is DANGLE, 3 is LOOP1 and 6 is
  // TOLINK.
  ASSERT_EQ(names_of(found), (std::vector<std::string>{".", "..", "DANGLE", "LOOP1", "LOOP2", "REAL", "TOLINK"}));
  EXPECT_EQ(found[2].attribute & ATTR_DIRECTORY, 0);
  EXPECT_EQ(found[3].attribute & ATTR_DIRECTORY, 0);
  EXPECT_EQ(found[6].attribute & ATTR_DIRECTORY, ATTR_DIRECTORY) << "a link to a directory is followed";
  EXPECT_TRUE(find_all("C:\\L\\LOOP1\\*.*").empty());
  EXPECT_EQ(session.last_dos_error, DOS_PATH_NOT_FOUND);
  uint16_t handle = 0;
  // The dangling link is listed like a file, but opening it follows the link and finds nothing.
  EXPECT_EQ(dos_open("C:\\L\\DANGLE", 0, &handle), DOS_FILE_NOT_FOUND);
}

TEST_F(FindTest, DirectoryThatVanishesBetweenCalls) {
  fixture.file("v/one");
  fixture.file("v/two");
  FindBuffer buffer{};
  dos_set_dta(&buffer);
  ASSERT_EQ(dos_find_first("C:\\V\\*.*", 0x37), DOS_OK);
  std::filesystem::remove_all(fixture.host("v"));
  int more = 0;
  while (dos_find_next() == DOS_OK) ++more;
  // The directory held ".", "..", ONE and TWO. Find First gave one of them before the removal,
  // which leaves three.
  EXPECT_EQ(more, 3) << "the search walks the directory as it was read";
  EXPECT_EQ(session.last_dos_error, DOS_NO_MORE_FILES);
  // A new search has to go to the host again, and there the directory is gone.
  EXPECT_EQ(dos_find_first("C:\\V\\*.*", 0x37), DOS_PATH_NOT_FOUND);
  dos_set_dta(nullptr);
}

TEST_F(FindTest, UnreadableDirectory) {
  fixture.file("u/x");
  // Taking away all permission bits leaves a directory that exists but cannot be listed, which
  // must be told apart from the missing one that gives DOS_PATH_NOT_FOUND.
  chmod(fixture.host("u").c_str(), 0);
  if (geteuid() == 0) GTEST_SKIP() << "root reads any directory";
  EXPECT_TRUE(find_all("C:\\U\\*.*").empty());
  EXPECT_EQ(session.last_dos_error, DOS_ACCESS_DENIED);
}

// A search's position belongs to the buffer it was started in, so changing the DTA chooses which
// search dos_find_next goes on with. Mask 0 keeps the dot entries out, leaving A and B in one
// search and C in the other.
TEST_F(FindTest, SearchesInTwoBuffersRunSideBySide) {
  fixture.file("p/a");
  fixture.file("p/b");
  fixture.file("q/c");
  FindBuffer one{};
  FindBuffer two{};
  dos_set_dta(&one);
  ASSERT_EQ(dos_find_first("C:\\P\\*", 0), DOS_OK);
  EXPECT_STREQ(one.name, "A");
  dos_set_dta(&two);
  ASSERT_EQ(dos_find_first("C:\\Q\\*", 0), DOS_OK);
  EXPECT_STREQ(two.name, "C");
  dos_set_dta(&one);
  ASSERT_EQ(dos_find_next(), DOS_OK);
  EXPECT_STREQ(one.name, "B");
  EXPECT_EQ(dos_find_next(), DOS_NO_MORE_FILES);
  dos_set_dta(&two);
  EXPECT_EQ(dos_find_next(), DOS_NO_MORE_FILES);
  dos_set_dta(nullptr);
}

// A search may walk the table a lookup just read (a huge directory is then
// listed once at start-up, not twice); what it reports must still be the
// directory as it is now.
TEST_F(FindTest, ASearchAfterALookupSeesTheDirectoryAsItIsNow) {
  fixture.file("s/a.txt");
  fixture.file("s/b.txt");
  fixture.set_mtime("s", 2020, 1, 1, 12, 0);
  uint16_t attributes = 0;
  // Asks for a name that does not exist, so the directory's table is consulted while no file in it
  // is touched.
  auto look_up = [&] { EXPECT_EQ(dos_get_file_attributes("C:\\S\\NONE.TXT", &attributes), DOS_FILE_NOT_FOUND); };

  look_up();
  chmod(fixture.host("s/a.txt").c_str(), 0444);  // the directory's time does not move
  auto found = by_name(find_all("C:\\S\\*.*"));
  EXPECT_EQ(found["A.TXT"].attribute, ATTR_READ_ONLY | ATTR_ARCHIVE) << "metadata is read afresh";

  // Stopped part way: the next search still reads the metadata afresh.
  FindBuffer buffer{};
  dos_set_dta(&buffer);
  ASSERT_EQ(dos_find_first("C:\\S\\A.TXT", 0x37), DOS_OK);
  dos_set_dta(nullptr);
  chmod(fixture.host("s/a.txt").c_str(), 0644);
  look_up();
  EXPECT_EQ(by_name(find_all("C:\\S\\*.*"))["A.TXT"].attribute, ATTR_ARCHIVE);

  fixture.file("s/c.txt");  // another program: the directory's time moves
  look_up();
  EXPECT_EQ(names_of(find_all("C:\\S\\*.TXT")), (std::vector<std::string>{"A.TXT", "B.TXT", "C.TXT"}));

  // Our own rename, within the clock tick of the table's last read.
  ASSERT_EQ(dos_rename("C:\\S\\B.TXT", "C:\\S\\D.TXT"), DOS_OK);
  // B.TXT must be gone and D.TXT present, in its sorted place after C.TXT, even though the rename
  // came so soon after the search above.
  EXPECT_EQ(names_of(find_all("C:\\S\\*.TXT")), (std::vector<std::string>{"A.TXT", "C.TXT", "D.TXT"}));
}

// A fresh read's first search takes the DOS names the read gave; a later
// search of the same table, and a second search walking beside the first,
// work them out again.  Every way gives each file the same name: case
// twins and long names that share a start take aliases.
TEST_F(FindTest, EverySearchOfATableGivesTheSameDosNames) {
  for (const char* name : {"A.TXT", "a.txt", "Long Name One.txt", "long name one.txt", "LONG NAME ONE.TXT",
                           "IMG_20240101_101010.jpg", "IMG_20240101_101011.jpg", "readme", "README", "z.txt"})
    fixture.file(std::string("w/") + name);
  // Long past, so that a later search may walk the same table.
  fixture.set_mtime("w", 2020, 1, 1, 12, 0);
  using Names = std::vector<std::pair<std::string, std::string>>;  // DOS name, host name
  auto add = [](Names& to, const FindBuffer& b) {
    to.emplace_back(b.name, std::string(b.host_name, b.host_name_length));
  };
  // Lists the directory through a names-only search. The last argument is the least number of
  // entries for which names alone are given; with 1 this directory qualifies, and the check on
  // names_only shows that the search did not turn into an ordinary one.
  auto names_only = [&] {
    Names out;
    FindBuffer buffer{};
    dos_set_dta(&buffer);
    for (uint16_t e = dos_find_first_names("C:\\W\\*.*", 0x37, 1); e == DOS_OK; e = dos_find_next()) {
      EXPECT_EQ(buffer.names_only, 1);
      add(out, buffer);
    }
    dos_set_dta(nullptr);
    return out;
  };
  const Names first = names_only();
  // Ten files and the two dot entries.
  ASSERT_EQ(first.size(), 12u);
  EXPECT_EQ(names_only(), first);
  Names whole;
  for (const Found& f : find_all("C:\\W\\*.*")) whole.emplace_back(f.name, f.host_name);
  EXPECT_EQ(whole, first);
  // Agreement between searches is not enough, as all could give the same name twice. The set drops
  // repeats, so equal sizes prove the DOS names distinct, the case twins included.
  std::set<std::string> unique;
  for (const auto& [dos, host] : first) unique.insert(dos);
  EXPECT_EQ(unique.size(), first.size());

  // Two searches side by side over a fresh read, the second started after
  // the first has gone a few names.
  fixture.file("w/b.txt");
  // One minute later than the time set before. Putting 12:00 back would make the directory look
  // unchanged and could hide b.txt from the next search.
  fixture.set_mtime("w", 2020, 1, 1, 12, 1);
  FindBuffer one{};
  FindBuffer two{};
  Names by_one;
  Names by_two;
  dos_set_dta(&one);
  ASSERT_EQ(dos_find_first_names("C:\\W\\*.*", 0x37, 1), DOS_OK);
  add(by_one, one);
  for (int i = 0; i < 3 && dos_find_next() == DOS_OK; ++i) add(by_one, one);
  dos_set_dta(&two);
  ASSERT_EQ(dos_find_first_names("C:\\W\\*.*", 0x37, 1), DOS_OK);
  add(by_two, two);
  // The searches take turns, and each stops at its own end. Of 13 entries the first search already
  // has four and the second has one, so the first runs out in round 10 and the second in round 13.
  // The DTA must be set before each step, or one search would advance in place of the other.
  for (bool one_going = true, two_going = true; one_going || two_going;) {
    if (one_going) {
      dos_set_dta(&one);
      one_going = dos_find_next() == DOS_OK;
      if (one_going) add(by_one, one);
    }
    if (two_going) {
      dos_set_dta(&two);
      two_going = dos_find_next() == DOS_OK;
      if (two_going) add(by_two, two);
    }
  }
  dos_set_dta(nullptr);
  EXPECT_EQ(by_one, by_two);
  EXPECT_EQ(names_only(), by_one);
  EXPECT_EQ(by_one.size(), 13u);

  // A whole search (with metadata) as a fresh read's first.
  fixture.file("w/c.txt");
  fixture.set_mtime("w", 2020, 1, 1, 12, 2);
  Names fresh_whole;
  // Here the ordinary search comes first after the change and the names-only one second, the
  // reverse of the order at the start of this test.
  for (const Found& f : find_all("C:\\W\\*.*")) fresh_whole.emplace_back(f.name, f.host_name);
  EXPECT_EQ(fresh_whole.size(), 14u);
  EXPECT_EQ(names_only(), fresh_whole);
}

// A names-only search reports the same entries in the same order as Find
// First, and its reader gives each the metadata Find First would have: for
// plain, read-only, hidden and system files, directories, the dot entries
// and a dangling link.  Too small a directory or a mask that excludes
// something is searched as usual.
TEST_F(FindTest, NamesOnlySearchLeavesTheSameMetadataToItsReader) {
  fixture.file("n/plain.txt", "12345");
  fixture.file("n/.hidden", "x");
  fixture.dir("n/folder");
  fixture.sized_file("n/big.bin", 5000000000ull);
  fixture.file("n/locked.txt");
  chmod(fixture.host("n/locked.txt").c_str(), 0444);
  ASSERT_EQ(mkfifo(fixture.host("n/pipe").c_str(), 0644), 0);
  ASSERT_EQ(symlink("nowhere", fixture.host("n/dangling").c_str()), 0);
  fixture.set_mtime("n/plain.txt", 2021, 7, 14, 9, 30);
  // The ordinary search is the reference: names, order and metadata of the names-only search are
  // compared with it entry by entry.
  const auto expected = find_all("C:\\N\\*.*");
  ASSERT_EQ(expected.size(), 9u);

  FindBuffer buffer{};
  FindBuffer* saved = dos_get_dta();
  dos_set_dta(&buffer);
  ASSERT_EQ(dos_find_first_names("C:\\N\\*.*", 0x37, 1), DOS_OK);
  ASSERT_EQ(buffer.names_only, 1);
  // The reader is made from the buffer while the search is at its first entry, but is used after
  // the search has ended, so it must not depend on the search still being open.
  EntryMetadataReader reader(buffer);
  ASSERT_TRUE(reader.valid());
  std::vector<Found> found;
  std::vector<uint32_t> records;
  // The first entry is already in the buffer from dos_find_first_names, so it is stored before
  // dos_find_next is called.
  do {
    EXPECT_EQ(buffer.names_only, 1);
    EXPECT_EQ(buffer.attribute, 0);
    found.push_back({buffer.name, 0, 0, 0, 0, 0, std::string(buffer.host_name, buffer.host_name_length)});
    // This number is what the reader needs later to find the entry, and the next call overwrites
    // it in the buffer. It is kept at the same index as the name in found.
    records.push_back(buffer.host_record);
  } while (dos_find_next() == DOS_OK);
  ASSERT_EQ(found.size(), expected.size());
  for (size_t i = 0; i < found.size(); ++i) {
    EntryMetadata m{};
    ASSERT_TRUE(reader.read(records[i], &m)) << expected[i].name;
    EXPECT_EQ(found[i].name, expected[i].name);
    EXPECT_EQ(found[i].host_name, expected[i].host_name);
    EXPECT_EQ(m.attribute, expected[i].attribute) << expected[i].name;
    EXPECT_EQ(m.date, expected[i].date) << expected[i].name;
    EXPECT_EQ(m.time, expected[i].time) << expected[i].name;
    EXPECT_EQ(m.whole_size, expected[i].whole_size) << expected[i].name;
  }
  // A file that went since its name was read has no metadata.
  const auto plain =
      std::find_if(found.begin(), found.end(), [](const Found& f) { return f.name == "PLAIN.TXT"; });
  ASSERT_NE(plain, found.end());
  ASSERT_EQ(unlink(fixture.host("n/plain.txt").c_str()), 0);
  EntryMetadata gone{};
  EXPECT_FALSE(reader.read(records[plain - found.begin()], &gone));

  // Nine entries are fewer than the 100 asked for in the first case. The others drop one bit from
  // 0x37: 0x35 lacks hidden (0x02), 0x33 system (0x04) and 0x27 directories (0x10). An entry's
  // attributes must then be known before it can be reported, so names alone will not do.
  struct Case {
    uint16_t mask;
    uint32_t min_entries;
  } usual[] = {{0x37, 100}, {0x35, 1}, {0x33, 1}, {0x27, 1}};
  for (const auto& c : usual) {
    ASSERT_EQ(dos_find_first_names("C:\\N\\*.*", c.mask, c.min_entries), DOS_OK) << c.mask;
    EXPECT_EQ(buffer.names_only, 0) << c.mask << " " << c.min_entries;
    EXPECT_NE(buffer.attribute, 0) << "the first match comes with its metadata, mask " << c.mask;
  }
  dos_set_dta(saved);
}

}  // namespace
}  // namespace kivo
