// What a command text means and what becomes of its line: entry jumps and
// their limits, unknown commands, the done mark, "?" and "=" with the last
// command (and "=" that would repeat itself), the table of what a built-in
// leaves on the line, key texts with the cursor mark, and a line that
// cannot be made.
#include <gtest/gtest.h>

#include <string>

#include "core/message_codes.h"
#include "commands/command_line.h"
#include "command_fixture.h"
#include "core/edit_state.h"

namespace kivo::test {
namespace {

class CommandLine : public CommandFixture {
 protected:
  void SetUp() override {
    for (int i = 1; i <= 20; ++i) dir.file((i < 10 ? "f0" : "f") + std::to_string(i) + ".txt", "x");
    start();
    ASSERT_EQ(level_stack.current_level->entry_count, 20u);
  }
  static int position(Handle h) {
    return static_cast<int>(position_of(level_stack.current_level->first_entry, h));
  }
};

struct LineCase {
  const char* line;  // typed on entry 7, the cursor on entry 5
  const char* last;  // the last command
  const char* left;  // what the line holds afterwards
  int message;       // on entry 7
  int cursor;        // position of the cursor afterwards
};

TEST_F(CommandLine, ALineIsRunAndLeftAsTheTableSays) {
  const LineCase cases[] = {
      {"/", "", "<none>", 0, 5},
      {"   /   ", "", "<none>", 0, 5},
      {"/0", "", "*/0", -14, 5},
      {"/12x", "", "*/12x", -14, 5},
      {"/999", "", "<none>", 0, 20},
      {"/3", "", "<none>", 0, 3},
      {"/20", "", "<none>", 0, 20},
      // Lists pass 65,535 entries: the number is not cut to 16 bits (which
      // made 65539 the third); past the end it is the last.
      {"/65539", "", "<none>", 0, 20},
      {"/99999999999", "", "<none>", 0, 20},
      {"/zz", "", "*/zz", -14, 5},
      {"/ZZ top", "", "*/zz top", -14, 5},
      {"/T", "", "<none>", 0, 1},
      {"/b", "", "<none>", 0, 3},
      {"*copy x", "", "*copy x", 0, 5},
      {"  *copy x", "", "  *copy x", 0, 5},
      {"?", "", "", 0, 5},
      {"?", "copy / a:", "copy / a:", 0, 5},
      {"? ignored", "type /n", "type /n", 0, 5},
      {"true hi", "", "*true hi", 0, 5},
      {"  true hi  ", "", "*true hi", 0, 5},
      {"=", "true / a:", "*true / a:", 0, 5},
      {"=", "  true x", "*true x", 0, 5},
      {"=", "false", "*false", 1, 5},
      {"=", "/4", "<none>", 0, 4},
      {"=", "/zz", "*/zz", -14, 5},
      {"=", "=", "*=", -14, 5},
      {"=", "==x", "*==x", -14, 5},
      {"=", "?", "?", 0, 5},
      {"=", "", "*", 0, 5},
      {"/c", "", "<none>", 0, 5},
      {"/sdx", "", "<none>", 0, 1},
      {"/SN", "", "<none>", 0, 1},
      {"/s", "", "*/s", -14, 5},
      {"/f f09", "", "<none>", 0, 9},
      {"/f f02", "", "*/f f02", -24, 5},
      {"/f nothing", "", "*/f nothing", -24, 5},
      {"/x", "", "<none>", 0, 5},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " with last command " + c.last);
    start();
    std::strcpy(session.last_command, c.last);
    view.cursor_entry = view.top_entry = nth(5);
    view.list_rows = 18;
    set_line(nth(7), c.line);
    execute_command(nullptr, nth(7));
    EXPECT_EQ(line_of(nth(7)), c.left);
    EXPECT_EQ(entry_at(nth(7)).message, c.message);
    EXPECT_EQ(position(view.cursor_entry), c.cursor);
  }
}

TEST_F(CommandLine, ADoneMarkIsNeverRunAgain) {
  set_line(nth(2), "/3");
  view.cursor_entry = nth(1);
  execute_command(nullptr, nth(2));
  EXPECT_EQ(view.cursor_entry, nth(3));
  set_line(nth(2), "*/4");
  for (int i = 0; i < 3; ++i) execute_command(nullptr, nth(2));
  EXPECT_EQ(view.cursor_entry, nth(3));
  EXPECT_EQ(line_of(nth(2)), "*/4");
}

TEST_F(CommandLine, TheDoneMarkKeepsTheFirst123Characters) {
  std::string text = "true " + std::string(117, 'x');  // 122 characters: all that is read
  set_line(nth(1), text + "yy");
  execute_command(nullptr, nth(1));
  EXPECT_EQ(line_of(nth(1)), "*" + text);
}

TEST_F(CommandLine, NoEntryMeansTheFirstAndAnEmptyListDoesNothing) {
  set_line(nth(1), "/5");
  execute_command(nullptr, 0);
  EXPECT_EQ(view.cursor_entry, nth(5));
  Level empty{};
  *level_stack.current_level = empty;
  EXPECT_EQ(execute_command("/1", 0), 0);
}

TEST_F(CommandLine, ALineThatCannotBeMadeRunsNothing) {
  arena.mem_fnext = arena.arena_last;  // nothing more can be carved
  view.cursor_entry = nth(1);
  EXPECT_EQ(execute_command("/5", nth(2)), ERR_NO_MEMORY);
  EXPECT_EQ(entry_at(nth(2)).message, ERR_NO_MEMORY);
  EXPECT_EQ(view.cursor_entry, nth(1));
  EXPECT_EQ(entry_at(nth(2)).command_record, 0u);
}

struct KeyCase {
  const char* text;
  const char* line;  // the cursor entry's line afterwards
  int offset;        // field_offset afterwards
};

TEST_F(CommandLine, AKeyTextWithTheCursorMarkIsPlacedNotRun) {
  const KeyCase cases[] = {
      {"copy _ a:", "copy   a:", 5}, {"_dir", " dir", 4}, {"a_b_c", "a b c", 3}, {"/5 _", "/5", 3}, {"x_", "x", 1},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.text);
    start();
    view.cursor_entry = nth(2);
    run_key_command(c.text);
    EXPECT_EQ(line_of(nth(2)), c.line);
    EXPECT_EQ(editing.field_offset, c.offset);
    EXPECT_EQ(view.cursor_entry, nth(2));
  }
  // Placing stops at the screen's width less 18.
  start();
  view.cursor_entry = nth(2);
  std::string long_text = std::string(70, 'a') + "_";
  run_key_command(long_text.c_str());
  EXPECT_EQ(line_of(nth(2)), std::string(62, 'a'));
  EXPECT_EQ(editing.field_offset, 62);
}

TEST_F(CommandLine, AKeyTextRunsOnTheCursorEntryAndLeavesTheDoneMark) {
  view.cursor_entry = nth(4);
  run_key_command("/t");
  EXPECT_EQ(view.cursor_entry, nth(1));
  EXPECT_EQ(line_of(nth(4)), "*/t");

  view.cursor_entry = nth(4);
  run_key_command("/zz");
  EXPECT_EQ(line_of(nth(4)), "*/zz");
  EXPECT_EQ(entry_at(nth(4)).message, ERR_UNKNOWN_COMMAND);

  run_key_command("");
  EXPECT_EQ(line_of(nth(4)), "*/zz");
}

TEST_F(CommandLine, CapitalWFromAKeyTogglesAndRemovesTheLine) {
  view.cursor_entry = nth(3);
  set_line(nth(3), "pending");
  ASSERT_EQ(profile.options.show_dscr, 0);
  run_key_command("/W");
  EXPECT_EQ(profile.options.show_dscr, 1);
  EXPECT_EQ(line_of(nth(3)), "<none>");
  // "/w" itself goes to the handler directly and leaves the line alone.
  set_line(nth(3), "pending");
  run_key_command("/w");
  EXPECT_EQ(profile.options.show_dscr, 0);
  EXPECT_EQ(line_of(nth(3)), "pending");
}

TEST_F(CommandLine, TheTextHandedToABuiltinHasItsWordInLowerCase) {
  set_line(nth(1), "/A *.TXT");
  execute_command(nullptr, nth(1));
  EXPECT_EQ(line_of(nth(1)), "*/a *.TXT");
  // The same group is already listed: the code goes on the first entry.
  EXPECT_EQ(entry_at(level_stack.current_level->first_entry).message, ERR_GROUP_ALREADY_IN_LIST);
}

TEST_F(CommandLine, RepeatDoesNothingOutsideTheCommandField) {
  editing.current_column = FIELD_DESCRIPTION;
  view.cursor_entry = nth(1);
  EXPECT_EQ(execute_command("/=", nth(1)), 0);
  EXPECT_EQ(view.cursor_entry, nth(1));
  EXPECT_EQ(line_of(nth(2)), "<none>");
  EXPECT_EQ(line_of(nth(1)), "*/=");  // a key's built-in keeps its done mark
}

}  // namespace
}  // namespace kivo::test
