// Levels and lists through the built-ins: l opens a level on a directory
// entry (shown on the status line) and switches with -, + and a digit
// (wrapping), refuses an inactive number, an unknown operation and an
// eleventh level; q returns to the next lower level and frees the closed
// level's entries, or ends the program on the last one; a adds a group and r
// reads every group again.
#include <gtest/gtest.h>

#include <filesystem>

#include "commands/command_line.h"
#include "core/message_codes.h"
#include "lists/descriptions.h"
#include "program_fixture.h"

namespace kivo::test {
namespace {

class Levels : public ProgramFixture {
 protected:
  void SetUp() override {
    dir.file("alpha.txt", "x");
    dir.file("beta.txt", "x");
    dir.file("sub/one.txt", "x");
    dir.file("sub/two.txt", "x");
    dir.file("other/three.txt", "x");
    begin();
    ASSERT_EQ(names(), (std::vector<std::string>{"ALPHA.TXT", "BETA.TXT", "OTHER", "SUB"}));
  }
  // Runs a command as a key would, on the cursor entry.
  static void command(const std::string& text) { execute_command(text.c_str(), view.cursor_entry); }
};

TEST_F(Levels, OpeningADirectoryEntryListsItAsTheNextLevel) {
  backend.push_key(KEY_CTRL_PGDN);  // SUB
  type_line("/l");
  run();
  EXPECT_EQ(level_stack.current_level_number, 1);
  EXPECT_EQ(level_stack.active_level_count, 2);
  EXPECT_EQ(names(), (std::vector<std::string>{".", "..", "ONE.TXT", "TWO.TXT"}));
  EXPECT_TRUE(contains(screen[0], "Level 1")) << screen[0];
  EXPECT_EQ(view.cursor_entry, level_stack.current_level->first_entry);
  // The done mark stays on the entry in the level that was left.
  EXPECT_EQ(level_stack.current_level - level_stack.levels, 1);
  Handle sub = level_stack.levels[0].last_entry;
  Handle record = entry_at(sub).command_record;
  ASSERT_NE(record, 0u);
  EXPECT_EQ(std::string(command_at(record).text, 3), "*/l");

  type_line("/q");
  run();
  EXPECT_EQ(level_stack.current_level_number, 0);
  EXPECT_EQ(level_stack.active_level_count, 1);
  EXPECT_EQ(level_stack.level_active[1], 0);
  EXPECT_EQ(level_stack.levels[1].first_entry, 0u);
  EXPECT_EQ(view.cursor_entry, sub);  // the view of level 0 comes back
  EXPECT_TRUE(contains(screen[0], "Level 0")) << screen[0];
  EXPECT_NE(free_stacks.free_entries, 0u);
}

TEST_F(Levels, AnArgumentIsTheNewLevelsSpecification) {
  command("/l C:\\OTHER\\*.TXT");
  EXPECT_EQ(level_stack.current_level_number, 1);
  EXPECT_EQ(names(), (std::vector<std::string>{"THREE.TXT"}));
  EXPECT_EQ(std::string(level_stack.current_level->groups[0].path), "\\OTHER\\");
}

TEST_F(Levels, AFailedOpeningLeavesNothingBehind) {
  Handle cursor = view.cursor_entry = nth(2);
  command("/l C:\\NOWHERE\\*.*");
  EXPECT_EQ(level_stack.current_level_number, 0);
  EXPECT_EQ(level_stack.active_level_count, 1);
  EXPECT_EQ(level_stack.level_active[1], 0);
  EXPECT_EQ(view.cursor_entry, cursor);
  EXPECT_LT(entry_at(cursor).message, 0);
  EXPECT_EQ(level_stack.levels[1].first_entry, 0u);
  EXPECT_EQ(level_stack.levels[1].group_count, 0);
}

TEST_F(Levels, SwitchingWrapsBothWaysAndAnInactiveNumberIsRefused) {
  command("/l C:\\SUB\\*.*");
  command("/l C:\\OTHER\\*.*");
  ASSERT_EQ(level_stack.current_level_number, 2);
  command("/l+");
  EXPECT_EQ(level_stack.current_level_number, 0);
  command("/l-");
  EXPECT_EQ(level_stack.current_level_number, 2);
  command("/l1");
  EXPECT_EQ(level_stack.current_level_number, 1);
  EXPECT_EQ(names(), (std::vector<std::string>{".", "..", "ONE.TXT", "TWO.TXT"}));

  for (const char* refused : {"/l5", "/lx", "/level"}) {
    SCOPED_TRACE(refused);
    set_entry_message(view.cursor_entry, 0);
    command(refused);
    EXPECT_EQ(level_stack.current_level_number, 1);
    EXPECT_EQ(entry_at(view.cursor_entry).message, ERR_LEVEL_NOT_ACTIVE);
  }
}

TEST_F(Levels, ASingleLevelSwitchesToItselfAndKeepsItsView) {
  view.cursor_entry = nth(3);
  command("/l+");
  EXPECT_EQ(level_stack.current_level_number, 0);
  EXPECT_EQ(view.cursor_entry, nth(3));
  command("/l0");
  EXPECT_EQ(view.cursor_entry, nth(3));
}

TEST_F(Levels, AnEleventhLevelIsRefused) {
  for (int i = 1; i < LEVEL_COUNT; ++i) command("/l C:\\SUB\\*.*");
  ASSERT_EQ(level_stack.active_level_count, LEVEL_COUNT);
  ASSERT_EQ(level_stack.current_level_number, 9);
  command("/l C:\\SUB\\*.*");
  EXPECT_EQ(level_stack.active_level_count, LEVEL_COUNT);
  EXPECT_EQ(level_stack.current_level_number, 9);
  EXPECT_EQ(entry_at(view.cursor_entry).message, ERR_MAXIMUM_LEVELS);
}

TEST_F(Levels, ANewLevelTakesTheFirstFreeNumberAboveTheCurrentOne) {
  command("/l C:\\SUB\\*.*");
  command("/l C:\\OTHER\\*.*");
  command("/l1");
  command("/q");  // 1 closes; back to 0
  ASSERT_EQ(level_stack.current_level_number, 0);
  command("/l2");
  command("/l C:\\SUB\\*.*");
  EXPECT_EQ(level_stack.current_level_number, 3);
  command("/l0");
  command("/l C:\\SUB\\*.*");
  EXPECT_EQ(level_stack.current_level_number, 1);
}

TEST_F(Levels, QuitOnAMiddleLevelFreesItsEntriesAndLinesOnly) {
  command("/l C:\\SUB\\*.*");
  set_line(nth(3), "pending");
  command("/l C:\\OTHER\\*.*");
  command("/l1");
  ASSERT_EQ(level_stack.current_level_number, 1);
  std::vector<Handle> level_1;
  for (Handle h = level_stack.current_level->first_entry; h != 0; h = entry_at(h).next) level_1.push_back(h);
  command("/q");
  EXPECT_EQ(level_stack.current_level_number, 0);
  EXPECT_EQ(level_stack.active_level_count, 2);
  EXPECT_EQ(level_stack.level_active[1], 0);
  EXPECT_EQ(level_stack.level_active[2], 1);
  EXPECT_EQ(level_stack.levels[1].first_command_record, 0u);
  // The freed entries are the next ones handed out.
  Handle reused = allocate_entry(level_stack.levels[5]);
  EXPECT_NE(std::find(level_1.begin(), level_1.end(), reused), level_1.end());
  EXPECT_EQ(names(), (std::vector<std::string>{"ALPHA.TXT", "BETA.TXT", "OTHER", "SUB"}));
}

TEST_F(Levels, QuitOnTheLastLevelEndsTheProgram) {
  type_line("/q");
  run();
  EXPECT_EQ(session.quit_requested, 1);
  EXPECT_EQ(level_stack.active_level_count, 1);
}

TEST_F(Levels, CEndsTheProgramAndTheWalkStops) {
  set_line(nth(1), "/c");
  set_line(nth(2), "touch ran");
  backend.push_key(KEY_ENTER);
  run();
  EXPECT_EQ(session.quit_requested, 1);
  EXPECT_FALSE(std::filesystem::exists(dir.host("ran")));
}

TEST_F(Levels, AddAndReReadGroups) {
  command("/a C:\\SUB\\*.TXT");
  ASSERT_EQ(level_stack.current_level->group_count, 2);
  EXPECT_EQ(names(), (std::vector<std::string>{"ALPHA.TXT", "BETA.TXT", "OTHER", "SUB", "ONE.TXT", "TWO.TXT"}));
  EXPECT_EQ(entry_at(level_stack.current_level->first_entry).message, 0);
  command("/a C:\\SUB\\*.TXT");
  EXPECT_EQ(entry_at(level_stack.current_level->first_entry).message, ERR_GROUP_ALREADY_IN_LIST);

  dir.file("sub/zero.txt", "x");
  dir.file("gamma.txt", "x");
  std::filesystem::remove(dir.host("alpha.txt"));
  command("/r");
  EXPECT_EQ(level_stack.current_level->group_count, 2);
  EXPECT_EQ(names(),
            (std::vector<std::string>{"BETA.TXT", "GAMMA.TXT", "OTHER", "SUB", "ONE.TXT", "TWO.TXT", "ZERO.TXT"}));
  EXPECT_EQ(std::string(level_stack.current_level->groups[1].path), "\\SUB\\");
}

// A link to a directory already in the level is that directory: its group
// is refused as the same group would be, whichever way round.
TEST_F(Levels, AddingADirectoryAgainThroughALinkIsRefused) {
  std::filesystem::create_directory_symlink(dir.host("sub"), dir.host("link"));
  command("/a C:\\SUB\\*.TXT");
  ASSERT_EQ(level_stack.current_level->group_count, 2);
  command("/a C:\\LINK\\*.*");
  EXPECT_EQ(entry_at(level_stack.current_level->first_entry).message, ERR_GROUP_ALREADY_IN_LIST);
  EXPECT_EQ(level_stack.current_level->group_count, 2);
  // The level's first group is C:\ itself, and so is a link to it.
  std::filesystem::create_directory_symlink(dir.path(), dir.host("sub/up"));
  command("/a C:\\SUB\\UP\\*.*");
  EXPECT_EQ(entry_at(level_stack.current_level->first_entry).message, ERR_GROUP_ALREADY_IN_LIST);
  EXPECT_EQ(level_stack.current_level->group_count, 2);
  // Another directory is still taken.
  command("/a C:\\OTHER\\*.*");
  EXPECT_EQ(level_stack.current_level->group_count, 3);
}

// A level that shows the same directory through a link is stale after a
// description file is written for it here.
TEST_F(Levels, ALevelOnTheSameDirectoryThroughALinkIsMarkedStale) {
  std::filesystem::create_directory_symlink(dir.host("sub"), dir.host("link"));
  command("/l C:\\LINK\\*.*");
  command("/l0");
  command("/a C:\\SUB\\*.TXT");
  ASSERT_EQ(level_stack.current_level->group_count, 2);
  level_stack.levels[1].stale_group = 0;
  mark_other_levels_stale(*level_stack.current_level, 0);  // C:\ itself: not level 1's
  EXPECT_EQ(level_stack.levels[1].stale_group, 0);
  mark_other_levels_stale(*level_stack.current_level, 1);
  EXPECT_EQ(level_stack.levels[1].stale_group, 1);
}

TEST_F(Levels, AddWithoutArgumentAddsTheEntryItself) {
  view.cursor_entry = nth(3);  // OTHER
  command("/a");
  EXPECT_EQ(level_stack.current_level->group_count, 2);
  EXPECT_EQ(names().back(), "THREE.TXT");
}

TEST_F(Levels, ReadWithAnArgumentReplacesTheList) {
  set_line(nth(1), "/r C:\\SUB\\*.TXT");
  execute_command(nullptr, nth(1));
  EXPECT_EQ(names(), (std::vector<std::string>{"ONE.TXT", "TWO.TXT"}));
  EXPECT_EQ(level_stack.current_level->group_count, 1);
  // The executing entry went with the old list; no line was written for it.
  EXPECT_EQ(level_stack.current_level->first_command_record, 0u);
}

TEST_F(Levels, AStaleLevelIsReadAgainWhenItBecomesCurrent) {
  command("/l C:\\SUB\\*.*");
  dir.file("sub/three.txt", "x");
  command("/l0");
  level_stack.levels[1].stale_group = 1;
  command("/l1");
  EXPECT_EQ(level_stack.levels[1].stale_group, 0);
  EXPECT_EQ(names(), (std::vector<std::string>{".", "..", "ONE.TXT", "THREE.TXT", "TWO.TXT"}));
}

}  // namespace
}  // namespace kivo::test
