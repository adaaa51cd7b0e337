// Command lines through the whole program: typed on a line and applied with
// Enter, or bound to a function key or an Alt key.  Entry jumps and their
// errors on the screen, the done mark that is never run again, "?" and "=",
// key texts with the cursor mark, and the mend that a key's command commits
// an edit pending in the field first.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "core/message_codes.h"
#include "exec/substitutions.h"
#include "core/edit_state.h"
#include "exec/shell_spawn.h"
#include "program_fixture.h"

namespace kivo::test {
namespace {

namespace fs = std::filesystem;

class ProgramCommands : public ProgramFixture {
 protected:
  void SetUp() override {
    for (int i = 1; i <= 20; ++i) dir.file((i < 10 ? "f0" : "f") + std::to_string(i) + ".txt", "x");
    begin();
  }
  static void key_text(int key_number, const std::string& text) {
    std::strcpy(profile.function_key_table[key_number - 1].command, text.c_str());
  }
};

TEST_F(ProgramCommands, EntryJumpsAndTheirErrors) {
  struct Case {
    const char* typed;
    int cursor;
    const char* on_line;  // on the executing entry's line afterwards
  };
  const Case cases[] = {
      {"/", 3, ""},    {"/0", 3, "Unknown KIVO Command"}, {"/12x", 3, "Unknown KIVO Command"}, {"/999", 20, ""},
      {"/12", 12, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    begin();
    backend.push_key(KEY_DOWN);
    backend.push_key(KEY_DOWN);
    type_line(c.typed);
    run();
    EXPECT_EQ(position_of(level_stack.current_level->first_entry, view.cursor_entry),
              static_cast<uint32_t>(c.cursor));
    if (c.on_line[0] != '\0') {
      EXPECT_TRUE(contains(row_for(nth(3)), c.on_line)) << row_for(nth(3));
    } else {
      EXPECT_EQ(entry_at(nth(3)).command_record, 0u);
    }
  }
}

TEST_F(ProgramCommands, AnUnknownCommandLeavesItsDoneMark) {
  type_line("/zz");
  run();
  EXPECT_EQ(entry_at(nth(1)).message, ERR_UNKNOWN_COMMAND);
  EXPECT_EQ(line_of(nth(1)), "*/zz");
  // The next key clears the message and shows the line.
  begin();
  set_line(nth(1), "*/zz");
  backend.push_key(KEY_END);
  run();
  EXPECT_TRUE(contains(row_for(nth(1)), "*/zz")) << row_for(nth(1));
}

TEST_F(ProgramCommands, ALineWithTheDoneMarkIsNeverRunAgain) {
  type_line("touch /n.ran");
  run();
  EXPECT_TRUE(fs::exists(dir.host("f01.ran")));
  EXPECT_EQ(line_of(nth(1)), "*touch /n.ran");
  fs::remove(dir.host("f01.ran"));
  backend.push_key(KEY_ENTER);
  backend.push_key(KEY_ENTER);
  run();
  EXPECT_FALSE(fs::exists(dir.host("f01.ran")));
  EXPECT_EQ(line_of(nth(1)), "*touch /n.ran");
}

// A shell the system will not start (a process limit) runs nothing: each
// line says so on itself, keeps its command without the done mark, and the
// next Enter, once processes can be made again, runs it.
TEST_F(ProgramCommands, ACommandThatCannotStartStaysToRunAgain) {
  set_line(nth(1), "touch /n.ran");
  set_line(nth(2), "/o touch /n.ran");
  refuse_spawns(EAGAIN);
  backend.push_key(KEY_ENTER);
  run();
  refuse_spawns(0);
  for (int i : {1, 2}) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(fs::exists(dir.host("f0" + std::to_string(i) + ".ran")));
    EXPECT_EQ(entry_at(nth(i)).message, ERR_CANNOT_START);
    EXPECT_TRUE(contains(row_for(nth(i)), "Command not started: too many processes")) << row_for(nth(i));
  }
  EXPECT_EQ(line_of(nth(1)), "touch /n.ran");
  EXPECT_EQ(line_of(nth(2)), "/o touch /n.ran");
  EXPECT_EQ(entry_at(nth(3)).message, 0);
  backend.push_key(KEY_ENTER);
  run();
  EXPECT_TRUE(fs::exists(dir.host("f01.ran")));
  EXPECT_TRUE(fs::exists(dir.host("f02.ran")));
  EXPECT_EQ(line_of(nth(1)), "*touch /n.ran");
  EXPECT_EQ(line_of(nth(2)), "*/o touch /n.ran");
}

TEST_F(ProgramCommands, QuestionMarkRecallsTheLastCommandWithoutRunningIt) {
  type_line("?");
  run();
  EXPECT_EQ(line_of(nth(1)), "");

  begin();
  type_line("touch /n.one");  // run_dos_command keeps it unexpanded
  backend.push_key(KEY_DOWN);
  type_line("?");
  run();
  EXPECT_STREQ(session.last_command, "touch /n.one");
  EXPECT_EQ(line_of(nth(2)), "touch /n.one");
  EXPECT_FALSE(fs::exists(dir.host("f02.one")));
}

TEST_F(ProgramCommands, EqualsRunsTheLastCommandExpandedForItsOwnEntry) {
  type_line("touch /n.eq");
  backend.push_key(KEY_DOWN);
  type_line("=");
  run();
  EXPECT_TRUE(fs::exists(dir.host("f01.eq")));
  EXPECT_TRUE(fs::exists(dir.host("f02.eq")));
  EXPECT_EQ(line_of(nth(2)), "*touch /n.eq");
}

TEST_F(ProgramCommands, RepeatOnTheNextEntry) {
  key_text(2, "/=");
  // On the second-to-last entry: "=" goes on the last one.
  backend.push_key(KEY_CTRL_PGDN);
  backend.push_key(KEY_UP);
  backend.push_key(KEY_F1 + 0x100);
  run();
  EXPECT_EQ(view.cursor_entry, level_stack.current_level->last_entry);
  EXPECT_EQ(line_of(level_stack.current_level->last_entry), "=");
  EXPECT_EQ(line_of(nth(19)), "<none>");

  // On the last entry, where the cursor cannot move: its own line.
  begin();
  key_text(2, "/=");
  backend.push_key(KEY_CTRL_PGDN);
  backend.push_key(KEY_F1 + 0x100);
  run();
  EXPECT_EQ(line_of(level_stack.current_level->last_entry), "=");
}

TEST_F(ProgramCommands, RepeatPassesOverDotEntriesAndWritesNothingWhenOnlyTheyAreLeft) {
  dir.dir("empty");
  dir.dir("sub");
  dir.file("sub/one.txt");
  begin("C:\\SUB\\*.*");
  ASSERT_EQ(names(), (std::vector<std::string>{".", "..", "ONE.TXT"}));
  key_text(2, "/=");
  backend.push_key(KEY_F1 + 0x100);
  run();
  EXPECT_EQ(line_of(nth(3)), "=");
  EXPECT_EQ(line_of(nth(2)), "<none>");

  begin("C:\\EMPTY\\*.*");
  ASSERT_EQ(names(), (std::vector<std::string>{".", ".."}));
  key_text(2, "/=");
  backend.push_key(KEY_F1 + 0x100);
  run();
  EXPECT_EQ(line_of(nth(1)), "<none>");
  EXPECT_EQ(line_of(nth(2)), "<none>");
}

TEST_F(ProgramCommands, AKeyTextWithTheCursorMarkIsPlacedForTheUserToFinish) {
  key_text(3, "touch _.placed");
  backend.push_key(KEY_DOWN);
  backend.push_key(KEY_F1 + 0x200);
  backend.push_key(KEY_INS);
  backend.type("here");
  run();
  EXPECT_EQ(line_of(nth(2)), "touch here .placed");  // the mark itself stays a blank
  EXPECT_FALSE(fs::exists(dir.host("here.placed")));
}

TEST_F(ProgramCommands, AnAltKeyRunsItsMacro) {
  std::strcpy(profile.macro_table[0].command, "/5");  // Alt-Q
  backend.push_key(0x1000);
  run();
  EXPECT_EQ(view.cursor_entry, nth(5));
  EXPECT_EQ(line_of(nth(1)), "<none>");  // a jump removes the line
}

// Before the mend the cursor left with the edit still open, and the change
// was later flagged on whichever entry the cursor had reached.
TEST_F(ProgramCommands, AKeyCommandCommitsThePendingEditOnItsOwnEntry) {
  display.screen_columns = 100;
  backend.set_size(100, 25);
  begin();
  profile.alter_mode[ALTER_DESCRIPTION] = ALTER_ALLOW;
  compute_column_layout();
  ASSERT_NE(editing.column_table[FIELD_DESCRIPTION], 0);
  key_text(4, "/t");
  std::strcpy(profile.macro_table[10].command, "/b");  // Alt-A
  backend.push_key(KEY_DOWN);
  backend.push_key(KEY_DOWN);
  backend.push_key(KEY_SHIFT_TAB);  // to the description
  backend.type("third");
  backend.push_key(KEY_F1 + 0x300);
  backend.type("first");
  backend.push_key(0x1E00);
  run();
  EXPECT_EQ(entry_at(nth(3)).description_changed, 1);
  EXPECT_EQ(std::string(entry_at(nth(3)).description, 5), "third");
  EXPECT_EQ(entry_at(nth(1)).description_changed, 1);
  EXPECT_EQ(std::string(entry_at(nth(1)).description, 5), "first");
  EXPECT_EQ(editing.field_edited, 0);
  for (int i = 2; i <= 20; ++i) {
    if (i != 3) {
      EXPECT_EQ(entry_at(nth(static_cast<uint32_t>(i))).description_changed, 0) << i;
    }
  }
}

// A key's command run on a line where a command was typed and not yet
// applied leaves that command as it was, for the next Enter to run: its
// done mark would have overwritten it.  A line that is blank or done gets
// the key's done mark as before.
TEST_F(ProgramCommands, AKeysCommandKeepsACommandTypedOnTheCursorsLine) {
  struct Case {
    int key;
    uint32_t cursor_after;
  } cases[] = {{6, 1}, {7, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    begin();
    key_text(6, "/t");
    key_text(7, "true /n.key");
    backend.push_key(KEY_DOWN);
    backend.push_key(KEY_DOWN);
    backend.type("touch /n.typed");
    backend.push_key(KEY_F1 + (c.key - 1) * 0x100);
    run();
    EXPECT_EQ(position_of(level_stack.current_level->first_entry, view.cursor_entry), c.cursor_after);
    EXPECT_EQ(line_of(nth(3)), "touch /n.typed");
    EXPECT_FALSE(fs::exists(dir.host("f03.typed")));
    view.cursor_entry = nth(3);
    backend.push_key(KEY_ENTER);
    run();
    EXPECT_TRUE(fs::exists(dir.host("f03.typed")));
    EXPECT_EQ(line_of(nth(3)), "*touch /n.typed");
    fs::remove(dir.host("f03.typed"));
  }
  // On a done line the key's own done mark replaces the old one.
  view.cursor_entry = nth(3);
  backend.push_key(KEY_F1 + 6 * 0x100);
  run();
  EXPECT_EQ(line_of(nth(3)), "*true /n.key");
}

// The shell's room is 4,096 characters: a command that expands to exactly
// that runs; one character more runs nothing and says so on the cursor's
// line.  A long host name repeated by "/" reaches the room from a short line.
TEST_F(ProgramCommands, ACommandFillingTheShellsRoomRunsAndOneMoreRunsNothing) {
  constexpr size_t COPIES = 16;
  const size_t whole = (HOST_COMMAND_ROOM - 6 - 20) / COPIES - 1;  // each copy is " " and the whole name
  const std::string host_name(whole - dir.path().size() - 1, 'l');
  ASSERT_LE(host_name.size(), 255u);
  dir.file(host_name, "x");
  for (size_t extra : {0, 1}) {
    SCOPED_TRACE(extra);
    begin();
    Handle entry = find_host(host_name);
    ASSERT_NE(entry, 0u);
    const size_t marker_length = HOST_COMMAND_ROOM - 6 - COPIES * (whole + 1) + extra;
    const std::string marker(marker_length, 'm');
    std::string text = "touch " + marker;
    for (size_t i = 0; i < COPIES; ++i) text += " /";
    ASSERT_EQ(6 + marker_length + COPIES * (whole + 1), HOST_COMMAND_ROOM + extra);
    set_line(entry, text);
    backend.push_key(KEY_ENTER);
    run();
    EXPECT_EQ(fs::exists(dir.host(marker)), extra == 0);
    EXPECT_EQ(entry_at(view.cursor_entry).message, extra == 0 ? 0 : ERR_SUBSTITUTION_TOO_LONG);
    if (extra != 0) {
      EXPECT_TRUE(contains(row_for(view.cursor_entry), "Substitution list is too long"))
          << row_for(view.cursor_entry);
    }
  }
}

// The last command may itself begin with "=" (a sub-command after the
// separator); "=" then reports an unknown command instead of repeating.
TEST_F(ProgramCommands, EqualsWhoseLastCommandBeginsWithEqualsNeverRepeats) {
  type_line("true#=x");
  backend.push_key(KEY_DOWN);
  type_line("=");
  run();
  EXPECT_STREQ(session.last_command, "=x");
  EXPECT_EQ(entry_at(nth(2)).message, ERR_UNKNOWN_COMMAND);
  EXPECT_EQ(line_of(nth(2)), "*=x");
  EXPECT_TRUE(contains(row_for(nth(2)), "Unknown KIVO Command")) << row_for(nth(2));
}

}  // namespace
}  // namespace kivo::test
