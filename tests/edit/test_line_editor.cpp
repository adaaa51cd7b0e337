// The shared line editor: the Tab cycle over the fields present (with the
// saved offset of each), wrap-around both ways, the commit under each
// permission mode (the "Keep ?" prompt drawn over the cursor line, only
// y/Y/n/N answering it, n restoring the value read from disk; the beep
// only with sound on), function keys and macros leaving the edit pending,
// and which keys are Alt-key macros.
#include "core/message_codes.h"
#include "edit/edit_fixture.h"
#include "edit/line_editor.h"
#include "edit/key_table.h"

#include <stdexcept>

namespace kivo::test {
namespace {

class LineEditor : public EditFixture {};

TEST_F(LineEditor, TabAndShiftTabStayInTheCommandFieldWhenNothingElseMayChange) {
  for (uint16_t& mode : profile.alter_mode) mode = ALTER_NOCHANGE;
  fill_column_table();
  for (uint16_t key : {KEY_TAB, KEY_SHIFT_TAB}) {
    backend.push_key(key);
    run_keys();
    EXPECT_EQ(editing.current_column, FIELD_COMMAND) << std::hex << key;
  }
}

TEST_F(LineEditor, TabWalksTheFieldsPresentAndWrapsBothWays) {
  // Default modes at 80 columns: command, attributes, date, time.
  const uint16_t forward[] = {FIELD_ATTRIBUTE, FIELD_DATE, FIELD_TIME, FIELD_COMMAND};
  for (uint16_t expected : forward) {
    backend.push_key(KEY_TAB);
    run_keys();
    EXPECT_EQ(editing.current_column, expected);
  }
  backend.push_key(KEY_SHIFT_TAB);
  run_keys();
  EXPECT_EQ(editing.current_column, FIELD_TIME);

  // Every field present: Tab from the description wraps to the name,
  // Shift-Tab from the name back to the description.
  for (uint16_t& mode : profile.alter_mode) mode = ALTER_ALLOW;
  layout_97_columns();
  enter_field(FIELD_DESCRIPTION);
  backend.push_key(KEY_TAB);
  run_keys();
  EXPECT_EQ(editing.current_column, FIELD_NAME);
  EXPECT_EQ(editing.current_field_mode, ALTER_ALLOW);
  backend.push_key(KEY_SHIFT_TAB);
  run_keys();
  EXPECT_EQ(editing.current_column, FIELD_DESCRIPTION);
}

TEST_F(LineEditor, EachFieldKeepsItsOwnCursorOffset) {
  backend.push_key(KEY_RIGHT);
  backend.push_key(KEY_RIGHT);
  backend.push_key(KEY_TAB);  // attributes
  backend.type("h");          // offset 2
  backend.push_key(KEY_SHIFT_TAB);
  run_keys();
  EXPECT_EQ(editing.current_column, FIELD_COMMAND);
  EXPECT_EQ(editing.field_offset, 2);
  backend.push_key(KEY_TAB);
  run_keys();
  EXPECT_EQ(editing.current_column, FIELD_ATTRIBUTE);
  EXPECT_EQ(editing.field_offset, 2);
}

TEST_F(LineEditor, PromptIsDrawnOverTheCursorLineInTheMessageColour) {
  struct Case {
    uint16_t field;
    int column;  // where the prompt starts
    int blanks;  // cells blanked before it is drawn
  };
  const Case cases[] = {{FIELD_NAME, 18, 80 - 18}, {FIELD_DATE, 0, 50}};
  for (const Case& c : cases) {
    make_level(5);
    profile.alter_mode[ALTER_NAME] = ALTER_PROMPT;
    profile.alter_mode[ALTER_DATE] = ALTER_PROMPT;
    fill_column_table();
    view.cursor_entry = entries[2];
    enter_field(c.field);
    scr_goto(0, 0);
    scr_repeat('#', 80 * 25);
    editing.field_edited = true;
    backend.push_key(KEY_N);
    EXPECT_EQ(commit_field(), KEY_N);

    const int row = 1 + 2 + 3;  // one group header, then the third entry
    std::string expected = "\xDB\xDB Keep ? [ Yes or No ] \x10";
    ASSERT_EQ(expected.size(), 25u);
    for (int i = 0; i < c.blanks; ++i) {
      uint8_t want = i < 25 ? static_cast<uint8_t>(expected[i]) : ' ';
      EXPECT_EQ(cell_char(c.column + i, row), want) << "field " << c.field << " cell " << i;
      EXPECT_EQ(cell_attr(c.column + i, row), profile.colour_table[4]);
    }
    if (c.column > 0) {
      EXPECT_EQ(cell_char(c.column - 1, row), '#');
    }
    if (c.column + c.blanks < 80) {
      EXPECT_EQ(cell_char(c.column + c.blanks, row), '#');
    }
    EXPECT_EQ(cell_char(0, row - 1), '#');
    EXPECT_EQ(editing.field_edited, 0);
  }
}

TEST_F(LineEditor, PromptSwallowsOtherKeysAndNoRestoresTheNameFromDisk) {
  profile.alter_mode[ALTER_NAME] = ALTER_PROMPT;
  profile.alter_mode[ALTER_EXT] = ALTER_ALLOW;
  fill_column_table();
  // A change committed earlier is undone as well: n goes back to disk.
  std::memcpy(entry(0).name, "OLDEDIT\0", 8);
  entry(0).name_changed = 1;
  enter_field(FIELD_NAME);
  backend.type("zz");
  backend.push_key(KEY_TAB);  // commit: the prompt stands
  // A shift-only step keeps each key apart from the next, since the prompt
  // empties the keyboard buffer after every key it takes.
  for (uint16_t swallowed : {key_for_char('q'), KEY_ENTER, KEY_DOWN, KEY_ESC}) {
    backend.push_key(swallowed);
    backend.push_shift(0);
  }
  backend.push_key(KEY_N_UPPER);
  run_keys();
  EXPECT_EQ(name_of(0), padded("FILE00", 8));
  EXPECT_EQ(entry(0).name_changed, 0);
  EXPECT_EQ(editing.field_edited, 0);
  // The Tab went on, and none of the swallowed keys reached an editor.
  EXPECT_EQ(editing.current_column, FIELD_EXT);
  EXPECT_EQ(view.cursor_entry, entries[0]);
  EXPECT_EQ(ext_of(0), padded("TXT", 3));
}

TEST_F(LineEditor, PromptYesRecordsTheChange) {
  profile.alter_mode[ALTER_NAME] = ALTER_PROMPT;
  fill_column_table();
  enter_field(FIELD_NAME);
  backend.type("ab");
  backend.push_key(KEY_DOWN);  // leaving the line commits too
  backend.push_key(KEY_Y);
  run_keys();
  EXPECT_EQ(name_of(0), padded("abLE00", 8));
  EXPECT_EQ(entry(0).name_changed, 1);
  EXPECT_EQ(view.cursor_entry, entries[1]);
}

TEST_F(LineEditor, BeepModeRecordsTheChangeAndBeepsOnlyWithSound) {
  for (uint8_t sound : {0, 1}) {
    make_level(5);
    profile.options.sound = sound;
    backend.bells = 0;
    enter_field(FIELD_ATTRIBUTE);  // beep mode by default
    backend.type("r");
    backend.push_key(KEY_TAB);
    run_keys();
    EXPECT_EQ(entry(0).attribute_changed, 1) << "sound " << int(sound);
    EXPECT_EQ(entry(0).attribute, ATTR_ARCHIVE | ATTR_READ_ONLY);
    EXPECT_EQ(backend.bells, sound);
  }
}

TEST_F(LineEditor, AllowModeCommitsSilentlyAndAnUneditedFieldCommitsNothing) {
  profile.alter_mode[ALTER_DATE] = ALTER_ALLOW;
  fill_column_table();
  enter_field(FIELD_DATE);
  backend.push_key(KEY_TAB);  // nothing typed
  run_keys();
  EXPECT_EQ(entry(0).date_changed, 0);
  enter_field(FIELD_DATE);
  backend.type("0");
  backend.push_key(KEY_TAB);
  run_keys();
  EXPECT_EQ(entry(0).date_changed, 1);
  EXPECT_EQ(backend.bells, 0);
}

TEST_F(LineEditor, FunctionKeysAndMacrosLeaveTheEditPending) {
  enter_field(FIELD_ATTRIBUTE);
  backend.type("s");
  backend.push_key(KEY_F1);
  backend.push_key(KEY_CTRL_F11);
  backend.push_key(alt_key_for_char('q'));
  backend.push_key(KEY_HOME);
  run_keys();
  EXPECT_EQ(editing.field_edited, 1);
  EXPECT_EQ(entry(0).attribute_changed, 0);
  EXPECT_EQ(editing.field_offset, 0);  // Home
  backend.push_key(KEY_SHIFT_TAB);
  run_keys();
  EXPECT_EQ(entry(0).attribute_changed, 1);
}

TEST_F(LineEditor, InsKeyTogglesInsertModeAcrossFields) {
  backend.push_key(KEY_INS);
  backend.push_key(KEY_TAB);
  run_keys();
  EXPECT_EQ(editing.insert_mode, 1);
  backend.push_key(KEY_INS);
  run_keys();
  EXPECT_EQ(editing.insert_mode, 0);
}

TEST_F(LineEditor, AMessageGoesWithTheNextKeyEvenOneTheFieldIgnores) {
  struct Case {
    uint16_t field;
    uint16_t key;
  };
  const Case cases[] = {
      {FIELD_COMMAND, key_for_char(0x01)},  // Ctrl-A
      {FIELD_ATTRIBUTE, key_for_char('x')},
      {FIELD_DATE, key_for_char('x')},
      {FIELD_TIME, KEY_ESC},  // with Ctrl: ignored in the file fields
  };
  for (const Case& c : cases) {
    make_level(5);
    enter_field(c.field);
    set_entry_message(entries[0], ERR_INVALID_NAME);
    view.painted_top_entry = 0;
    display.key_since_repaint = 1;  // the first pass draws the message
    backend.push_key(c.key, c.key == KEY_ESC ? SHIFT_CTRL : 0);
    run_keys();
    EXPECT_EQ(entry(0).message, 0);
    EXPECT_EQ(row_text(4).substr(18, 31), std::string(31, ' '))
        << "field " << c.field << " key " << std::hex << c.key;
  }
}

TEST_F(LineEditor, MacroKeysAreAltWithALetterOrDigit) {
  struct Case {
    uint16_t key;
    int macro;
  };
  const Case cases[] = {
      {0x1000, 1}, {0x1900, 1},      {0x1A00, 0},  // Alt-Q .. Alt-P
      {0x1E00, 1}, {0x2600, 1},      {0x2700, 0},  // Alt-A .. Alt-L
      {0x2C00, 1}, {0x3200, 1},      {0x3300, 0},  // Alt-Z .. Alt-M
      {0x7800, 1}, {0x8100, 1},      {0x8200, 0},  // Alt-1 .. Alt-0
      {0x1071, 0}, {KEY_ALT_ESC, 0}, {KEY_F1, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(handle_macro_key(c.key), c.macro) << std::hex << c.key;
}

// A hang-up held while changes are applied: the yes-or-no prompt on the way
// out is answered no, at once, by nobody; the held signal is never needed
// to end a prompt that would not let go (that would throw here).
TEST_F(LineEditor, APromptNobodyCanAnswerAnyMoreIsAnsweredNo) {
  struct Ending : HeadlessBackend {
    bool termination_requested() override { return true; }
    void release_termination() override { throw std::runtime_error("the prompt never let go"); }
  } ending;
  console_attach(&ending);
  ending.type("q");
  uint16_t answer = 0;
  EXPECT_NO_THROW(answer = wait_yes_no());
  EXPECT_EQ(answer, KEY_N);
  console_attach(&backend);
}

// The key table's lookups.  On the list screen the action by scan code (a
// move that arrives with a character is still the move) except Ctrl-Enter,
// which must not take Enter's scan code; what to read before a key, by the
// exact code only.
TEST(KeyTable, ListActionsMatchByScanCodeAndReadsByTheWholeKey) {
  struct Case {
    uint16_t key;
    bool has_action;
    ReadBefore read;
  };
  const Case cases[] = {
      {KEY_CTRL_ENTER, true, ReadBefore::AROUND_WINDOW},
      {KEY_ENTER, false, ReadBefore::AROUND_WINDOW},
      {KEY_PGDN, true, ReadBefore::PAGE_ON},
      {static_cast<uint16_t>(KEY_PGDN | '3'), true, ReadBefore::AROUND_WINDOW},
      {KEY_PGUP, true, ReadBefore::PAGE_BACK},
      {KEY_CTRL_PGUP, true, ReadBefore::FIRST_PAGE},
      {KEY_CTRL_PGDN, true, ReadBefore::LAST_PAGE},
      {KEY_DOWN, true, ReadBefore::AROUND_WINDOW},
      {KEY_TAB, false, ReadBefore::AROUND_WINDOW},
      {KEY_RIGHT, false, ReadBefore::AROUND_WINDOW},
  };
  for (const Case& c : cases) {
    for (int field = 0; field < FIELD_COUNT; ++field) {
      EXPECT_EQ(find_list_key(c.key, ListStep::PASSED_ON, field) != nullptr, c.has_action)
          << std::hex << c.key << " in field " << field;
    }
    EXPECT_EQ(read_before_key(c.key), c.read) << std::hex << c.key;
  }
}

// A key takes the row of its step and field: Esc is a different action in
// the command field, the description and the other fields; Alt-Esc and
// Alt-= are taken before any field; a leading key is not passed on.
TEST(KeyTable, ListRowsFollowTheStepAndTheField) {
  auto action = [](uint16_t key, ListStep step, int field) {
    const KeyRow* row = find_list_key(key, step, field);
    return row == nullptr ? nullptr : row->action;
  };
  const auto disk_esc = action(KEY_ESC, ListStep::LEADING, FIELD_NAME);
  const auto description_esc = action(KEY_ESC, ListStep::LEADING, FIELD_DESCRIPTION);
  const auto command_esc = action(KEY_ESC, ListStep::LEADING, FIELD_COMMAND);
  ASSERT_NE(disk_esc, nullptr);
  ASSERT_NE(description_esc, nullptr);
  ASSERT_NE(command_esc, nullptr);
  EXPECT_NE(disk_esc, description_esc);
  EXPECT_NE(disk_esc, command_esc);
  EXPECT_NE(description_esc, command_esc);
  for (int field : {FIELD_EXT, FIELD_ATTRIBUTE, FIELD_DATE, FIELD_TIME})
    EXPECT_EQ(action(KEY_ESC, ListStep::LEADING, field), disk_esc) << field;
  EXPECT_NE(action(KEY_TAB, ListStep::LEADING, FIELD_COMMAND), action(KEY_TAB, ListStep::LEADING, FIELD_DATE));
  EXPECT_EQ(action(KEY_TAB, ListStep::LEADING, FIELD_NAME), action(KEY_TAB, ListStep::LEADING, FIELD_DESCRIPTION));
  for (int field = 0; field < FIELD_COUNT; ++field) {
    EXPECT_NE(action(KEY_ALT_ESC, ListStep::BEFORE_FIELDS, field), nullptr) << field;
    EXPECT_EQ(action(KEY_ALT_EQUALS, ListStep::BEFORE_FIELDS, field),
              action(KEY_ALT_ESC, ListStep::BEFORE_FIELDS, field));
    // Esc shares Alt-Esc's scan code; only the whole code is the diagnostics.
    EXPECT_EQ(action(KEY_ESC, ListStep::BEFORE_FIELDS, field), nullptr) << field;
    EXPECT_EQ(action(KEY_ESC, ListStep::PASSED_ON, field), nullptr) << field;
    EXPECT_EQ(action(KEY_ENTER, ListStep::PASSED_ON, field), nullptr) << field;
  }
  EXPECT_EQ(action(KEY_DOWN, ListStep::LEADING, FIELD_COMMAND), nullptr);
}

// The help screens' columns: the moves by scan code, Enter, Esc and F3 by
// the whole code; a key the menu does not have is nothing there.
TEST(KeyTable, HelpActionsPerScreen) {
  struct Case {
    uint16_t key;
    HelpAction menu;
    HelpAction topic;
  };
  const Case cases[] = {
      {KEY_RIGHT, HelpAction::NEXT, HelpAction::NEXT},
      {static_cast<uint16_t>(KEY_LEFT | '4'), HelpAction::PREVIOUS, HelpAction::PREVIOUS},
      {KEY_HOME, HelpAction::FIRST, HelpAction::FIRST},
      {KEY_DOWN, HelpAction::DOWN, HelpAction::DOWN},
      {KEY_UP, HelpAction::UP, HelpAction::UP},
      {KEY_PGDN, HelpAction::NONE, HelpAction::SCREEN_ON},
      {KEY_PGUP, HelpAction::NONE, HelpAction::SCREEN_BACK},
      {KEY_ENTER, HelpAction::CHOOSE, HelpAction::CHOOSE},
      {KEY_CTRL_ENTER, HelpAction::NONE, HelpAction::NONE},
      {KEY_ESC, HelpAction::LEAVE, HelpAction::LEAVE},
      {KEY_ALT_ESC, HelpAction::NONE, HelpAction::NONE},
      {KEY_F3, HelpAction::LEAVE, HelpAction::LEAVE},
      {KEY_CTRL_PGDN, HelpAction::NONE, HelpAction::NONE},
      {KEY_TAB, HelpAction::NONE, HelpAction::NONE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(help_menu_action(c.key), c.menu) << std::hex << c.key;
    EXPECT_EQ(help_topic_action(c.key), c.topic) << std::hex << c.key;
  }
}

}  // namespace
}  // namespace kivo::test
