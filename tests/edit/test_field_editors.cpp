// The seven field editors through the main loop: the name's full stop and
// insert into a full name, the refusals on "." and "..", attribute letters by
// case and on directories, date and time digits, blanks and separators, the
// description's Backspace, undo copy and clipboard, Esc in edited and
// unedited fields, and the command line: typing, the accepted characters,
// Esc, Ctrl-Esc clearing the level, and an exhausted arena.
#include "core/message_codes.h"
#include "edit/edit_fixture.h"
#include "edit/line_editor.h"

namespace kivo::test {
namespace {

class FieldEditors : public EditFixture {
 protected:
  void allow_everything() {
    for (uint16_t& mode : profile.alter_mode) mode = ALTER_ALLOW;
    fill_column_table();
  }
};

TEST_F(FieldEditors, FullStopInTheNameGoesOnToTheExtension) {
  allow_everything();
  enter_field(FIELD_NAME);
  backend.push_key(KEY_CTRL_END);
  backend.type("abcdef.ghi");
  run_keys();
  EXPECT_EQ(name_of(0), "abcdef  ");  // as typed, not upper-cased
  EXPECT_EQ(entry(0).name_changed, 1);
  EXPECT_EQ(editing.current_column, FIELD_EXT);
  EXPECT_EQ(ext_of(0), "ghi");
  EXPECT_EQ(editing.field_offset, 2);  // the last place: the cursor stays
  EXPECT_EQ(editing.field_edited, 1);
  backend.push_key(KEY_TAB);
  run_keys();
  EXPECT_EQ(entry(0).ext_changed, 1);
}

TEST_F(FieldEditors, InsertingIntoAFullNameDropsItsLastCharacter) {
  allow_everything();
  set_entry(entries[0], "ABCDEFGH", "TXT", ATTR_ARCHIVE, "");
  enter_field(FIELD_NAME);
  backend.push_key(KEY_RIGHT);
  backend.push_key(KEY_INS);
  backend.type("xy");
  run_keys();
  EXPECT_EQ(name_of(0), "AxyBCDEF");
  EXPECT_EQ(editing.field_offset, 3);
}

TEST_F(FieldEditors, NameTakesNoKeysFromTheNumericPadOrFunctionBlock) {
  allow_everything();
  enter_field(FIELD_NAME);
  backend.push_key(0x4B34);              // "4" on the numeric pad
  backend.push_key(0x4E2B);              // "+" on the numeric pad
  backend.push_key(key_for_char(0x01));  // Ctrl-A
  run_keys();
  EXPECT_EQ(name_of(0), padded("FILE00", 8));
  EXPECT_EQ(editing.field_edited, 0);
}

TEST_F(FieldEditors, DotEntriesRefuseTypingAndDelButNotCtrlEnd) {
  allow_everything();
  set_entry(entries[0], "..", "", ATTR_DIRECTORY, "");
  set_entry(entries[1], ".", "", ATTR_DIRECTORY, "");
  struct Case {
    int entry;
    uint16_t field;
  };
  for (const Case& c : {Case{0, FIELD_NAME}, Case{1, FIELD_EXT}}) {
    view.cursor_entry = entries[c.entry];
    enter_field(c.field);
    editing.field_offset = 0;
    backend.bells = 0;
    std::string name_before = name_of(c.entry);
    backend.type("a");
    backend.push_key(KEY_DEL);
    run_keys();
    EXPECT_EQ(backend.bells, 1) << "entry " << c.entry;
    EXPECT_EQ(name_of(c.entry), name_before);
    EXPECT_EQ(ext_of(c.entry), padded("", 3));
    EXPECT_EQ(editing.field_edited, 0);
  }
  // With sound off the refusal is silent.
  profile.options.sound = false;
  backend.bells = 0;
  backend.type("b");
  run_keys();
  EXPECT_EQ(backend.bells, 0);

  view.cursor_entry = entries[0];
  enter_field(FIELD_NAME);
  backend.push_key(KEY_CTRL_END);
  run_keys();
  EXPECT_EQ(name_of(0), "        ");
  EXPECT_EQ(editing.field_edited, 1);
}

TEST_F(FieldEditors, AttributeLettersToggleByLowerCaseOnly) {
  struct Case {
    char letter;
    uint8_t attribute_after;
    uint16_t offset_after;
  };
  const Case cases[] = {
      {'a', 0, 0},
      {'s', ATTR_ARCHIVE | ATTR_SYSTEM, 1},
      {'h', ATTR_ARCHIVE | ATTR_HIDDEN, 2},
      {'r', ATTR_ARCHIVE | ATTR_READ_ONLY, 3},
      {'A', ATTR_ARCHIVE, 1},  // upper case: nothing happens
      {'R', ATTR_ARCHIVE, 1},
      {'x', ATTR_ARCHIVE, 1},
  };
  for (const Case& c : cases) {
    make_level(3);
    enter_field(FIELD_ATTRIBUTE);
    editing.field_offset = 1;
    backend.type(std::string(1, c.letter));
    run_keys();
    EXPECT_EQ(entry(0).attribute, c.attribute_after) << c.letter;
    EXPECT_EQ(editing.field_offset, c.offset_after) << c.letter;
    EXPECT_EQ(editing.field_edited, c.attribute_after != ATTR_ARCHIVE) << c.letter;
  }
}

TEST_F(FieldEditors, DirectoriesRefuseAttributeDateAndTimeChanges) {
  set_entry(entries[0], "SUBDIR", "", ATTR_DIRECTORY, "");
  for (uint16_t field : {FIELD_ATTRIBUTE, FIELD_DATE, FIELD_TIME}) {
    enter_field(field);
    editing.field_offset = 0;
    backend.bells = 0;
    backend.type(field == FIELD_ATTRIBUTE ? "a" : "2");
    run_keys();
    EXPECT_EQ(backend.bells, 1) << "field " << field;
    EXPECT_EQ(editing.field_edited, 0);
    EXPECT_EQ(editing.field_offset, 0);
  }
  EXPECT_EQ(entry(0).attribute, ATTR_DIRECTORY);
  EXPECT_EQ(entry(0).month, 0x01);
  EXPECT_EQ(entry(0).hour, 0x09);
}

TEST_F(FieldEditors, DateDigitsAndBlanksSetTheNibblesAndSkipTheSeparators) {
  enter_field(FIELD_DATE);
  backend.type("13");  // month 13: accepted here, refused when applied
  run_keys();
  EXPECT_EQ(entry(0).month, 0x13);
  EXPECT_EQ(editing.field_offset, 3);
  backend.type(" 7");  // a blank is the digit 0
  run_keys();
  EXPECT_EQ(entry(0).day, 0x07);
  EXPECT_EQ(editing.field_offset, 6);
  backend.type("84");
  run_keys();
  EXPECT_EQ(entry(0).year, 0x84);
  EXPECT_EQ(editing.field_offset, 7);  // Right stops on the last place
  backend.push_key(KEY_LEFT);
  backend.push_key(KEY_LEFT);
  run_keys();
  EXPECT_EQ(editing.field_offset, 4);
  backend.push_key(KEY_RIGHT);
  backend.push_key(KEY_RIGHT);
  run_keys();
  EXPECT_EQ(editing.field_offset, 7);
  backend.push_key(KEY_TAB);
  run_keys();
  EXPECT_EQ(entry(0).date_changed, 1);
  EXPECT_EQ(entry(0).time_changed, 0);
}

TEST_F(FieldEditors, TimeDigitsStopAtTheMinutesUnits) {
  enter_field(FIELD_TIME);
  backend.type("2359 ");
  run_keys();
  EXPECT_EQ(entry(0).hour, 0x23);
  EXPECT_EQ(entry(0).minute, 0x50);  // the last blank landed on place 4 again
  EXPECT_EQ(editing.field_offset, 4);
  backend.push_key(KEY_LEFT);
  run_keys();
  EXPECT_EQ(editing.field_offset, 3);
  backend.push_key(KEY_LEFT);
  run_keys();
  EXPECT_EQ(editing.field_offset, 1);
}

TEST_F(FieldEditors, EscRestoresTheDiskValueOfAnEditedOrUneditedField) {
  struct Case {
    uint16_t field;
    const char* keys;
  };
  for (const Case& c : {Case{FIELD_ATTRIBUTE, "rh"}, Case{FIELD_DATE, "0999"}, Case{FIELD_TIME, "11"}}) {
    make_level(3);
    enter_field(c.field);
    backend.type(c.keys);
    backend.push_key(KEY_TAB);  // committed: the change is pending
    run_keys();
    enter_field(c.field);
    backend.type(c.keys);  // edited again, then Esc
    backend.push_key(KEY_ESC);
    run_keys();
    EXPECT_EQ(entry(0).attribute, ATTR_ARCHIVE) << "field " << c.field;
    EXPECT_EQ(entry(0).month, 0x01);
    EXPECT_EQ(entry(0).day, 0x05);
    EXPECT_EQ(entry(0).hour, 0x09);
    EXPECT_EQ(entry(0).attribute_changed + entry(0).date_changed + entry(0).time_changed, 0);
    EXPECT_EQ(editing.field_edited, 0);
    EXPECT_EQ(editing.field_offset, 0);
  }

  // An unedited name with a pending change goes back to its disk name.
  allow_everything();
  std::memcpy(entry(1).name, "RENAMED\0", 8);
  entry(1).name_changed = 1;
  view.cursor_entry = entries[1];
  enter_field(FIELD_NAME);
  backend.push_key(KEY_ESC);
  run_keys();
  EXPECT_EQ(name_of(1), padded("FILE01", 8));
  EXPECT_EQ(entry(1).name_changed, 0);

  // Ctrl-Esc is not an undo in the file fields.
  std::memcpy(entry(1).name, "RENAMED\0", 8);
  backend.push_key(KEY_ESC, SHIFT_CTRL);
  run_keys();
  EXPECT_EQ(name_of(1), padded("RENAMED", 8));
}

class DescriptionEditor : public FieldEditors {
 protected:
  void SetUp() override {
    make_level(5);
    layout_97_columns();
    enter_field(FIELD_DESCRIPTION);
  }
};

TEST_F(DescriptionEditor, BackspaceAtOffsetZeroDeletesTheFirstCharacter) {
  backend.push_key(KEY_BACKSPACE);
  run_keys();
  EXPECT_EQ(description_of(0), padded("ote 0", 39) + " ");
  EXPECT_EQ(editing.field_offset, 0);
  EXPECT_EQ(editing.field_edited, 1);
  backend.push_key(KEY_TAB);
  run_keys();
  EXPECT_EQ(entry(0).description_changed, 1);
}

TEST_F(DescriptionEditor, WordMovesAndEnd) {
  set_entry(entries[0], "FILE00", "TXT", ATTR_ARCHIVE, "one two  three");
  backend.push_key(KEY_CTRL_RIGHT);
  run_keys();
  EXPECT_EQ(editing.field_offset, 4);
  backend.push_key(KEY_CTRL_RIGHT);
  run_keys();
  EXPECT_EQ(editing.field_offset, 9);
  backend.push_key(KEY_CTRL_LEFT);
  run_keys();
  EXPECT_EQ(editing.field_offset, 4);
  backend.push_key(KEY_END);
  run_keys();
  EXPECT_EQ(editing.field_offset, 14);
  backend.push_key(KEY_CTRL_LEFT);
  backend.push_key(KEY_CTRL_LEFT);
  backend.push_key(KEY_CTRL_LEFT);  // inside the first word: stays
  run_keys();
  EXPECT_EQ(editing.field_offset, 0);
  EXPECT_EQ(editing.field_edited, 0);
}

TEST_F(DescriptionEditor, EscUndoesOnlyTheCurrentEdit) {
  // Unedited: Esc does nothing, not even to the offset.
  editing.field_offset = 3;
  backend.push_key(KEY_ESC);
  run_keys();
  EXPECT_EQ(editing.field_offset, 3);
  EXPECT_EQ(description_of(0), padded("note 0", 40));

  // A committed edit stays; Esc takes back only what came after it.
  editing.field_offset = 0;
  backend.type("X");
  backend.push_key(KEY_DOWN);
  backend.push_key(KEY_UP);
  backend.type("YZ");
  backend.push_key(KEY_ESC);
  run_keys();
  EXPECT_EQ(description_of(0), padded("Xote 0", 40));
  EXPECT_EQ(entry(0).description_changed, 1);
  EXPECT_EQ(editing.field_edited, 0);
  EXPECT_EQ(editing.field_offset, 0);
}

TEST_F(DescriptionEditor, AltCPastesOnlyAfterACopy) {
  backend.push_key(KEY_ALT_C);
  run_keys();
  EXPECT_EQ(description_of(0), padded("note 0", 40));
  EXPECT_EQ(editing.field_edited, 0);

  backend.push_key(KEY_ALT_L);
  backend.push_key(KEY_DOWN);
  backend.push_key(KEY_ALT_C);
  run_keys();
  EXPECT_EQ(editing.clipboard_entry, entries[0]);
  EXPECT_EQ(description_of(1), padded("note 0", 40));
  EXPECT_EQ(editing.field_edited, 1);
  // The paste is an edit like any other: Esc takes it back.
  backend.push_key(KEY_ESC);
  run_keys();
  EXPECT_EQ(description_of(1), padded("note 1", 40));
}

TEST_F(DescriptionEditor, AcceptsCharactersFromEightyHexUp) {
  backend.push_key(0x0082);  // e acute, typed through the code page
  run_keys();
  EXPECT_EQ(static_cast<uint8_t>(entry(0).description[0]), 0x82);
}

class CommandEditor : public FieldEditors {};

TEST_F(CommandEditor, TypingGoesIntoTheEntrysCommandLine) {
  backend.type("copy ");
  backend.push_key(0x0082);  // e acute through the code page: UTF-8 here
  backend.type("x\x01y");    // Ctrl-A refused
  run_keys();
  EXPECT_EQ(command_of(0), padded("copy \xC3\xA9xy", COMMAND_LENGTH, ' '));
  EXPECT_EQ(editing.field_offset, 9);
  EXPECT_EQ(editing.field_edited, 0);

  // Deletions close the gap over the whole line.
  command_at(entry(0).command_record).text[COMMAND_LENGTH - 1] = 'Z';
  backend.push_key(KEY_HOME);
  backend.push_key(KEY_DEL);
  run_keys();
  EXPECT_EQ(command_of(0), padded("opy \xC3\xA9xy", COMMAND_LENGTH - 2, ' ') + "Z ");
}

// Commands go to the shell in UTF-8: a character beyond ASCII is its UTF-8
// bytes in the field, and the cursor moves, deletes and overtypes whole
// characters, never half of one.
TEST_F(CommandEditor, CharactersBeyondAsciiAreWholeCharactersOfTheField) {
  const std::string E = "\xC3\xA9";       // é
  const std::string NI = "\xE6\x97\xA5";  // 日
  const std::string ACCENT = "\xCC\x81";  // a combining acute accent
  struct Step {
    uint16_t key;  // 0: the character below
    char32_t text;
  };
  struct Case {
    const char* what;
    std::string before;
    int offset;
    bool insert;
    std::vector<Step> steps;
    std::string after;
    int after_offset;
  };
  const Case cases[] = {
      {"Left steps over a character", "a" + E + "b", 4, true, {{KEY_LEFT, 0}, {KEY_LEFT, 0}}, "a" + E + "b", 1},
      {"Right steps over a character", "a" + NI + "b", 1, true, {{KEY_RIGHT, 0}}, "a" + NI + "b", 4},
      {"Backspace takes the whole character", "a" + NI + "b", 4, true, {{KEY_BACKSPACE, 0}}, "ab", 1},
      {"Delete takes the whole character", "a" + E + "b", 1, true, {{KEY_DEL, 0}}, "ab", 1},
      {"Backspace at the start deletes there", NI + "b", 0, true, {{KEY_BACKSPACE, 0}}, "b", 0},
      {"overtyping replaces the whole character", "a" + NI + "b", 1, false, {{0, U'x'}}, "axb", 2},
      {"a CJK character typed in", "ab", 1, true, {{KEY_TEXT, U'\u65E5'}}, "a" + NI + "b", 4},
      {"a combining accent joins the letter before", "e", 1, false, {{KEY_TEXT, U'\u0301'}}, "e" + ACCENT, 3},
      {"a combining accent at the start is not taken", "e", 0, true, {{KEY_TEXT, U'\u0301'}}, "e", 0},
      {"End goes past the last character", "a" + E, 0, true, {{KEY_END, 0}}, "a" + E, 3},
  };
  for (const Case& c : cases) {
    Handle record = get_command_record(entries[0], *level_stack.current_level);
    ASSERT_NE(record, 0u);
    std::memset(command_at(record).text, ' ', COMMAND_LENGTH);
    std::memcpy(command_at(record).text, c.before.data(), c.before.size());
    editing.field_offset = static_cast<uint16_t>(c.offset);
    editing.insert_mode = c.insert ? 1 : 0;
    for (const Step& s : c.steps) {
      if (s.key == KEY_TEXT)
        backend.push_text(s.text);
      else if (s.key == 0)
        backend.type(std::string(1, static_cast<char>(s.text)));
      else
        backend.push_key(s.key);
    }
    run_keys();
    EXPECT_EQ(command_of(0), padded(c.after, COMMAND_LENGTH, ' ')) << c.what;
    EXPECT_EQ(editing.field_offset, c.after_offset) << c.what;
  }
}

TEST_F(CommandEditor, ACharacterThatDoesNotFitWholeIsRefused) {
  // 80 columns: the cursor reaches place 61.  From place 59 on, a
  // three-byte character would leave the cursor past it; a two-byte one fits.
  Handle record = get_command_record(entries[0], *level_stack.current_level);
  std::memset(command_at(record).text, ' ', COMMAND_LENGTH);
  std::memset(command_at(record).text, 'x', 59);
  editing.field_offset = 59;
  const int bells = backend.bells;
  backend.push_text(U'\u65E5');
  run_keys();
  EXPECT_EQ(command_of(0), padded(std::string(59, 'x'), COMMAND_LENGTH, ' '));
  EXPECT_GT(backend.bells, bells) << "refused with the tone";
  backend.push_key(0x0082);
  run_keys();
  EXPECT_EQ(command_of(0), padded(std::string(59, 'x') + "\xC3\xA9", COMMAND_LENGTH, ' ')) << "two bytes fit";
}

TEST_F(CommandEditor, AMarkWhoseCharacterWasRefusedIsRefusedToo) {
  // 80 columns: the cursor reaches place 61.  A joiner, variation selector
  // or accent is shorter than the character it belongs to, and would fit
  // where that character did not: it must not join the x before instead.
  const std::string ACUTE = "\xCC\x81";
  struct Case {
    const char* what;
    int xs;  // the x's before the cursor
    std::vector<char32_t> typed;
    std::string after;
  };
  const Case cases[] = {
      {"an emoji refused, then its joiner", 58, {U'\U0001F600', U'\u200D'}, std::string(58, 'x')},
      {"an emoji refused, then its variation selector", 58, {U'\U0001F600', U'\uFE0F'}, std::string(58, 'x')},
      {"an ideograph refused, then an accent", 59, {U'\u65E5', U'\u0301'}, std::string(59, 'x')},
      {"an accent refused, then another", 59, {U'\u65E5', U'\u0301', U'\u0323'}, std::string(59, 'x')},
      {"a letter that fits takes its accent", 58, {U'e', U'\u0301'}, std::string(58, 'x') + "e" + ACUTE},
  };
  for (const Case& c : cases) {
    Handle record = get_command_record(entries[0], *level_stack.current_level);
    ASSERT_NE(record, 0u);
    std::memset(command_at(record).text, ' ', COMMAND_LENGTH);
    std::memset(command_at(record).text, 'x', static_cast<size_t>(c.xs));
    editing.field_offset = static_cast<uint16_t>(c.xs);
    for (char32_t t : c.typed) {
      if (t < 0x80)
        backend.type(std::string(1, static_cast<char>(t)));
      else
        backend.push_text(t);
    }
    run_keys();
    EXPECT_EQ(command_of(0), padded(c.after, COMMAND_LENGTH, ' ')) << c.what;
  }
}

TEST_F(CommandEditor, TheCursorRunsToTheScreensRightEdge) {
  backend.push_key(KEY_END);
  for (int i = 0; i < 70; ++i) backend.push_key(KEY_RIGHT);
  run_keys();
  EXPECT_EQ(editing.field_offset, 80 - 19);
  // The last place takes a character; the next one is refused with the
  // tone rather than overwrite it.
  const int bells = backend.bells;
  backend.type("ab");
  run_keys();
  EXPECT_EQ(command_of(0)[61], 'a');
  EXPECT_EQ(command_of(0)[62], ' ');
  EXPECT_EQ(backend.bells, bells + 1);
}

TEST_F(CommandEditor, EscThrowsTheLineAway) {
  backend.type("dir");
  backend.push_key(KEY_ESC);
  run_keys();
  EXPECT_EQ(entry(0).command_record, 0u);
  EXPECT_EQ(editing.field_offset, 0);
}

TEST_F(CommandEditor, BlankLineIsReleasedWhenTheCursorLeaves) {
  backend.push_key(KEY_DOWN);
  backend.type("dir");
  backend.push_key(KEY_DOWN);
  run_keys();
  EXPECT_EQ(entry(0).command_record, 0u);
  EXPECT_NE(entry(1).command_record, 0u);
  EXPECT_EQ(command_of(1).substr(0, 4), "dir ");
}

TEST_F(CommandEditor, CtrlEscClearsEveryCommandAndMessageOfTheLevel) {
  for (int i : {0, 2, 4}) {
    Handle r = get_command_record(entries[i], *level_stack.current_level);
    ASSERT_NE(r, 0u);
    command_at(r).text[0] = 'x';
  }
  entry(1).message = ERR_INVALID_NAME;
  entry(3).message = 5;
  view.top_entry = entries[1];
  view.cursor_entry = entries[3];
  editing.field_offset = 4;
  backend.push_key(KEY_ESC, SHIFT_CTRL);
  run_keys();
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(entry(i).command_record, 0u) << i;
    EXPECT_EQ(entry(i).message, 0) << i;
  }
  EXPECT_EQ(level_stack.current_level->first_command_record, 0u);
  EXPECT_EQ(view.cursor_entry, entries[0]);
  EXPECT_EQ(view.top_entry, entries[0]);
  EXPECT_EQ(editing.field_offset, 0);
}

TEST_F(CommandEditor, ExhaustedArenaShowsTheErrorAndStillLetsTheCursorMove) {
  while (carve(CMD_PARA) != 0) {
  }
  backend.type("d");
  run_keys();
  EXPECT_EQ(entry(0).command_record, 0u);
  EXPECT_EQ(entry(0).message, ERR_NO_MEMORY);
  backend.push_key(KEY_DOWN);
  backend.push_key(KEY_TAB);
  run_keys();
  EXPECT_EQ(view.cursor_entry, entries[1]);
  EXPECT_EQ(editing.current_column, FIELD_ATTRIBUTE);
}

}  // namespace
}  // namespace kivo::test
