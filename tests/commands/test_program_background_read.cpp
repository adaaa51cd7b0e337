// A large directory listed by name first, its metadata read in the
// background: what the screen shows while the rest is read, and the whole
// list once it is read, against a read of the whole directory at once made
// after the same changes on disk.  The threads are held part way, so that
// files change, vanish and appear, and keys arrive, while the rest is read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/entries.h"
#include "core/message_codes.h"
#include "core/state.h"
#include "lists/background_read.h"
#include "lists/file_list.h"
#include "program_fixture.h"
#include "screen/list_screen.h"

namespace kivo::test {
namespace {

constexpr int FILES = 3000;

std::string file_name(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "f%04d.txt", i);
  return name;
}

// Every entry's name and metadata in list order.
std::vector<std::string> dump_list() {
  std::vector<std::string> out;
  for (Handle h = level_stack.current_level->first_entry; h != 0; h = entry_at(h).next) {
    const FileEntry& e = entry_at(h);
    char line[96];
    std::snprintf(line, sizeof line, "%.8s.%.3s a%02X s%llu d%02X%02X%02X t%02X%02X disk a%02X d%02X%02X%02X",
                  e.name, e.ext, e.attribute, static_cast<unsigned long long>(entry_size(e)), e.year, e.month,
                  e.day, e.hour, e.minute, e.disk_attribute, e.disk_date[0], e.disk_date[1], e.disk_date[2]);
    out.emplace_back(line);
  }
  return out;
}

// The group's chain of entries as read, which the description file follows.
uint32_t chain_length() {
  uint32_t n = 0;
  for (Handle h = level_stack.current_level->groups[0].first_entry; h != 0; h = entry_at(h).batch_next) ++n;
  return n;
}

class ProgramBackgroundRead : public ProgramFixture {
 protected:
  void SetUp() override {
    for (int i = 0; i < FILES; ++i) dir.file(file_name(i), std::string(static_cast<size_t>(i % 17), 'x'));
    set_background_read_threshold(1000);
  }
  void TearDown() override {
    release_background_read();
    stop_background_read();
    set_background_read_threshold(0);
  }

  // Rows 1 on: the status line's total grows while the rest is read.
  std::vector<std::string> list_rows() const { return {screen.begin() + 1, screen.end()}; }

  // C:\SMALL listed, and big mapped as D: for a command line to add.
  void list_small_beside(const FixtureDir& big) {
    begin("C:\\SMALL\\*.*", 65536);
    stop_background_read();
    drives.reset();  // its old value back first
    drives = std::make_unique<ScopedEnv>("KIVO_DRIVES", "C=" + dir.path() + ";D=" + big.path());
    dos_init();
  }

  void run_keys(const std::function<void(HeadlessBackend&)>& keys) {
    keys(backend);
    run();
  }
};

struct Case {
  const char* what;
  uint32_t hold_from;
  std::function<void(const FixtureDir&)> change;
  std::vector<std::string> added;  // files the change made, not in the list
  std::function<void(HeadlessBackend&)> keys;
};

TEST_F(ProgramBackgroundRead, NeverShowsAWrongLineAndEndsAsAWholeRead) {
  const Case cases[] = {
      {"the first screen", 0, [](const FixtureDir&) {}, {}, [](HeadlessBackend&) {}},
      {"a file on the next page vanishes",
       0,
       [](const FixtureDir& d) { ASSERT_EQ(unlink(d.host(file_name(30)).c_str()), 0); },
       {},
       [](HeadlessBackend& b) { b.push_key(KEY_PGDN); }},
      {"files change, vanish and appear all along the list",
       1,
       [](const FixtureDir& d) {
         d.sized_file(file_name(2000), 123456);
         ASSERT_EQ(chmod(d.host(file_name(2100)).c_str(), 0444), 0);
         d.set_mtime(file_name(2990), 2001, 2, 3, 4, 5);
         ASSERT_EQ(unlink(d.host(file_name(2500)).c_str()), 0);
         ASSERT_EQ(unlink(d.host(file_name(2998)).c_str()), 0);
         d.file("new.txt", "new");
       },
       {"new.txt"},
       [](HeadlessBackend& b) {
         b.push_key(KEY_PGDN);
         b.push_key(KEY_PGDN);
         b.push_key(KEY_DOWN);
         b.push_key(KEY_CTRL_PGDN);
         b.push_key(KEY_UP);
       }},
      {"the last file vanishes and the list's end is shown",
       1,
       [](const FixtureDir& d) { ASSERT_EQ(unlink(d.host(file_name(FILES - 1)).c_str()), 0); },
       {},
       [](HeadlessBackend& b) { b.push_key(KEY_CTRL_PGDN); }},
      {"the terminal grows taller while the rest is read",
       0,
       [](const FixtureDir& d) { ASSERT_EQ(unlink(d.host(file_name(40)).c_str()), 0); },
       {},
       [](HeadlessBackend& b) { b.set_size(100, 50); }},
      {"a key that needs every size waits for them",
       1,
       [](const FixtureDir& d) {
         d.sized_file(file_name(2222), 99999);
         ASSERT_EQ(unlink(d.host(file_name(1500)).c_str()), 0);
       },
       {},
       [](HeadlessBackend& b) { b.type("/ss\r"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FixtureDir& d = dir;
    for (int i = 0; i < FILES; ++i) d.file(file_name(i), std::string(static_cast<size_t>(i % 17), 'x'));
    ASSERT_EQ(chmod(d.host(file_name(2100)).c_str(), 0644), 0);

    backend.set_size(80, 25);
    hold_background_read(c.hold_from);
    begin();
    ASSERT_TRUE(background_read_running());
    const uint32_t generation = free_stacks.list_generation[0];
    c.change(d);
    run_keys(c.keys);
    const std::vector<std::string> shown = list_rows();
    release_background_read();
    finish_background_read();
    EXPECT_FALSE(background_read_running());
    // A vanished file's entry was never held by anyone: its release does not
    // tell a walk in progress that the list was read again.
    EXPECT_EQ(free_stacks.list_generation[0], generation);
    const std::vector<std::string> listed = dump_list();
    const uint64_t total = level_stack.current_level->total_bytes;
    const uint32_t count = level_stack.current_level->entry_count;
    EXPECT_EQ(chain_length(), count);

    // The same directory read whole, after the same changes; what appeared
    // after the names were read is not in the list, as it would not be in a
    // read made before it came.
    for (const std::string& name : c.added) ASSERT_EQ(unlink(d.host(name).c_str()), 0);
    set_background_read_threshold(UINT32_MAX);
    backend.set_size(80, 25);
    begin();
    ASSERT_FALSE(background_read_running());
    run_keys(c.keys);
    EXPECT_EQ(shown, list_rows());
    EXPECT_EQ(listed, dump_list());
    EXPECT_EQ(total, level_stack.current_level->total_bytes);
    EXPECT_EQ(count, level_stack.current_level->entry_count);
    set_background_read_threshold(1000);
    screen.clear();
  }
}

// A large directory added by a command line of an Enter: shown at once, read
// in the background after the Enter, its bytes in the level's total.
TEST_F(ProgramBackgroundRead, AnAddedLargeDirectoryIsReadAfterTheEnter) {
  FixtureDir big;
  uint64_t big_total = 0;
  for (int i = 0; i < FILES; ++i) {
    big.file(file_name(i), std::string(static_cast<size_t>(i % 13), 'x'));
    big_total += static_cast<uint64_t>(i % 13);
  }
  dir.dir("small");
  dir.file("small/a.txt", "a");
  list_small_beside(big);
  const uint64_t small_total = level_stack.current_level->total_bytes;
  hold_background_read(1);
  set_line(find_dos("A.TXT"), "/a D:\\*.*");
  backend.push_key(KEY_ENTER);
  run();
  ASSERT_EQ(level_stack.current_level->group_count, 2);
  EXPECT_TRUE(background_read_running()) << "the Enter read the added directory whole";
  release_background_read();
  finish_background_read();
  EXPECT_EQ(level_stack.current_level->total_bytes, small_total + big_total);
}

// The status line's total while it is still counting: marked with a "+" and
// never more than counted, the version's place saying how far the read has
// come, also while a command waits for the rest; once all is read, the
// line of a whole read, its room cleared of the counting form.
TEST_F(ProgramBackgroundRead, TheTotalIsMarkedUntilEverySizeIsIn) {
  dir.sized_file(file_name(0), 9999000000ull);
  dir.sized_file(file_name(2900), 40000000000ull);
  hold_background_read(1);
  begin();
  run();
  ASSERT_TRUE(background_read_running());
  EXPECT_EQ(screen[0].substr(0, 8), "Reading ") << screen[0];
  EXPECT_EQ(screen[0][10], '%') << screen[0];
  // The first file's 9,999,000,000 bytes and a few more, rounded down.
  EXPECT_NE(screen[0].find("\xDD      9.3G+ bytes in 3000 files"), std::string::npos) << screen[0];

  // A command waits for the rest, saying so before it waits.
  static std::vector<std::string> shown_while_waiting;
  shown_while_waiting.clear();
  set_background_wait_hook([] {
    shown_while_waiting.push_back(row_text(0));
    return show_read_progress();
  });
  type_line("/ss");
  run();
  EXPECT_FALSE(background_read_running());
  ASSERT_FALSE(shown_while_waiting.empty());
  EXPECT_EQ(shown_while_waiting[0].substr(0, 8), "Reading ") << shown_while_waiting[0];
  EXPECT_NE(shown_while_waiting[0].find("+ bytes in 3000 files"), std::string::npos) << shown_while_waiting[0];
  const std::string settled = screen[0];
  EXPECT_EQ(settled.substr(0, 10), "KIVO V1.10") << settled;
  EXPECT_NE(settled.find("\xDD        47G bytes in 3000 files"), std::string::npos) << settled;

  set_background_read_threshold(UINT32_MAX);
  begin();
  type_line("/ss");
  run();
  EXPECT_EQ(settled, screen[0]);
}

// Keys while the threads are held and nothing past the screen is read:
// typing into a line, Esc, a rename applied with Enter, and /q each take
// effect at once.  A key that waited for the rest would let the hold go and
// read the whole directory.
TEST_F(ProgramBackgroundRead, KeysOnAShownLineAnswerWhileTheReadIsHeld) {
  hold_background_read(0);
  begin();
  profile.alter_mode[ALTER_NAME] = ALTER_ALLOW;
  compute_column_layout();
  ASSERT_TRUE(background_read_running());
  const auto still_reading = [] {
    EXPECT_TRUE(background_read_running());
    EXPECT_LT(read_progress.counted, 100u) << "the key waited for the rest";
  };
  const auto cursor_to = [](Handle h) {
    ASSERT_NE(h, 0u);
    view.cursor_entry = h;
    view.painted_top_entry = 0;
    editing.field_offset = 0;
  };

  const Handle typed = find_dos("F0005.TXT");
  cursor_to(typed);
  backend.type("ab");
  run();
  EXPECT_TRUE(contains(row_for(typed), "ab")) << row_for(typed);
  still_reading();

  backend.push_key(KEY_ESC);
  run();
  EXPECT_FALSE(contains(row_for(typed), "ab")) << row_for(typed);
  EXPECT_EQ(entry_at(typed).command_record, 0u);
  still_reading();

  const Handle renamed = find_dos("F0006.TXT");
  cursor_to(renamed);
  if (editing.current_column != FIELD_NAME) backend.push_key(KEY_SHIFT_TAB);
  backend.push_key(KEY_CTRL_END);
  backend.type("G0006");
  backend.push_key(KEY_ENTER);
  run();
  EXPECT_EQ(dos_name(renamed), "G0006.TXT");
  EXPECT_TRUE(std::ifstream(dir.host("g0006.txt")).good());
  EXPECT_FALSE(std::ifstream(dir.host(file_name(6))).good());
  EXPECT_TRUE(contains(row_for(renamed), "G0006")) << row_for(renamed);
  still_reading();

  // Leaving ends the read where it is: the rest is never read.
  set_line(find_dos("F0007.TXT"), "/q");
  backend.push_key(KEY_ENTER);
  const auto asked = std::chrono::steady_clock::now();
  run();
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(1));
  EXPECT_FALSE(background_read_running());
  EXPECT_TRUE(metadata_pending(entry_at(level_stack.current_level->last_entry)));
}

// A hang-up held while changes are applied ends a wait for the rest: the
// read stops where it is (its held threads let go) and the command that
// waited does not run.
TEST_F(ProgramBackgroundRead, AWaitThatMustEndStopsTheRead) {
  hold_background_read(1);
  begin();
  ASSERT_TRUE(background_read_running());
  set_background_wait_hook([] { return ReadWait::END; });
  EXPECT_FALSE(finish_background_read());
  EXPECT_FALSE(background_read_running());
  EXPECT_EQ(read_progress.level, nullptr);

  hold_background_read(1);
  begin();
  set_background_wait_hook([] { return ReadWait::END; });
  const uint8_t sort_key = level_stack.current_level->sort_key;
  type_line("/ss");
  run();
  EXPECT_FALSE(background_read_running());
  EXPECT_EQ(level_stack.current_level->sort_key, sort_key) << "the sort ran on a list half read";
}

// Esc while a command waits for the rest gives that command up, the read
// going on and the line kept with its message; the next Enter runs it.
TEST_F(ProgramBackgroundRead, EscGivesUpACommandWaitingForTheRest) {
  hold_background_read(1);
  begin();
  const Handle line = find_dos("F0003.TXT");
  set_line(line, "/ss");
  view.cursor_entry = line;
  backend.push_key(KEY_ENTER);
  backend.push_key(KEY_ESC);
  run();
  EXPECT_TRUE(background_read_running());
  EXPECT_EQ(entry_at(line).message, ERR_NOT_EXECUTED_ESC);
  EXPECT_TRUE(contains(row_for(line), "Not Executed Due To ESC")) << row_for(line);
  ASSERT_NE(entry_at(line).command_record, 0u);
  EXPECT_EQ(std::string(command_at(entry_at(line).command_record).text, 3), "/ss");
  EXPECT_NE(level_stack.current_level->sort_key, 's');

  backend.push_key(KEY_ENTER);
  run();
  EXPECT_FALSE(background_read_running());
  EXPECT_EQ(level_stack.current_level->sort_key, 's');
}

// A directory one may list but not search: no file's metadata can be read,
// and the list is refused as a whole read refuses it.
TEST_F(ProgramBackgroundRead, NoFileReadableIsNoFileSelected) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file's metadata";
  dir.dir("nox");
  for (int i = 0; i < 1500; ++i) dir.file("nox/" + file_name(i));
  ASSERT_EQ(chmod(dir.host("nox").c_str(), 0644), 0);
  begin();
  stop_background_read();
  for (uint32_t threshold : {1000u, UINT32_MAX}) {
    SCOPED_TRACE(threshold);
    set_background_read_threshold(threshold);
    EXPECT_EQ(build_file_list("C:\\NOX\\*.*", LIST_REPLACE), ERR_NO_FILES_SELECTED);
    EXPECT_FALSE(background_read_running());
  }
  chmod(dir.host("nox").c_str(), 0755);
}

// Commands that run without a key of their own (a command line after one
// that added a large directory, in the same Enter) see the whole list read.
TEST_F(ProgramBackgroundRead, ACommandAfterAnAddedListSeesItRead) {
  FixtureDir big;
  for (int i = 0; i < FILES; ++i) big.file(file_name(i), std::string(static_cast<size_t>(i * 7 % 101), 'x'));
  dir.dir("small");
  dir.file("small/a.txt", "a");
  dir.file("small/b.txt", "bb");
  list_small_beside(big);
  hold_background_read(1);
  set_line(find_dos("A.TXT"), "/a D:\\*.*");
  set_line(find_dos("B.TXT"), "/ss");
  backend.push_key(KEY_ENTER);
  run();
  EXPECT_FALSE(background_read_running());
  ASSERT_EQ(level_stack.current_level->group_count, 2);
  ASSERT_EQ(level_stack.current_level->entry_count, static_cast<uint32_t>(FILES + 4));
  // Largest first, directories before files: every size is in its place.
  uint64_t previous = UINT64_MAX;
  for (Handle h = level_stack.current_level->first_entry; h != 0; h = entry_at(h).next) {
    const FileEntry& e = entry_at(h);
    ASSERT_FALSE(metadata_pending(e)) << dos_name(h);
    const uint64_t size = is_directory_size(e) ? UINT64_MAX : entry_size(e);
    ASSERT_LE(size, previous) << dos_name(h);
    previous = size;
  }
}

// Leaving while the rest is read: /q of the last level, and /q of the level
// being read while another stays open, end the read where it is, never
// waiting for the rest (a wait would call the wait hook first).  A read
// stopped part way lets its held threads go at once.
TEST_F(ProgramBackgroundRead, QuitWhileTheRestIsRead) {
  dir.dir("small");
  dir.file("small/a.txt", "a");
  static int waits = 0;
  for (const bool second_level : {false, true}) {
    SCOPED_TRACE(second_level ? "the level being read, another open" : "the last level");
    hold_background_read(1);
    if (second_level) {
      begin("C:\\SMALL\\*.*");
      ASSERT_FALSE(background_read_running());
      type_line("/l C:\\*.*");
      run();
      ASSERT_EQ(level_stack.current_level_number, 1);
    } else {
      begin();
    }
    ASSERT_TRUE(background_read_running());
    waits = 0;
    set_background_wait_hook([] {
      ++waits;
      return ReadWait::ON;
    });
    type_line("/q");
    run();
    EXPECT_FALSE(background_read_running());
    EXPECT_EQ(waits, 0) << "/q waited for the rest";
    if (second_level) {
      EXPECT_EQ(level_stack.current_level_number, 0);
      EXPECT_EQ(level_stack.active_level_count, 1);
    } else {
      EXPECT_TRUE(metadata_pending(entry_at(level_stack.current_level->last_entry)));
    }
  }

  hold_background_read(1);
  begin();
  ASSERT_TRUE(background_read_running());
  stop_background_read();
  EXPECT_FALSE(background_read_running());
}

// A list whose order or whose entries depend on the metadata is read whole
// before the first screen, as is a directory below the threshold.
TEST_F(ProgramBackgroundRead, ReadWholeWhenTheListNeedsTheMetadata) {
  struct Setting {
    const char* what;
    uint8_t sort_key;
    uint16_t mask;
    uint32_t threshold;
    bool background;
  } settings[] = {
      {"sorted by name", 'n', 0x37, 1000, true},       {"sorted by extension", 'e', 0x37, 1000, true},
      {"sorted by date", 'd', 0x37, 1000, false},      {"sorted by size", 's', 0x37, 1000, false},
      {"sorted by attribute", 'a', 0x37, 1000, false}, {"hidden files left out", 0, 0x35, 1000, false},
      {"directories left out", 0, 0x27, 1000, false},  {"a smaller directory", 0, 0x37, FILES + 1, false},
  };
  for (const Setting& s : settings) {
    SCOPED_TRACE(s.what);
    hold_background_read(0);
    begin();
    stop_background_read();
    set_background_read_threshold(s.threshold);
    level_stack.current_level->sort_key = s.sort_key;
    profile.search_attribute = s.mask;
    ASSERT_EQ(build_file_list("C:\\*.*", LIST_REPLACE), 0);
    EXPECT_EQ(background_read_running(), s.background);
    release_background_read();
    finish_background_read();
    set_background_read_threshold(1000);
  }
}

}  // namespace
}  // namespace kivo::test
