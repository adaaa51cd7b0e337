// The directory watch adds its watches on a thread of its own: once they
// are in, a change is seen; a set asked for while the thread still adds
// replaces the one before it; closing meanwhile does not wait and leaves
// nothing behind for the next opening.
#include "dos/directory_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/fixture.h"

namespace kivo {
namespace {

using test::FixtureDir;

// The directories that changed within two seconds ("" when none did).
std::vector<std::string> changed_soon() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < until) {
    watch_collect();
    std::vector<std::string> changed = watch_take_changed();
    if (!changed.empty()) return changed;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return {};
}

class DirectoryWatch : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.dir("a");
    dir.dir("b");
    ASSERT_TRUE(watch_open());
  }
  void TearDown() override { watch_close(); }
  FixtureDir dir;
};

TEST_F(DirectoryWatch, AChangeAfterTheWatchesAreInIsSeen) {
  for (int round = 0; round < 20; ++round) {
    watch_directories({dir.host("a"), dir.host("b")});
    watch_settle();
    dir.file("a/made" + std::to_string(round));
    const std::vector<std::string> changed = changed_soon();
    ASSERT_EQ(changed, std::vector<std::string>{dir.host("a")}) << "round " << round;
    watch_directories({});
    watch_discard();
  }
}

TEST_F(DirectoryWatch, ADirectoryNoLongerGivenIsNoLongerWatched) {
  watch_directories({dir.host("a"), dir.host("b")});
  watch_directories({dir.host("b")});
  watch_settle();
  dir.file("a/unseen");
  dir.file("b/seen");
  EXPECT_EQ(changed_soon(), std::vector<std::string>{dir.host("b")});
  watch_pause();
  dir.file("b/while_paused");
  watch_resume();
  watch_collect();
  EXPECT_TRUE(watch_take_changed().empty()) << "a paused watch's events are dropped";
  dir.file("b/after");
  EXPECT_EQ(changed_soon(), std::vector<std::string>{dir.host("b")});
}

TEST_F(DirectoryWatch, ClosingWhileWatchesAreAddedEndsCleanly) {
  watch_directories({dir.host("a"), dir.host("b")});
  watch_close();
  EXPECT_FALSE(watch_is_open());
  ASSERT_TRUE(watch_open());
  watch_directories({dir.host("b")});
  watch_settle();
  dir.file("a/not_watched_now");
  dir.file("b/again");
  EXPECT_EQ(changed_soon(), std::vector<std::string>{dir.host("b")});
  watch_directories({dir.host("a")});
  watch_settle();
  dir.file("a/again");
  EXPECT_EQ(changed_soon(), std::vector<std::string>{dir.host("a")});
}

}  // namespace
}  // namespace kivo
