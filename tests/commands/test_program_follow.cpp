// Lists that follow the disk (option follow) through the whole program: a
// file a command of an Enter made appears after that Enter, files another
// process adds and removes while kivo waits for a key appear and go, the
// cursor staying on its file (or the one after it); a level with an edit
// pending is not read again, the status line says its directory changed,
// and the Enter that applies the edit brings the change in.  Without the
// option the list stays as it was read.  Another level that lists the
// directory is read again when it becomes current.  The first screen reaches
// the terminal before the directory is watched (watching a large one takes
// a while), and the watch is there for the change that comes after.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "console/headless_backend.h"
#include "commands/follow_disk.h"
#include "console/keys.h"
#include "dos/directory_watch.h"
#include "core/entries.h"
#include "core/host_names.h"
#include "core/state.h"
#include "support/fixture.h"

namespace kivo::test {
namespace {

using Step = std::function<void(HeadlessBackend&)>;

// Notes whether the directory was watched when the list first reached the
// terminal.
class WatchAtFirstList : public HeadlessBackend {
 public:
  using HeadlessBackend::HeadlessBackend;
  bool list_presented = false;
  bool watched_then = false;

  void present(const ConsoleState& state, const uint16_t* cells) override {
    HeadlessBackend::present(state, cells);
    if (list_presented) return;
    for (int r = 0; r < console.rows; ++r) {
      if (scr_row_utf8(r).find("C1 b.txt") == std::string::npos) continue;
      list_presented = true;
      watched_then = watch_is_open();
      return;
    }
  }
};

class Follow : public ::testing::Test {
 protected:
  FixtureDir dir;
  FixtureDir tools;
  FixtureDir state;
  std::vector<std::vector<std::string>> screens;  // the screen at each settling
  std::string cursor_name;                        // the cursor's file at the end
  bool list_presented = false;                    // the list reached the terminal
  bool watched_at_first_list = false;             // and the directory was watched then

  void SetUp() override {
    for (const char* name : {"b.txt", "d.txt", "f.txt"}) dir.file(name, name);
  }

  // One start of kivo: keys, then at each settling of the screen the next
  // step (another process's change, more keys); the screen is kept each time.
  void run(const std::string& options, const Step& keys, const std::vector<Step>& later) {
    tools.file("test.pro", "option longnames nohold " + options + "\nalter name allow\nalter description allow\n");
    WatchAtFirstList backend{100, 25};
    keys(backend);
    ScopedEnv drives("KIVO_DRIVES", "C=" + dir.path());
    ScopedEnv shell("COMSPEC", "/bin/sh");
    ScopedEnv config("XDG_CONFIG_HOME", tools.host("config"));
    ScopedEnv state_home("XDG_STATE_HOME", state.path());
    ScopedCwd cwd(dir.path());
    screens.clear();
    size_t next = 0;
    backend.on_idle = [&] {
      std::vector<std::string> rows;
      for (int r = 0; r < console.rows; ++r) rows.push_back(scr_row_utf8(r));
      screens.push_back(rows);
      if (next < later.size()) {
        later[next++](backend);
        return;
      }
      cursor_name = view.cursor_entry != 0 ? std::string(host_name_of(entry_at(view.cursor_entry))) : "";
      session.quit_requested = true;
    };
    EXPECT_EQ(run_headless(backend, {"-q", "-p" + tools.host("test.pro")}), 0);
    list_presented = backend.list_presented;
    watched_at_first_list = backend.watched_then;
  }

  // Another process changes the directory.
  Step shell(const std::string& command) {
    return [this, command](HeadlessBackend&) {
      const std::string line = "cd '" + dir.path() + "' && " + command;
      ASSERT_EQ(std::system(line.c_str()), 0) << command;
    };
  }

  static bool shows(const std::vector<std::string>& screen, const std::string& name) {
    for (size_t r = 4; r + 3 < screen.size(); ++r)
      if (screen[r].find("C1 " + name) != std::string::npos) return true;
    return false;
  }
  const std::vector<std::string>& last() const { return screens.back(); }
};

TEST_F(Follow, AFileACommandMadeAppearsAfterItsEnter) {
  run("follow",
      [](HeadlessBackend& b) {
        b.type("touch c.txt");
        b.push_key(KEY_ENTER);
      },
      {});
  ASSERT_FALSE(screens.empty());
  EXPECT_TRUE(shows(last(), "c.txt"));
  // The command's line keeps its done mark on the file it ran on.
  bool done_mark = false;
  for (const std::string& row : last())
    if (row.find("C1 b.txt") != std::string::npos && row.find("*touch c.txt") != std::string::npos)
      done_mark = true;
  EXPECT_TRUE(done_mark);
}

TEST_F(Follow, AnotherProcessAddingAndRemovingFilesIsFollowedWhileIdle) {
  run("follow",
      [](HeadlessBackend& b) {
        b.push_key(KEY_DOWN);
        b.push_key(KEY_DOWN);  // on f.txt
      },
      {shell("touch a.txt e.txt && rm d.txt"), [](HeadlessBackend&) {}});
  ASSERT_EQ(screens.size(), 3u);
  EXPECT_TRUE(shows(screens[0], "d.txt"));
  EXPECT_FALSE(shows(screens[0], "a.txt"));
  for (const char* name : {"a.txt", "e.txt"}) EXPECT_TRUE(shows(last(), name)) << name;
  EXPECT_FALSE(shows(last(), "d.txt"));
  EXPECT_EQ(cursor_name, "f.txt");
}

TEST_F(Follow, TheFirstScreenGoesOutBeforeTheWatchWhichFollowsTheNextChange) {
  bool watched_when_idle = false;
  const Step touch = shell("touch a.txt");
  run("follow", [](HeadlessBackend&) {},
      {[&](HeadlessBackend& b) {
         watched_when_idle = watch_is_open();
         touch(b);
       },
       [](HeadlessBackend&) {}});
  ASSERT_TRUE(list_presented);
  EXPECT_FALSE(watched_at_first_list);
  EXPECT_TRUE(watched_when_idle);
  EXPECT_TRUE(shows(last(), "a.txt"));
}

TEST_F(Follow, TheCursorGoesToTheNextFileWhenItsOwnGoes) {
  run("follow", [](HeadlessBackend& b) { b.push_key(KEY_DOWN); },  // on d.txt
      {shell("rm d.txt")});
  EXPECT_FALSE(shows(last(), "d.txt"));
  EXPECT_EQ(cursor_name, "f.txt");
}

TEST_F(Follow, ALevelWithAnEditPendingIsNotReadAgainUntilItsEnter) {
  run("follow",
      [](HeadlessBackend& b) {
        b.push_key(KEY_SHIFT_TAB);  // the name field of b.txt
        b.type("k");                // k.txt, pending
      },
      {shell("touch a.txt"), [](HeadlessBackend&) {}, [](HeadlessBackend& b) { b.push_key(KEY_ENTER); }});
  ASSERT_EQ(screens.size(), 4u);
  EXPECT_FALSE(shows(screens[2], "a.txt"));
  EXPECT_NE(screens[2][0].find("Directory changed on disk"), std::string::npos) << screens[2][0];
  EXPECT_TRUE(shows(screens[2], "k.txt"));
  // Enter renamed the file, and the change came in after it.
  EXPECT_TRUE(shows(last(), "a.txt"));
  EXPECT_TRUE(shows(last(), "k.txt"));
  EXPECT_TRUE(std::filesystem::exists(dir.host("k.txt")));
}

// An Enter that only renames takes the watch off while it runs: it is back
// for another process's change that follows.
TEST_F(Follow, AChangeAfterAnEnterOfRenamesIsFollowed) {
  bool watched_at_enter = false;
  run("follow", [](HeadlessBackend&) {},
      {[&](HeadlessBackend& b) {
         watched_at_enter = watch_is_open();
         b.push_key(KEY_SHIFT_TAB);  // the name field of b.txt
         b.type("k");
         b.push_key(KEY_DOWN);
         b.push_key(KEY_HOME);
         b.type("m");  // d.txt to m.txt
         b.push_key(KEY_ENTER);
       },
       shell("touch a.txt"), [](HeadlessBackend&) {}});
  ASSERT_TRUE(watched_at_enter);
  ASSERT_EQ(screens.size(), 4u);
  EXPECT_TRUE(shows(screens[1], "k.txt"));
  EXPECT_FALSE(shows(screens[1], "a.txt"));
  for (const char* name : {"a.txt", "k.txt", "m.txt", "f.txt"}) EXPECT_TRUE(shows(last(), name)) << name;
}

TEST_F(Follow, AnotherLevelListingTheDirectoryIsReadWhenItBecomesCurrent) {
  dir.file("sub/x.txt", "x");
  run("follow",
      [](HeadlessBackend& b) {
        b.type("/l \\SUB\\*.*");
        b.push_key(KEY_ENTER);
      },
      {shell("touch a.txt"), [](HeadlessBackend& b) {
         b.type("/l0");
         b.push_key(KEY_ENTER);
       }});
  ASSERT_EQ(screens.size(), 3u);
  EXPECT_TRUE(shows(screens[1], "x.txt"));  // level 1, which does not list the change
  EXPECT_NE(screens[1][0].find("Level 1"), std::string::npos) << screens[1][0];
  EXPECT_NE(last()[0].find("Level 0"), std::string::npos) << last()[0];
  EXPECT_TRUE(shows(last(), "a.txt"));
}

TEST_F(Follow, ADirectoryThatKeepsChangingIsReadAgainAfterAPause) {
  // A second's pause, so that a slow machine cannot outlast it by accident.
  set_follow_pause(1000);
  run("follow", [](HeadlessBackend&) {},
      {shell("touch a.txt"), shell("touch c.txt"), [](HeadlessBackend&) {},
       [](HeadlessBackend&) { std::this_thread::sleep_for(std::chrono::milliseconds(1100)); },
       [](HeadlessBackend&) {}});
  set_follow_pause(0);
  ASSERT_EQ(screens.size(), 6u);
  EXPECT_TRUE(shows(screens[1], "a.txt"));
  // The second change, right after the first reading, waits for its pause.
  EXPECT_FALSE(shows(screens[2], "c.txt"));
  EXPECT_FALSE(shows(screens[3], "c.txt"));
  EXPECT_TRUE(shows(last(), "c.txt"));
}

TEST_F(Follow, WithoutTheOptionTheListStaysAsRead) {
  run("nofollow", [](HeadlessBackend&) {}, {shell("touch a.txt")});
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_FALSE(shows(last(), "a.txt"));
}

}  // namespace
}  // namespace kivo::test
