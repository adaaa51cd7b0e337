// The built-in table and the handlers that need no directory of their own:
// the match rules (first match in table order, a longer word still
// matches), the find patterns and their matching, the find command over a
// list, and w switching fields with each field's own cursor column.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "core/message_codes.h"
#include "commands/builtin_table.h"
#include "commands/command_line.h"
#include "commands/find_command.h"
#include "core/edit_state.h"
#include "program_fixture.h"

namespace kivo::test {
namespace {

TEST(BuiltinTable, HasTheTwentySixRowsInOrder) {
  const char* order[] = {"a",  "b",  "c",  "d",  "e",  "f", "h", "l",  "n",  "o", "p", "q", "r",
                         "sd", "se", "sg", "sn", "ss", "t", "x", "sx", "sa", "w", "=", "u", "v"};
  // Ties this list to the table's size at compile time, so a row added to the table must be added
  // here too and the loop below never indexes past either array.
  static_assert(std::size(order) == BUILTIN_COUNT);
  for (int i = 0; i < BUILTIN_COUNT; ++i) {
    EXPECT_STREQ(builtin_command_table[i].name, order[i]) << i;
    EXPECT_EQ(builtin_command_table[i].match_length, static_cast<int>(std::strlen(order[i])));
    EXPECT_NE(builtin_command_table[i].handler, nullptr);
  }
}

TEST(BuiltinTable, MatchesByPrefixFirstRowWins) {
  struct Case {
    const char* word;
    const char* row;  // nullptr: no row
  };
  // A row matches when its name begins the word, so "add" reaches "a" and "sdx" reaches "sd". "s"
  // and "sz" find nothing because no row is a lone "s"; such a row placed before "sd" would take
  // the two-letter s words under the first-match rule.
  const Case cases[] = {
      {"add", "a"}, {"a", "a"},   {"sdx", "sd"}, {"sd", "sd"},    {"s", nullptr}, {"sz", nullptr},
      {"w", "w"},   {"wx", "w"},  {"=", "="},    {"zz", nullptr}, {"g", nullptr}, {"help", "h"},
      {"sa", "sa"}, {"sx", "sx"}, {"x", "x"},    {"q", "q"},
  };
  for (const Case& c : cases) {
    const BuiltinCommand* row = find_builtin(c.word, std::strlen(c.word));
    if (c.row == nullptr) {
      EXPECT_EQ(row, nullptr) << c.word;
    } else {
      // Stops here on a null row, which the next line would dereference.
      ASSERT_NE(row, nullptr) << c.word;
      EXPECT_STREQ(row->name, c.row) << c.word;
    }
  }
}

TEST(FindPattern, BuildsFromTheWord) {
  struct Case {
    const char* word;
    const char* pattern;  // nullptr: malformed
  };
  // A star fills the rest of its part with question marks, up to 8 for the name and 3 for the
  // extension: "A*.B*" gives A and seven, then B and two. Text after a star in the same part, or a
  // part that is too long, is malformed. A closing dot is kept, since it changes what matches.
  const Case cases[] = {
      {"REPORT", "REPORT"}, {"*.BAK", "????????.BAK"}, {"A*.B*", "A???????.B??"}, {"REPORT.", "REPORT."},
      {"R*", "R???????"},   {"*.*", "????????.???"},   {"ABCDEFGH", "ABCDEFGH"},  {"ABCDEFGH.TXT", "ABCDEFGH.TXT"},
      {"A?C", "A?C"},       {"ABCDEFGHI", nullptr},    {"R*X", nullptr},          {"R*X.TXT", nullptr},
      {"A.TEXT", nullptr},  {"A.T*X", nullptr},
  };
  for (const Case& c : cases) {
    // Eight for the name, the dot, three for the extension and the terminator.
    char out[13];
    bool ok = build_find_pattern(c.word, std::strlen(c.word), out);
    if (c.pattern == nullptr) {
      EXPECT_FALSE(ok) << c.word;
    } else {
      EXPECT_TRUE(ok) << c.word;
      EXPECT_STREQ(out, c.pattern) << c.word;
    }
  }
}

TEST(FindPattern, MatchesNamesAndExtensions) {
  struct Case {
    const char* pattern;
    const char* name;
    const char* ext;
    bool matches;
  };
  const Case cases[] = {
      {"REPORT", "REPORT", "TXT", true},    {"REPORT", "REPORT", "", true},
      {"REPORT", "REPORTS", "", false},     {"REPORT", "REPOR", "", false},
      {"REPORT.", "REPORT", "", true},      {"REPORT.", "REPORT", "TXT", false},
      {"????????.BAK", "X", "BAK", true},   {"????????.BAK", "X", "BAT", false},
      {"A???????.B??", "ABC", "BAT", true}, {"A???????.B??", "BBC", "BAT", false},
      {"R???????", "R", "", true},          {"R???????", "README", "MD", true},
      {"R???????", "XR", "", false},        {"????????.???", "ANY", "", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(find_pattern_matches(c.pattern, c.name, c.ext), c.matches)
        << c.pattern << " vs " << c.name << "." << c.ext;
  }
}

class Find : public ProgramFixture {
 protected:
  void SetUp() override {
    for (const char* name : {"abc.bat", "old.bak", "report.txt", "report", "second.bak", "zeta.txt"})
      dir.file(name);
    begin();
    // The tests below name entries by their position in this order, counted from 1.
    ASSERT_EQ(names(),
              (std::vector<std::string>{"ABC.BAT", "OLD.BAK", "REPORT", "REPORT.TXT", "SECOND.BAK", "ZETA.TXT"}));
  }
  int find(const std::string& text, uint32_t from) {
    execute_command(text.c_str(), nth(from));
    return static_cast<int>(position_of(level_stack.current_level->first_entry, view.cursor_entry));
  }
};

TEST_F(Find, FindsFromTheExecutingEntryAndGoesOnWithEquals) {
  // Each "=" below repeats the pattern left by the call before it, so the order of these lines
  // matters. The repeat starts after the executing entry: from 3 it reaches REPORT.TXT at 4, and
  // from 6 it wraps round to REPORT at 3.
  view.cursor_entry = nth(4);
  EXPECT_EQ(find("/f REPORT.TXT", 4), 4);  // the executing entry itself
  EXPECT_EQ(find("/f report", 1), 3);
  EXPECT_EQ(find("/f =", 3), 4);
  EXPECT_EQ(find("/f =", 6), 3);  // from the last entry: again from the first
  EXPECT_EQ(find("/f *.BAK", 1), 2);
  EXPECT_EQ(find("/f =", 2), 5);
  EXPECT_EQ(find("/f A*.B*", 1), 1);
  EXPECT_EQ(find("/fREPORT.", 1), 3);
  EXPECT_STREQ(list_screen.find_pattern, "REPORT.");
}

TEST_F(Find, ErrorsGoOnTheExecutingEntry) {
  struct Case {
    const char* text;
    int code;
  };
  // -23 is for a missing or malformed word, -24 for a good pattern that no entry matches.
  const Case cases[] = {
      {"/f", -23}, {"/f ABCDEFGHI", -23}, {"/f ABCDEFGHIJKLM", -23}, {"/f R*X", -23}, {"/f MISSING", -24},
  };
  for (const Case& c : cases) {
    // Cursor and message are set afresh so that no case passes on what the previous one left.
    view.cursor_entry = nth(2);
    set_entry_message(nth(2), 0);
    execute_command(c.text, nth(2));
    EXPECT_EQ(entry_at(nth(2)).message, c.code) << c.text;
    EXPECT_EQ(view.cursor_entry, nth(2)) << c.text;
  }
  // With no stored pattern, "=" has nothing to repeat.
  list_screen.find_pattern[0] = '\0';
  execute_command("/f =", nth(2));
  EXPECT_EQ(entry_at(nth(2)).message, ERR_TARGET_INVALID);
}

TEST_F(Find, NotFoundShowsThePatternInFrontOfTheMessage) {
  type_line("/f *.XYZ");
  run();
  EXPECT_TRUE(contains(row_for(nth(1)), "????????.XYZNot Found")) << row_for(nth(1));
}

TEST_F(Find, WTwiceComesBackToTheCommandFieldWithItsColumn) {
  // The size is set before begin() runs again, so that the list and columns are laid out for 100
  // columns.
  backend.set_size(100, 25);
  begin();
  profile.alter_mode[ALTER_DESCRIPTION] = ALTER_ALLOW;
  std::strcpy(profile.function_key_table[4].command, "/w");
  backend.type("abc");
  backend.push_key(KEY_F1 + 0x400);
  run();
  EXPECT_EQ(profile.options.show_dscr, 1);
  EXPECT_EQ(editing.current_column, FIELD_DESCRIPTION);
  backend.type("de");
  backend.push_key(KEY_F1 + 0x400);
  run();
  EXPECT_EQ(profile.options.show_dscr, 0);
  EXPECT_EQ(editing.current_column, FIELD_COMMAND);
  // Three is the column after "abc"; typing "de" in the description did not move it.
  EXPECT_EQ(editing.field_offset, 3);
  EXPECT_EQ(line_of(nth(1)), "abc");
  backend.push_key(KEY_F1 + 0x400);
  run();
  EXPECT_EQ(editing.current_column, FIELD_DESCRIPTION);
  EXPECT_EQ(editing.field_offset, 2);
}

TEST_F(Find, WWithoutAnEditableDescriptionStaysInTheCommandField) {
  profile.alter_mode[ALTER_DESCRIPTION] = ALTER_NOCHANGE;
  std::strcpy(profile.function_key_table[4].command, "/w");
  backend.push_key(KEY_F1 + 0x400);
  run();
  // The view still switches; only the move to the other field depends on the alter mode.
  EXPECT_EQ(profile.options.show_dscr, 1);
  EXPECT_EQ(editing.current_column, FIELD_COMMAND);
}

}  // namespace
}  // namespace kivo::test
