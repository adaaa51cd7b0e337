// DESCRIPT.ION in UTF-8 and in code page 437.  A file of valid UTF-8 (or
// with a byte-order mark) is read as UTF-8 text: a description is up to 40
// characters (grapheme clusters), kept whole whatever its length in bytes,
// shown through the field's code page 437 bytes where the code page has the
// character, and written back in UTF-8, so that a file edited in kivo stays
// valid UTF-8 (iconv is the judge).  A file with other bytes from 80h up
// stays code page 437, byte for byte.  A file of ASCII alone, and a new
// one, take the form the terminal's locale gives.  Through the program,
// typing é into a UTF-8 description writes C3 A9, and a description with
// characters the code page lacks keeps them through insertions and
// deletions around them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/description_texts.h"
#include "edit/apply_changes.h"
#include "core/utf8_text.h"
#include "lists/description_test_support.h"
#include "lists/description_text.h"
#include "screen/description_cells.h"
#include "console/console.h"
#include "console/headless_backend.h"
#include "console/keys.h"

namespace kivo::test {
namespace {

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Whether iconv takes the file as UTF-8: 1 yes, 0 no, -1 no iconv here.
int iconv_says_utf8(const std::string& path) {
  if (std::system("command -v iconv >/dev/null 2>&1") != 0) return -1;
  std::string command = "iconv -f UTF-8 -t UTF-8 '" + path + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0 ? 1 : 0;
}

class Utf8DescriptionTest : public DescriptionTest {
 protected:
  void TearDown() override { new_descriptions.utf8 = false; }
  static std::string text_of_entry(Handle h) { return utf8_description(h, entry_at(h)); }
  static bool group_utf8() { return level_stack.current_level->groups[0].descriptions_utf8 != 0; }
};

TEST_F(Utf8DescriptionTest, AUtf8FileIsReadAsItsCharacters) {
  c.file("a.txt", "x");
  c.file("b.txt", "x");
  c.file("c.txt", "x");
  c.file("DESCRIPT.ION",
         "A.TXT Caf\xC3\xA9 r\xC3\xA9sum\xC3\xA9\n"
         "B.TXT \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xE2\x82\xAC 5\n"
         "C.TXT plain\n");
  start();
  list("C:\\*.*");
  EXPECT_TRUE(group_utf8());
  // é is in the code page: its byte, and nothing kept beside the field.
  Handle a = find_listed("A", "TXT");
  EXPECT_EQ(description_of(a), "Caf\x82 r\x82sum\x82");
  EXPECT_EQ(description_text(a), nullptr);
  EXPECT_EQ(text_of_entry(a), "Caf\xC3\xA9 r\xC3\xA9sum\xC3\xA9");
  // Ideographs and the euro sign are not: marks, and the text kept.
  Handle b = find_listed("B", "TXT");
  EXPECT_EQ(description_of(b), "\x1A\x1A\x1A \x1A 5");
  EXPECT_EQ(text_of_entry(b), "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xE2\x82\xAC 5");
  EXPECT_EQ(description_of("C", "TXT"), "plain");
}

TEST_F(Utf8DescriptionTest, FortyCharactersAreKeptWholeWhateverTheirBytes) {
  struct Case {
    const char* what;
    std::string character;
  };
  const Case cases[] = {
      {"e acute, two bytes", "\xC3\xA9"},
      {"an ideograph, three bytes", "\xE6\x97\xA5"},
      {"e and a combining acute: one character of three bytes", "e\xCC\x81"},
      {"a four-byte emoji", "\xF0\x9F\x98\x80"},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    c.file("d" + std::to_string(i) + "/a.txt", "x"),
        c.file("d" + std::to_string(i) + "/DESCRIPT.ION", "A.TXT " + repeat(cases[i].character, 45) + "\n");
  start();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    list("C:\\D" + std::to_string(i) + "\\*.*");
    Handle a = find_listed("A", "TXT");
    ASSERT_NE(a, 0u) << ::testing::PrintToString(listed_names());
    // Forty characters, every byte of each: not forty bytes.
    EXPECT_EQ(text_of_entry(a), repeat(cases[i].character, 40));
  }
  EXPECT_EQ(description_characters_of(repeat("e\xCC\x81", 45)).size(), 40u);
}

TEST_F(Utf8DescriptionTest, AnEditedUtf8FileStaysUtf8) {
  c.file("a.txt", "x");
  c.file("b.txt", "x");
  c.file("c.txt", "x");
  const std::string b_line =
      "B.TXT \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E and more than forty characters, all kept\n";
  c.file("DESCRIPT.ION", "A.TXT Caf\xC3\xA9\n" + b_line);
  start();
  list("C:\\*.*");
  // What the editor leaves: code page 437 bytes (é is 82h), typed.
  edit(find_listed("A", "TXT"),
       "Caf\x82 cr\x8A"
       "me \x9B");
  edit(find_listed("C", "TXT"), "na\x8Bve");
  ASSERT_EQ(rewrite(), 0);
  const std::string expected = "a.txt Caf\xC3\xA9 cr\xC3\xA8me \xC2\xA2\n" + b_line + "c.txt na\xC3\xAFve\n";
  EXPECT_EQ(text_of("DESCRIPT.ION"), expected);
  int judged = iconv_says_utf8(c.host("DESCRIPT.ION"));
  if (judged < 0) GTEST_SKIP() << "no iconv here to judge the file";
  EXPECT_EQ(judged, 1);
}

TEST_F(Utf8DescriptionTest, ACodePage437FileStaysByteForByte) {
  c.file("a.txt", "x");
  c.file("b.txt", "x");
  // 82h is é, 9Bh ¢, 85h à: not UTF-8.
  c.file("DESCRIPT.ION", "A.TXT old\r\nB.TXT Caf\x82 \x9B\x85\r\n");
  start();
  list("C:\\*.*");
  EXPECT_FALSE(group_utf8());
  EXPECT_EQ(description_of("B", "TXT"), "Caf\x82 \x9B\x85");
  edit(find_listed("A", "TXT"), "new \x82");
  ASSERT_EQ(rewrite(), 0);
  EXPECT_EQ(text_of("DESCRIPT.ION"), "a.txt new \x82\r\nB.TXT Caf\x82 \x9B\x85\r\n");
}

TEST_F(Utf8DescriptionTest, ByteOrderMarkMakesUtf8AndStays) {
  c.file("a.txt", "x");
  c.file("DESCRIPT.ION",
         "\xEF\xBB\xBF"
         "A.TXT plain\n");
  start();
  list("C:\\*.*");
  EXPECT_TRUE(group_utf8());
  edit(find_listed("A", "TXT"), "\x82t\x82");
  ASSERT_EQ(rewrite(), 0);
  EXPECT_EQ(text_of("DESCRIPT.ION"),
            "\xEF\xBB\xBF"
            "a.txt \xC3\xA9t\xC3\xA9\n");
}

TEST_F(Utf8DescriptionTest, AsciiFilesAndNewFilesTakeTheLocalesForm) {
  struct Case {
    bool locale_utf8;
    bool file_exists;
    const char* written;
  };
  const Case cases[] = {
      {false, true, "A.TXT old\nb.txt \x82t\x82\n"},
      {true, true, "A.TXT old\nb.txt \xC3\xA9t\xC3\xA9\n"},
      {false, false, "b.txt \x82t\x82\n"},
      {true, false, "b.txt \xC3\xA9t\xC3\xA9\n"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string d = "d" + std::to_string(i) + "/";
    c.file(d + "a.txt", "x");
    c.file(d + "b.txt", "x");
    if (cases[i].file_exists) c.file(d + "DESCRIPT.ION", "A.TXT old\n");
  }
  start();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& k = cases[i];
    SCOPED_TRACE(std::string(k.locale_utf8 ? "UTF-8" : "C") +
                 (k.file_exists ? " locale, ASCII file" : " locale, no file"));
    new_descriptions.utf8 = k.locale_utf8;
    list("C:\\D" + std::to_string(i) + "\\*.*");
    EXPECT_EQ(group_utf8(), k.locale_utf8);
    edit(find_listed("B", "TXT"), "\x82t\x82");
    ASSERT_EQ(rewrite(), 0);
    // A new file is named as DOS programs name it on a case-sensitive disk.
    EXPECT_EQ(text_of("d" + std::to_string(i) + (k.file_exists ? "/DESCRIPT.ION" : "/descript.ion")), k.written);
  }
}

TEST_F(Utf8DescriptionTest, TheFilesOwnFormWinsWhenItChangedMeanwhile) {
  // Read as UTF-8 with an ideograph; another program rewrote the file in
  // code page 437 before Enter: the whole file stays code page 437, the
  // character it cannot hold a '?'.
  c.file("a.txt", "x");
  c.file("b.txt", "x");
  c.file("DESCRIPT.ION", "A.TXT \xE6\x97\xA5 day\n");
  start();
  list("C:\\*.*");
  Handle a = find_listed("A", "TXT");
  entry_at(a).description[2] = 'D';
  entry_at(a).description_changed = 1;
  c.file("DESCRIPT.ION", "A.TXT old\nB.TXT caf\x82\n");
  ASSERT_EQ(rewrite(), 0);
  EXPECT_EQ(text_of("DESCRIPT.ION"), "a.txt ? Day\nB.TXT caf\x82\n");
}

TEST_F(Utf8DescriptionTest, ACodePage437FileNeverReadsBackAsUtf8) {
  // C3 A9 is "├⌐" in code page 437 and é in UTF-8.  In each case the rewrite
  // takes away the file's last byte that UTF-8 cannot hold, or makes a file
  // of new bytes that happen to be UTF-8; the file then ends with a line of
  // FFh, so that it reads as code page 437 again and B.TXT keeps "├⌐".
  struct Case {
    const char* what;
    const char* old_file;  // nullptr: no file
    const char* a_text;    // what A.TXT is edited to
    const char* written;
    std::string b_after;  // B.TXT's description when read again
  };
  const Case cases[] = {
      {"replace mode drops a vanished file's line", "GONE.TXT caf\x82\nB.TXT \xC3\xA9t\xC3\xA9\n", "new",
       "B.TXT \xC3\xA9t\xC3\xA9\na.txt new\n\xFF\n", "\xC3\xA9t\xC3\xA9"},
      {"the edit replaces the only such byte", "A.TXT caf\x82\nB.TXT \xC3\xA9t\xC3\xA9\n", "cafe",
       "a.txt cafe\nB.TXT \xC3\xA9t\xC3\xA9\n\xFF\n", "\xC3\xA9t\xC3\xA9"},
      {"a blanked description removes the only such byte", "A.TXT caf\x82\r\nB.TXT \xC3\xA9t\xC3\xA9\r\n", "",
       "B.TXT \xC3\xA9t\xC3\xA9\r\n\xFF\r\n", "\xC3\xA9t\xC3\xA9"},
      {"typed bytes of an ASCII file that form UTF-8", "B.TXT old\n", "\xC3\xA9t\xC3\xA9",
       "B.TXT old\na.txt \xC3\xA9t\xC3\xA9\n\xFF\n", "old"},
      {"typed bytes of a new file that form UTF-8", nullptr, "\xC3\xA9t\xC3\xA9",
       "a.txt \xC3\xA9t\xC3\xA9\n\xFF\n", ""},
      {"a file that stays code page 437 gets no mark", "A.TXT caf\x82\nB.TXT \xC3\xA9t\xC3\xA9 \x82\n", "cafe",
       "a.txt cafe\nB.TXT \xC3\xA9t\xC3\xA9 \x82\n", "\xC3\xA9t\xC3\xA9 \x82"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string d = "d" + std::to_string(i) + "/";
    c.file(d + "a.txt", "x");
    c.file(d + "b.txt", "x");
    if (cases[i].old_file != nullptr) c.file(d + "DESCRIPT.ION", cases[i].old_file);
  }
  start();
  new_descriptions.utf8 = false;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& k = cases[i];
    SCOPED_TRACE(k.what);
    const std::string spec = "C:\\D" + std::to_string(i) + "\\*.*";
    const std::string file = "d" + std::to_string(i) + (k.old_file != nullptr ? "/DESCRIPT.ION" : "/descript.ion");
    list(spec);
    ASSERT_FALSE(group_utf8());
    edit(find_listed("A", "TXT"), k.a_text);
    ASSERT_EQ(rewrite(), 0);
    EXPECT_EQ(text_of(file), k.written);
    list(spec);
    EXPECT_FALSE(group_utf8());
    EXPECT_EQ(description_of("B", "TXT"), k.b_after);
    EXPECT_EQ(description_of("A", "TXT"), k.a_text);
    // The mark is one line for good: another change does not add a second.
    edit(find_listed("B", "TXT"), "again");
    ASSERT_EQ(rewrite(), 0);
    list(spec);
    EXPECT_EQ(description_of("B", "TXT"), "again");
    const std::string after = text_of(file);
    EXPECT_LE(std::count(after.begin(), after.end(), '\xFF'), 1) << after;
  }
}

TEST_F(Utf8DescriptionTest, ARenameWithADescriptionChangedBeyondTheCodePageWritesTheChange) {
  // 日本 becomes 本日: the field holds two marks before and after, yet the
  // description changed, so the old line does not simply move.
  c.file("old.txt", "x");
  c.file("DESCRIPT.ION", "OLD.TXT \xE6\x97\xA5\xE6\x9C\xAC\n");
  start();
  list("C:\\*.*");
  Handle h = find_listed("OLD", "TXT");
  ASSERT_NE(h, 0u);
  set_description_characters(h, entry_at(h), {"\xE6\x9C\xAC", "\xE6\x97\xA5"});
  entry_at(h).description_changed = 1;
  FileEntry& e = entry_at(h);
  std::memset(e.name, ' ', 8);
  std::memcpy(e.name, "NEW", 3);
  e.name_changed = 1;
  ASSERT_EQ(apply_rename(h), 0);
  ASSERT_EQ(rewrite(), 0);
  EXPECT_EQ(text_of("DESCRIPT.ION"), "new.txt \xE6\x9C\xAC\xE6\x97\xA5\n");
}

// Through the whole program on the headless screen, 97 columns wide.
class Utf8DescriptionProgram : public ::testing::Test {
 protected:
  FixtureDir dir;
  HeadlessBackend backend{97, 25};
  std::vector<std::string> rows;

  void SetUp() override {
    for (const char* name : {"alpha.txt", "beta.txt"}) dir.file(name, "content");
  }
  void run(const std::vector<std::string>& args = {"-q"}) {
    ScopedEnv drives("KIVO_DRIVES", "C=" + dir.path());
    ScopedEnv no_profile_dir("KIVO", dir.path() + "/none");
    ScopedEnv config("XDG_CONFIG_HOME", dir.path() + "/none");
    ScopedCwd cwd(dir.path());
    backend.on_idle = [this] {
      rows.clear();
      shown.clear();
      for (int r = 0; r < console.rows; ++r) {
        rows.push_back(row_text(r));
        shown.push_back(scr_row_utf8(r));
      }
      cursor_column = console.cursor_column;
      session.quit_requested = true;
    };
    EXPECT_EQ(run_headless(backend, args), 0);
  }
  // The description column of an entry row as the display shows it.
  std::string shown_description(int row) const {
    // 57 cells of the row come before the description (97 columns).
    std::string line = shown.at(static_cast<size_t>(row));
    size_t at = 0;
    for (int cells = 0; cells < DESCRIPTION_COLUMN && at < line.size(); ++cells)
      at += utf8_next_grapheme(std::string_view(line).substr(at)).length;
    return line.substr(at);
  }
  static constexpr int FIRST_ENTRY_ROW = 4;
  static constexpr int DESCRIPTION_COLUMN = 57;
  std::vector<std::string> shown;
  int cursor_column = -1;
  std::string screen_rows_text() const {
    std::string all;
    for (const std::string& r : rows) all += r + "\n";
    return all;
  }
  std::string file_text(const std::string& name) const {
    std::ifstream in(dir.host(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(Utf8DescriptionProgram, TypedCharactersAreStoredInUtf8) {
  dir.file("DESCRIPT.ION", "BETA.TXT d\xC3\xA9j\xC3\xA0 vu\n");
  backend.push_key(KEY_SHIFT_TAB);   // from the command field back to the description
  backend.type("caf\x82 cr\x8Ame");  // é and è arrive as their code page bytes
  backend.push_key(KEY_ENTER);
  run();
  EXPECT_EQ(file_text("DESCRIPT.ION"), "BETA.TXT d\xC3\xA9j\xC3\xA0 vu\nalpha.txt caf\xC3\xA9 cr\xC3\xA8me\n");
  int judged = iconv_says_utf8(dir.host("DESCRIPT.ION"));
  if (judged >= 0) {
    EXPECT_EQ(judged, 1);
  }
}

TEST_F(Utf8DescriptionProgram, CharactersTheFieldCannotShowMoveWithTheirPlaces) {
  // 日本 then " x": insert "A" before them, delete the blank after them,
  // overwrite the x; the ideographs follow their places.
  dir.file("DESCRIPT.ION", "ALPHA.TXT \xE6\x97\xA5\xE6\x9C\xAC x\n");
  backend.push_key(KEY_SHIFT_TAB);
  backend.push_key(KEY_INS);  // insert mode on
  backend.type("A");
  backend.push_key(KEY_RIGHT);
  backend.push_key(KEY_RIGHT);
  backend.push_key(KEY_DEL);  // the blank goes: "A日本x"
  backend.push_key(KEY_INS);  // overwrite again
  backend.type("\x82");       // é over the x
  backend.push_key(KEY_ENTER);
  run();
  EXPECT_EQ(file_text("DESCRIPT.ION"), "alpha.txt A\xE6\x97\xA5\xE6\x9C\xAC\xC3\xA9\n");
}

TEST_F(Utf8DescriptionProgram, TheFortyCharacterLimitCountsCharacters) {
  // Forty é fill the field (80 bytes); a forty-first typed at the end
  // replaces the last, as any full field does.
  dir.file("DESCRIPT.ION", "BETA.TXT x\xC3\xA9\n");
  backend.push_key(KEY_SHIFT_TAB);
  backend.type(repeat("\x82", 41));
  backend.push_key(KEY_ENTER);
  run();
  EXPECT_EQ(file_text("DESCRIPT.ION"), "BETA.TXT x\xC3\xA9\nalpha.txt " + repeat("\xC3\xA9", 40) + "\n");
}

TEST_F(Utf8DescriptionProgram, CharactersBeyondTheCodePageAreTypedIntoUtf8TextOnly) {
  // alpha's UTF-8 description takes 日 and €; so does the command field,
  // whose commands go to the shell in UTF-8.
  dir.file("DESCRIPT.ION", "ALPHA.TXT \xC3\xA9\n");
  backend.push_key(KEY_SHIFT_TAB);
  backend.push_key(KEY_END);
  backend.push_text(U'\u65E5');
  backend.push_text(U'\u20AC');
  backend.type("!");
  backend.push_key(KEY_ENTER);
  backend.push_key(KEY_DOWN);
  backend.push_key(KEY_TAB);  // beta's command field
  backend.type("ec");
  backend.push_text(U'\u65E5');
  backend.type("ho");
  run();
  EXPECT_EQ(file_text("DESCRIPT.ION"), "alpha.txt \xC3\xA9\xE6\x97\xA5\xE2\x82\xAC!\n");
  std::string all_shown;
  for (const std::string& r : shown) all_shown += r + "\n";
  EXPECT_NE(all_shown.find("ec\xE6\x97\xA5ho"), std::string::npos) << all_shown;
}

TEST_F(Utf8DescriptionProgram, ATypedCombiningAccentJoinsTheCharacterBeforeTheCursor) {
  // After "e" the accent joins it in overtype mode too, the cursor staying
  // past the pair: Left then goes back over both, and X overtypes both.  At
  // the field's start it joins nothing and is not taken.
  dir.file("DESCRIPT.ION", "ALPHA.TXT \xC3\xA9\n");
  backend.push_key(KEY_SHIFT_TAB);
  backend.push_key(KEY_END);
  backend.type("e");
  backend.push_text(U'\u0301');
  backend.push_key(KEY_LEFT);
  backend.type("X");
  backend.push_key(KEY_HOME);
  backend.push_text(U'\u0308');
  backend.push_key(KEY_ENTER);
  run();
  EXPECT_EQ(file_text("DESCRIPT.ION"), "alpha.txt \xC3\xA9X\n");
}

TEST_F(Utf8DescriptionProgram, MarksTypedIntoAFullFieldNeverPileOntoALetter) {
  // At the field's last place the cursor cannot move past what is typed
  // there: a mark typed next is that character's.  After a move it joins
  // the character before the cursor, as anywhere; after a refused mark the
  // next one is refused too.
  const std::string ACUTE = "\xCC\x81";
  const std::string DOT_BELOW = "\xCC\xA3";
  struct Case {
    const char* what;
    std::string before;  // alpha's description
    std::string typed;   // after End, in UTF-8
    std::string after;
  };
  const Case cases[] = {
      {"45 decomposed e-acutes into an empty field", "", repeat("e" + ACUTE, 45), repeat("e" + ACUTE, 40)},
      {"a letter on the last place takes its two marks", std::string(39, 'a') + "z", "e" + ACUTE + DOT_BELOW,
       std::string(39, 'a') + "e" + ACUTE + DOT_BELOW},
      {"a mark after a move joins the letter before the cursor", std::string(38, 'a') + "yz", ACUTE,
       std::string(38, 'a') + "y" + ACUTE + "z"},
      {"marks after a blank on the last place are refused", std::string(39, 'a') + "z", " " + ACUTE + ACUTE,
       std::string(39, 'a')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.file("DESCRIPT.ION", "BETA.TXT x\xC3\xA9\n" + (c.before.empty() ? "" : "ALPHA.TXT " + c.before + "\n"));
    backend.push_key(KEY_SHIFT_TAB);
    backend.push_key(KEY_END);
    // Each character as the terminal delivers it: ASCII as its key, the
    // marks as text.
    for (size_t at = 0; at < c.typed.size();) {
      char32_t code = 0;
      const int n = utf8_decode(std::string_view(c.typed).substr(at), code);
      ASSERT_GT(n, 0);
      if (code < 0x80)
        backend.type(std::string(1, static_cast<char>(code)));
      else
        backend.push_text(code);
      at += static_cast<size_t>(n);
    }
    backend.push_key(KEY_ENTER);
    run();
    EXPECT_EQ(file_text("DESCRIPT.ION"), "BETA.TXT x\xC3\xA9\nalpha.txt " + c.after + "\n");
  }
}

TEST_F(Utf8DescriptionProgram, ACodePage437DescriptionTakesNoCharacterBeyondIt) {
  dir.file("DESCRIPT.ION", "ALPHA.TXT caf\x82\n");
  backend.push_key(KEY_SHIFT_TAB);
  backend.push_key(KEY_END);
  backend.push_text(U'\u65E5');
  backend.type("!");
  backend.push_key(KEY_ENTER);
  run();
  EXPECT_EQ(file_text("DESCRIPT.ION"), "alpha.txt caf\x82!\n");
}

TEST_F(Utf8DescriptionProgram, CharactersBeyondTheCodePageAreShownAsThemselves) {
  dir.file("DESCRIPT.ION",
           "ALPHA.TXT \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xE2\x82\xAC 5\nBETA.TXT Caf\xC3\xA9\n");
  run();
  // The ideographs take two cells each: 3 x 2 + " € 5" and the rest blank.
  EXPECT_EQ(shown_description(FIRST_ENTRY_ROW),
            "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xE2\x82\xAC 5" + std::string(30, ' '));
  EXPECT_EQ(shown_description(FIRST_ENTRY_ROW + 1), "Caf\xC3\xA9" + std::string(36, ' '));
}

TEST_F(Utf8DescriptionProgram, AWideDescriptionScrollsWhileTheCursorEditsIt) {
  // 30 ideographs take 60 cells.  End puts the cursor on the blank after
  // them: shown are the last 19 and that blank, the cursor on its cell.
  std::string ideographs = repeat("\xE6\x97\xA5", 29) + "\xE6\x9C\xAC";
  dir.file("DESCRIPT.ION", "ALPHA.TXT " + ideographs + "\n");
  backend.push_key(KEY_SHIFT_TAB);
  backend.push_key(KEY_END);
  run();
  EXPECT_EQ(shown_description(FIRST_ENTRY_ROW), repeat("\xE6\x97\xA5", 18) + "\xE6\x9C\xAC  ");
  EXPECT_EQ(cursor_column, DESCRIPTION_COLUMN + 38);
}

// Forty wide characters typed into the field at 132 columns (and five
// more, which the full field's last place takes): at its end the field
// shows characters 21 to 40, Left scrolls back one character at a time,
// and a character typed there replaces the one under the cursor.
TEST_F(Utf8DescriptionProgram, TypedWideCharactersCanAllBeSeenAndReached) {
  dir.file("DESCRIPT.ION", "BETA.TXT caf\xC3\xA9\n");  // a UTF-8 file
  backend = HeadlessBackend{132, 30};
  auto ideograph = [](int i) {
    char bytes[4];
    return std::string(bytes, static_cast<size_t>(utf8_encode(static_cast<char32_t>(0x4E00 + i), bytes)));
  };
  auto ideographs = [&](int from, int to) {
    std::string out;
    for (int i = from; i < to; ++i) out += ideograph(i);
    return out;
  };
  backend.push_key(KEY_SHIFT_TAB);
  for (int i = 0; i < 45; ++i) backend.push_text(static_cast<char32_t>(0x4E00 + i));
  backend.push_key(KEY_END);
  run({"-q"});
  constexpr int COLUMN = 92;  // the description's first cell at 132 columns
  auto field = [](const std::vector<std::string>& screen) {
    const std::string& line = screen.at(FIRST_ENTRY_ROW);
    size_t at = 0;
    for (int cells = 0; cells < COLUMN && at < line.size(); ++cells)
      at += utf8_next_grapheme(std::string_view(line).substr(at)).length;
    return line.substr(at);
  };
  EXPECT_EQ(field(shown), ideographs(20, 39) + ideograph(44));
  EXPECT_EQ(cursor_column, COLUMN + 38);

  dir.file("DESCRIPT.ION", "BETA.TXT caf\xC3\xA9\n");
  backend = HeadlessBackend{132, 30};
  backend.push_key(KEY_SHIFT_TAB);
  for (int i = 0; i < 45; ++i) backend.push_text(static_cast<char32_t>(0x4E00 + i));
  backend.push_key(KEY_LEFT);
  backend.push_key(KEY_LEFT);
  backend.type("x");
  backend.push_key(KEY_ENTER);
  run({"-q"});
  EXPECT_EQ(file_text("DESCRIPT.ION"),
            "BETA.TXT caf\xC3\xA9\nalpha.txt " + ideographs(0, 37) + "x" + ideograph(38) + ideograph(44) + "\n");
}

TEST_F(Utf8DescriptionProgram, AWideDescriptionShowsItsStartOtherwise) {
  std::string ideographs = repeat("\xE6\x97\xA5", 29) + "\xE6\x9C\xAC";
  dir.file("DESCRIPT.ION", "ALPHA.TXT " + ideographs + "\n");
  run();
  EXPECT_EQ(shown_description(FIRST_ENTRY_ROW), repeat("\xE6\x97\xA5", 20));
}

}  // namespace
}  // namespace kivo::test
