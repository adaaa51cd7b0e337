// Renames typed in the long-name view of a directory below the drive's root,
// applied with one Enter through the whole program: each is journalled and
// undone, and its DESCRIPT.ION line follows it; a file or directory that
// changes while the walk runs is refused on the lines it concerns, and no
// file of another directory put in its place is renamed instead.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/headless_backend.h"
#include "console/keys.h"
#include "core/state.h"
#include "dos/journal.h"
#include "support/fixture.h"

namespace kivo::test {
namespace {

namespace fs = std::filesystem;

// Listed in ascending order; rename_all() and line() both rely on PHOTOS[i] being the i-th photo
// on the screen.
const char* const PHOTOS[] = {"IMG_20260101_120000.jpg", "IMG_20260102_120000.jpg", "IMG_20260103_120000.jpg"};

// Drops the first four characters, as typing "PIC_" over them does: "IMG_20260101_120000.jpg"
// gives "PIC_20260101_120000.jpg".
std::string renamed(const std::string& name) { return "PIC_" + name.substr(4); }

// Name to mode, size, modification time and bytes.
std::map<std::string, std::string> snapshot(const std::string& root) {
  std::map<std::string, std::string> view;
  for (const fs::directory_entry& e : fs::directory_iterator(root)) {
    // lstat describes a symbolic link itself rather than its target. The time kept below is in
    // whole seconds, so a smaller difference does not show.
    struct stat st {};
    lstat(e.path().c_str(), &st);
    view[e.path().filename().string()] = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
                                         std::to_string(st.st_mtim.tv_sec) + " " + read_bytes(e.path());
  }
  return view;
}

// What the walk meets after its first rename reached the disk.
std::function<void()> after_first_change;

class DirectoryRenames : public ::testing::Test {
 protected:
  FixtureDir dir;  // drive C:
  FixtureDir tools;
  // Shared by every run() of one test, so a second start of the program finds the journal the
  // first one wrote.
  FixtureDir state;
  std::vector<std::string> rows;

  std::string photos() const { return dir.host("pictures/2026"); }
  std::string photo(const std::string& name) const { return photos() + "/" + name; }

  void SetUp() override {
    // Each photo's content is its original name, so reading a renamed file tells which photo it
    // really was.
    for (const char* name : PHOTOS) dir.file("pictures/2026/" + std::string(name), name);
    tools.file("test.pro", "alter name allow\noption nohold\noption longnames\ndefine f12 = [Undo] /u\n");
  }
  void TearDown() override {
    // The hook and its action outlive the fixture unless cleared, and would then fire in the next
    // test.
    journal_set_change_hook(nullptr);
    after_first_change = nullptr;
  }

  // Queues the keys first, then starts the whole program inside the photo directory. The
  // environment and working directory are restored on return, so each call is a separate session.
  void run(const std::function<void(HeadlessBackend&)>& keys) {
    HeadlessBackend backend{100, 25};
    keys(backend);
    ScopedEnv drives("KIVO_DRIVES", "C=" + dir.path());
    ScopedEnv config("XDG_CONFIG_HOME", tools.host("config"));
    ScopedEnv state_home("XDG_STATE_HOME", state.path());
    ScopedCwd cwd(photos());
    // Copies the screen once the program waits for input, then asks it to quit. Clearing first
    // keeps only the latest screen if this is called again.
    backend.on_idle = [this] {
      rows.clear();
      for (int r = 0; r < console.rows; ++r) rows.push_back(row_text(r));
      session.quit_requested = true;
    };
    EXPECT_EQ(run_headless(backend, {"-q", "-p" + tools.host("test.pro")}), 0);
    ASSERT_FALSE(rows.empty());
  }
  // Every photo's name begins "PIC_" instead, then Enter.
  void rename_all() {
    run([](HeadlessBackend& b) {
      b.push_key(KEY_DOWN);  // past "." and ".."
      b.push_key(KEY_DOWN);
      b.push_key(KEY_SHIFT_TAB);
      for (size_t i = 0; i < std::size(PHOTOS); ++i) {
        b.push_key(KEY_HOME);
        b.type("PIC_");
        b.push_key(KEY_DOWN);
      }
      b.push_key(KEY_ENTER);
    });
  }
  std::string status() const { return rows[0]; }
  // The line of PHOTOS[i].
  std::string line(size_t i) const { return rows[4 + 2 + i]; }
};

TEST_F(DirectoryRenames, AreJournalledUndoneAndTakeTheirDescriptions) {
  // The second photo has no description, so the file must still hold exactly two lines afterwards.
  dir.file("pictures/2026/DESCRIPT.ION", std::string(PHOTOS[0]) + " the first\r\n" + PHOTOS[2] + " the third\r\n");
  const auto before = snapshot(photos());
  rename_all();
  for (size_t i = 0; i < std::size(PHOTOS); ++i) {
    EXPECT_EQ(read_bytes(photo(renamed(PHOTOS[i]))), PHOTOS[i]) << line(i);
    EXPECT_FALSE(fs::exists(photo(PHOTOS[i])));
  }
  EXPECT_EQ(read_bytes(photo("DESCRIPT.ION")),
            renamed(PHOTOS[0]) + " the first\r\n" + renamed(PHOTOS[2]) + " the third\r\n");
  // A new session: F12 is bound to /u in test.pro, and "y" answers its question.
  run([](HeadlessBackend& b) {
    b.push_key(KEY_F12);
    b.type("y");
  });
  // Three photo renames and one change of DESCRIPT.ION make four.
  EXPECT_NE(status().find("Undone: 4 change(s)"), std::string::npos) << status();
  EXPECT_EQ(snapshot(photos()), before);
}

struct Change {
  const char* name;
  std::function<void(const std::string& photos)> make;
  bool directory_gone;  // else only the second photo is
};

// Found by GoogleTest through the namespace of Change; without it a failure would print the
// parameter as raw bytes.
void PrintTo(const Change& c, std::ostream* out) { *out << c.name; }

class ChangedDuringTheWalk : public DirectoryRenames, public ::testing::WithParamInterface<Change> {};

TEST_P(ChangedDuringTheWalk, IsRefusedOnItsLines) {
  const std::string where = photos();
  after_first_change = [make = GetParam().make, where] { make(where); };
  journal_set_change_hook([] {
    if (after_first_change) {
      // The action is moved out and the variable emptied before the call, so later renames, which
      // call the hook again, do not repeat it.
      std::function<void()> once = std::move(after_first_change);
      after_first_change = nullptr;
      once();
    }
  });
  rename_all();
  const bool gone = GetParam().directory_gone;
  // The first rename is done before the directory moves, so its result travels along to the ".old"
  // path.
  const std::string first_home = gone ? photos() + ".old" : photos();
  EXPECT_EQ(read_bytes(first_home + "/" + renamed(PHOTOS[0])), PHOTOS[0]) << line(0);
  EXPECT_EQ(line(0).find("Invalid rename attempt"), std::string::npos) << line(0);
  EXPECT_NE(line(1).find("Invalid rename attempt"), std::string::npos) << line(1);
  // With only the second photo removed, the walk must go on and rename the third; with the
  // directory gone, the third is refused as well.
  EXPECT_EQ(line(2).find("Invalid rename attempt") != std::string::npos, gone) << line(2);
  if (gone) {
    EXPECT_EQ(read_bytes(first_home + "/" + PHOTOS[2]), PHOTOS[2]) << "left in the directory moved away";
  } else {
    EXPECT_EQ(read_bytes(photo(renamed(PHOTOS[2]))), PHOTOS[2]);
  }
  // A directory now at the path keeps its names.
  if (gone && fs::exists(photos())) {
    for (const char* name : PHOTOS) {
      EXPECT_EQ(read_bytes(photo(name)), "impostor") << name;
      EXPECT_FALSE(fs::exists(photo(renamed(name)))) << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Walks, ChangedDuringTheWalk,
    ::testing::Values(Change{"AFileRemoved", [](const std::string& d) { fs::remove(d + "/" + PHOTOS[1]); }, false},
                      Change{"TheDirectoryMovedAway", [](const std::string& d) { fs::rename(d, d + ".old"); },
                             true},
                      Change{"TheDirectoryReplaced",
                             [](const std::string& d) {
                               fs::rename(d, d + ".old");
                               fs::create_directory(d);
                               // The impostors bear the original names, so a rename that merely
                               // trusted the path would succeed on them; their content gives them
                               // away.
                               for (const char* name : PHOTOS) std::ofstream(d + "/" + name) << "impostor";
                             },
                             true}),
    [](const ::testing::TestParamInfo<Change>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kivo::test
