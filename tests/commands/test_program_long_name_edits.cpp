// Editing and renaming in the long-name view through the whole program: the
// cursor moves by character (a combining accent belongs to its letter, a CJK
// character takes two cells), the field scrolls sideways under a long name,
// Enter renames the host file and its DESCRIPT.ION line follows, and the
// names a directory cannot take are refused with the rename message, the
// file left as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/edit_state.h"
#include "core/host_names.h"
#include "core/utf8_text.h"
#include "program_fixture.h"
#include "screen/messages.h"

namespace kivo::test {
namespace {

const std::string E_ACUTE = "e\xCC\x81";
const std::string NI = "\xE6\x97\xA5";
const std::string MIXED = E_ACUTE + "cole" + NI + ".txt";
const std::string LONG = "Quarterly Report 2026 final version.xlsx";

class LongNameEdits : public ProgramFixture {
 protected:
  void SetUp() override {
    dir.file(MIXED, "1");
    dir.file(LONG, "2");
    dir.file("old name.txt", "3");
    dir.file("taken.txt", "4");
    dir.file("DESCRIPT.ION", "\"old name.txt\" my notes\n");
    long_names = true;
    begin();
    profile.alter_mode[ALTER_NAME] = ALTER_ALLOW;
    compute_column_layout();
  }
  Handle entry(const std::string& host) {
    for (Handle h = level_stack.current_level->first_entry; h != 0; h = entry_at(h).next)
      if (host_name_of(entry_at(h)) == host) return h;
    ADD_FAILURE() << "no entry " << host;
    return 0;
  }
  // Puts the cursor on the entry's line, in its name field.
  void to_name_field(const std::string& host) {
    view.cursor_entry = view.top_entry = entry(host);
    view.painted_top_entry = 0;
    editing.field_offset = 0;
    if (editing.current_column != FIELD_NAME) backend.push_key(KEY_SHIFT_TAB);
  }
  std::string file_text(const std::string& name) {
    std::ifstream in(dir.host(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool exists(const std::string& name) { return std::ifstream(dir.host(name)).good(); }
};

TEST_F(LongNameEdits, TheCursorMovesByCharacterAndTakesTheirCells) {
  to_name_field(MIXED);
  run();
  ASSERT_EQ(editing.current_column, FIELD_NAME);
  struct Step {
    int rights;     // Right presses from the start
    size_t offset;  // byte offset in the name
    int column;     // screen column of the cursor
  } steps[] = {
      {1, 3, 4},                   // past e and its accent: one character, one cell
      {5, 7, 8},                   // past "cole": at the CJK character
      {6, 10, 10},                 // past it: two cells
      {10, 14, 14}, {11, 14, 14},  // the end stops it
  };
  int pressed = 0;
  for (const Step& s : steps) {
    for (; pressed < s.rights; ++pressed) backend.push_key(KEY_RIGHT);
    run();
    EXPECT_EQ(editing.field_offset, s.offset) << s.rights;
    EXPECT_EQ(console.cursor_column, s.column) << s.rights;
  }
  // Left from the end over the CJK character and back past the accent.
  for (int i = 0; i < 5; ++i) backend.push_key(KEY_LEFT);
  run();
  EXPECT_EQ(editing.field_offset, 7u);
  EXPECT_EQ(console.cursor_column, 8);
  // Delete takes the whole CJK character.
  backend.push_key(KEY_DEL);
  run();
  EXPECT_EQ(host_name_of(entry_at(view.cursor_entry)), E_ACUTE + "cole.txt");
  // Overtype replaces the character under the cursor; insert mode puts the
  // typed one before it.
  backend.type("X");
  run();
  EXPECT_EQ(host_name_of(entry_at(view.cursor_entry)), E_ACUTE + "coleXtxt");
  EXPECT_EQ(editing.field_offset, 8u);
  backend.push_key(KEY_INS);
  backend.type(".");
  run();
  EXPECT_EQ(host_name_of(entry_at(view.cursor_entry)), E_ACUTE + "coleX.txt");
  // Home, then Delete: the e goes with its accent.
  backend.push_key(KEY_HOME);
  backend.push_key(KEY_DEL);
  run();
  EXPECT_EQ(host_name_of(entry_at(view.cursor_entry)), "coleX.txt");
  // A code page 437 character typed (82h is é) is stored as its UTF-8.
  backend.push_key(0x0082);
  run();
  EXPECT_EQ(host_name_of(entry_at(view.cursor_entry)),
            "\xC3\xA9"
            "coleX.txt");
  EXPECT_EQ(console.cursor_column, 4);
  // Esc gives the name back.
  backend.push_key(KEY_ESC);
  run();
  EXPECT_EQ(host_name_of(entry_at(view.cursor_entry)), MIXED);
}

TEST_F(LongNameEdits, TheFieldScrollsSidewaysUnderALongName) {
  to_name_field(LONG);
  run();
  const int row = row_of(view.cursor_entry);
  // While edited the name is not cut: its start, and the cursor on it.
  EXPECT_EQ(scr_row_utf8(row).substr(3, 24), LONG.substr(0, 24));
  backend.push_key(KEY_END);
  run();
  EXPECT_EQ(editing.field_offset, LONG.size());
  // The end of the name shows, with the cursor in the field's last cell.
  EXPECT_EQ(scr_row_utf8(row).substr(3, 24), LONG.substr(LONG.size() - 23) + " ");
  EXPECT_EQ(console.cursor_column, 3 + 23);
  backend.push_key(KEY_HOME);
  run();
  EXPECT_EQ(console.cursor_column, 3);
  EXPECT_EQ(scr_row_utf8(row).substr(3, 24), LONG.substr(0, 24));
  // Off the field the name is cut in the middle again.
  backend.push_key(KEY_TAB);
  run();
  EXPECT_NE(scr_row_utf8(row).find("\xE2\x80\xA6"), std::string::npos);
}

TEST_F(LongNameEdits, EnterRenamesTheHostFileAndItsDescriptionLineFollows) {
  to_name_field("old name.txt");
  backend.push_key(KEY_DEL);
  backend.push_key(KEY_DEL);
  backend.push_key(KEY_DEL);
  backend.push_key(KEY_INS);
  backend.type("new");
  backend.push_key(KEY_ENTER);
  run();
  EXPECT_FALSE(exists("old name.txt"));
  EXPECT_EQ(file_text("new name.txt"), "3");
  EXPECT_EQ(file_text("DESCRIPT.ION"), "\"new name.txt\" my notes\n");
  Handle h = entry("new name.txt");
  ASSERT_NE(h, 0u);
  EXPECT_EQ(entry_at(h).name_changed, 0);
  EXPECT_EQ(host_disk_name_of(entry_at(h)), "new name.txt");
  EXPECT_EQ(entry_at(h).message, 0);
  EXPECT_TRUE(contains(row_for(h), "new name.txt")) << row_for(h);
  // Its DOS name is what the 8.3 view gives the new host name.
  EXPECT_EQ(dos_host_path(("C:\\" + dos_name(h)).c_str()), dir.host("new name.txt"));
}

TEST_F(LongNameEdits, CharactersBeyondTheCodePageAreTypedIntoTheName) {
  // Insert mode: 日本 before the name, two cells each.
  to_name_field("old name.txt");
  backend.push_key(KEY_INS);
  backend.push_text(U'\u65E5');
  backend.push_text(U'\u672C');
  run();
  const std::string NIHON = NI + "\xE6\x9C\xAC";
  EXPECT_EQ(host_name_of(entry_at(view.cursor_entry)), NIHON + "old name.txt");
  EXPECT_EQ(editing.field_offset, 6u);
  EXPECT_EQ(console.cursor_column, 3 + 4);
  EXPECT_EQ(scr_row_utf8(row_of(view.cursor_entry)).substr(3, 6 + 12), NIHON + "old name.txt");
  // Overtype: one replaces the "o" under the cursor, whole.
  backend.push_key(KEY_INS);
  backend.push_text(U'\u65E5');
  run();
  EXPECT_EQ(host_name_of(entry_at(view.cursor_entry)), NIHON + NI + "ld name.txt");
  EXPECT_EQ(console.cursor_column, 3 + 6);
  // Left goes back over it, Delete takes its three bytes at once.
  backend.push_key(KEY_LEFT);
  backend.push_key(KEY_DEL);
  run();
  EXPECT_EQ(host_name_of(entry_at(view.cursor_entry)), NIHON + "ld name.txt");
  EXPECT_EQ(console.cursor_column, 3 + 4);
  backend.push_key(KEY_ENTER);
  run();
  EXPECT_FALSE(exists("old name.txt"));
  EXPECT_EQ(file_text(NIHON + "ld name.txt"), "3");
  // Its description line follows (the writer may add its code page mark
  // after it).
  EXPECT_EQ(file_text("DESCRIPT.ION").rfind("\"" + NIHON + "ld name.txt\" my notes\n", 0), 0u);
}

TEST_F(LongNameEdits, ATypedCombiningAccentJoinsTheCharacterBeforeTheCursor) {
  to_name_field("old name.txt");
  backend.push_key(KEY_INS);
  backend.type("e");
  backend.push_text(U'\u0301');
  run();
  EXPECT_EQ(host_name_of(entry_at(view.cursor_entry)), E_ACUTE + "old name.txt");
  EXPECT_EQ(editing.field_offset, 3u);
  EXPECT_EQ(console.cursor_column, 4);  // one character, one cell
  // In overtype mode it joins too, leaving the "o" under the cursor.
  backend.push_key(KEY_INS);
  backend.push_text(U'\u0308');
  run();
  EXPECT_EQ(host_name_of(entry_at(view.cursor_entry)), E_ACUTE + "\xCC\x88old name.txt");
  EXPECT_EQ(console.cursor_column, 4);
  // At the start it would join nothing: not taken.
  backend.push_key(KEY_HOME);
  backend.push_text(U'\u0301');
  run();
  EXPECT_EQ(host_name_of(entry_at(view.cursor_entry)), E_ACUTE + "\xCC\x88old name.txt");
  EXPECT_EQ(editing.field_offset, 0u);
  // Left and Right take the three together.
  backend.push_key(KEY_RIGHT);
  run();
  EXPECT_EQ(editing.field_offset, 5u);
  backend.push_key(KEY_ENTER);
  run();
  EXPECT_EQ(file_text(E_ACUTE + "\xCC\x88old name.txt"), "3");
}

TEST_F(LongNameEdits, AtTheEditLimitAMarkGoesWithItsLetter) {
  // The cursor always moves past what is typed, and a letter refused at the
  // limit has its accent refused too: typed on, the accents never pile
  // onto the last letter taken.
  to_name_field("taken.txt");
  run();
  const std::string near_full(HOST_NAME_EDIT_LIMIT - 6, 'n');
  set_host_name(entry_at(view.cursor_entry), near_full);
  editing.field_offset = static_cast<uint16_t>(near_full.size());
  for (int i = 0; i < 4; ++i) {
    backend.type("e");
    backend.push_text(U'\u0301');
  }
  run();
  EXPECT_EQ(host_name_of(entry_at(view.cursor_entry)), near_full + E_ACUTE);
  backend.push_key(KEY_ESC);
  run();
}

TEST_F(LongNameEdits, WideCharactersScrollTheFieldAndCountTheirBytesAtTheLimit) {
  // 85 ideographs are 255 bytes, the most a name may hold; 86 are refused
  // when applied, the edit kept.
  struct Case {
    int ideographs;
    bool renamed;
  } cases[] = {{85, true}, {86, false}};
  const std::string message = error_text(ERR_INVALID_RENAME);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ideographs);
    const std::string name = c.renamed ? "old name.txt" : "taken.txt";
    to_name_field(name);
    backend.push_key(KEY_CTRL_END);
    for (int i = 0; i < c.ideographs; ++i) backend.push_text(U'\u65E5');
    run();
    std::string typed;
    for (int i = 0; i < c.ideographs; ++i) typed += NI;
    EXPECT_EQ(host_name_of(entry_at(view.cursor_entry)), typed);
    // The end shows: eleven ideographs in the field's 24 cells, then the
    // cursor on the blank after them.
    const int row = row_of(view.cursor_entry);
    std::string eleven;
    for (int i = 0; i < 11; ++i) eleven += NI;
    EXPECT_EQ(scr_row_utf8(row).substr(3, 33 + 2), eleven + "  ");
    EXPECT_EQ(console.cursor_column, 3 + 22);
    backend.push_key(KEY_ENTER);
    run();
    Handle h = entry(typed);
    ASSERT_NE(h, 0u);
    if (c.renamed) {
      EXPECT_EQ(file_text(typed), "3");
      EXPECT_EQ(entry_at(h).name_changed, 0);
    } else {
      EXPECT_TRUE(contains(row_for(h), message.substr(0, 10))) << row_for(h);
      EXPECT_EQ(entry_at(h).name_changed, 1);
      EXPECT_EQ(file_text("taken.txt"), "4");
      backend.push_key(KEY_ESC);
      run();
    }
  }
}

TEST_F(LongNameEdits, OutsideTheLongNameViewTheNameTakesNoSuchCharacter) {
  profile.options.longnames = false;
  compute_column_layout();
  ++display.repaint_all;
  to_name_field("old name.txt");
  backend.push_text(U'\u65E5');
  backend.push_key(KEY_ENTER);
  run();
  EXPECT_EQ(file_text("old name.txt"), "3");
  EXPECT_EQ(host_name_of(entry_at(entry("old name.txt"))), "old name.txt");
}

TEST_F(LongNameEdits, NamesTheDirectoryCannotTakeAreRefused) {
  struct Case {
    const char* what;
    std::string typed;  // the whole new name
  } cases[] = {
      {"empty", ""},
      {"dot", "."},
      {"dot dot", ".."},
      {"a slash", "a/b.txt"},
      {"256 bytes", std::string(252, 'n') + ".txt"},
      {"another file's name", "taken.txt"},
  };
  const std::string message = error_text(ERR_INVALID_RENAME);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    to_name_field("old name.txt");
    backend.push_key(KEY_CTRL_END);  // blank to the end: the name is empty
    backend.type(c.typed);
    backend.push_key(KEY_ENTER);
    run();
    Handle h = entry(c.typed);
    ASSERT_NE(h, 0u);
    EXPECT_TRUE(contains(row_for(h), message.substr(0, 10))) << row_for(h);
    EXPECT_EQ(entry_at(h).name_changed, 1) << "the edit stays for another try";
    EXPECT_EQ(file_text("old name.txt"), "3");
    EXPECT_EQ(file_text("taken.txt"), "4");
    ASSERT_EQ(editing.current_column, FIELD_NAME);
    backend.push_key(KEY_ESC);  // back to the name on disk
    run();
    EXPECT_EQ(host_name_of(entry_at(h)), "old name.txt");
    entry_at(h).name_changed = 0;
    entry_at(h).message = 0;
  }
  EXPECT_TRUE(valid_host_name("a.txt"));
  EXPECT_FALSE(valid_host_name(std::string("a\0b", 3)));  // NUL cannot be typed; the service refuses it too
  EXPECT_TRUE(valid_host_name(std::string(255, 'n')));
  EXPECT_FALSE(valid_host_name(std::string(256, 'n')));
}

}  // namespace
}  // namespace kivo::test
