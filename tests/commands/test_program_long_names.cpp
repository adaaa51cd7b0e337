// The long-name view through the whole program: one name column of host
// names whose width follows the screen (80, 100 and 132 columns), names cut
// in the middle keeping start and extension, characters at their display
// width, bytes that are not text and control characters as visible
// stand-ins, the other columns where the 8.3 view has them, and the group
// header's host path.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/host_names.h"
#include "core/utf8_text.h"
#include "program_fixture.h"

namespace kivo::test {
namespace {

const std::string LONG_255 = std::string(251, 'x') + ".dat";

// The table of names: ASCII, long, alike up to the last characters,
// combining accents, CJK, invalid UTF-8, control bytes, 255 bytes.
const std::vector<std::string> NAMES = {
    "a.txt",
    "Quarterly Report 2026 final version.xlsx",
    "IMG_20261224_101010.jpg",
    "IMG_20261224_101011.jpg",
    "e\u0301cole.txt",
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB.txt",
    "bad\xFF\xFE.bin",
    "ctl\x01\x1B.txt",
    LONG_255,
};

class LongNameProgram : public ProgramFixture {
 protected:
  void SetUp() override {
    for (const std::string& name : NAMES) dir.file(name, "x");
    dir.dir("Some Folder");
    long_names = true;
  }
  void begin_at(int columns, int rows = 30) {
    backend.set_size(columns, rows);
    begin();
    run();
  }
  // The row of the entry with this host name, as the display shows it.
  std::string shown(const std::string& host) {
    Handle h = 0;
    for (Handle e = level_stack.current_level->first_entry; e != 0; e = entry_at(e).next)
      if (host_name_of(entry_at(e)) == host) h = e;
    EXPECT_NE(h, 0u) << host;
    int r = row_of(h);
    EXPECT_GE(r, 0) << host;
    return r >= 0 ? scr_row_utf8(r) : "";
  }
  // The name column of a row: after "C1 ", name_width cells, up to the rule.
  static std::string name_cells(const std::string& row) {
    size_t rule = row.find("\xE2\x94\x82");  // │
    return rule == std::string::npos ? "" : row.substr(3, rule - 3);
  }
};

TEST_F(LongNameProgram, TheNameColumnFollowsTheScreenWidth) {
  struct Case {
    int columns;
    int name;     // cells of the name column
    int command;  // cells of the command field
  };
  // 80: 24 and 20 exactly; 100 (the columns of 80, the name as wide, the
  // command the rest) and 132 (every column) as the rule in the manual page
  // gives them.
  for (const Case& c : {Case{80, 24, 20}, Case{100, 24, 40}, Case{132, 29, 24}}) {
    SCOPED_TRACE(c.columns);
    begin_at(c.columns);
    EXPECT_EQ(column_layout.name_width, c.name);
    EXPECT_EQ(column_layout.command_width, c.command);
    EXPECT_EQ(column_layout.command_rule_left, 3 + c.name);
    EXPECT_EQ(column_layout.command_column, 5 + c.name);
    for (const std::string& name : NAMES) {
      std::string row = shown(name);
      SCOPED_TRACE(row);
      std::string cells = name_cells(row);
      // Every name takes its column exactly, whatever its characters.
      EXPECT_EQ(utf8_display_width(cells), static_cast<uint32_t>(c.name)) << cells;
      // Nothing reaches the display as a control character or raw byte.
      EXPECT_TRUE(utf8_valid(row));
      for (unsigned char b : row) EXPECT_TRUE(b >= 0x20 && b != 0x7F) << static_cast<int>(b);
      EXPECT_EQ(row.find("\xC2\x80"), std::string::npos);
    }
    // Names alike up to their last characters stay apart on screen.
    EXPECT_NE(name_cells(shown("IMG_20261224_101010.jpg")), name_cells(shown("IMG_20261224_101011.jpg")));
    // The columns right of the command field are where the 8.3 view has
    // them: size, date and time end at the same place from the right edge.
    std::string row = row_for(find_host("a.txt"));
    EXPECT_EQ(row.substr(column_layout.size_column, 8), "       1");
  }
}

TEST_F(LongNameProgram, NamesAsShownAt80Columns) {
  begin_at(80);
  const std::string E = "\xE2\x80\xA6";  // …
  struct Case {
    std::string host;
    std::string cells;
  } cases[] = {
      {"a.txt", "a.txt                   "},
      // Cut in the middle: the start, "…", and the end with the extension.
      {"Quarterly Report 2026 final version.xlsx", "Quarterly Re" + E + "ersion.xlsx"},
      {"IMG_20261224_101010.jpg", "IMG_20261224_101010.jpg "},
      // e and its combining accent are one character of one cell.
      {"e\xCC\x81"
       "cole.txt",
       "e\xCC\x81"
       "cole.txt               "},
      // Two cells per CJK character: 8 of them and ".txt" are 20 cells.
      {NAMES[5], NAMES[5] + "    "},
      // Bytes that are not UTF-8, and control bytes, as their code page 437
      // glyphs (FFh is the PC's blank).
      {"bad\xFF\xFE.bin", "bad \xE2\x96\xA0.bin" + std::string(15, ' ')},
      {"ctl\x01\x1B.txt", "ctl\xE2\x98\xBA\xE2\x86\x90.txt" + std::string(15, ' ')},
      {LONG_255, std::string(12, 'x') + E + "xxxxxxx.dat"},
      {"Some Folder", "Some Folder             "},
  };
  for (const Case& c : cases) EXPECT_EQ(name_cells(shown(c.host)), c.cells) << c.host;
}

TEST_F(LongNameProgram, TheGroupHeaderShowsTheHostPath) {
  backend.set_size(80, 25);
  begin();
  run();
  EXPECT_EQ(scr_row_utf8(2).substr(0, 3 + dir.path().size() + 6), "C1 " + dir.path() + "/*.*  ");
}

// The list refers to the names the directory's table keeps instead of a
// copy of its own, and lets a table go once it lists another read.
TEST_F(LongNameProgram, TheListSharesTheDirectoryTablesNames) {
  dir.file("sub/inner.txt", "i");
  begin_at(80);
  auto listed = [] {
    std::vector<std::string> out;
    for (Handle h = level_stack.current_level->first_entry; h != 0; h = entry_at(h).next)
      if (entry_at(h).host_name != 0) out.emplace_back(host_name_of(entry_at(h)));
    std::sort(out.begin(), out.end());
    return out;
  };
  std::vector<std::string> expected = NAMES;
  expected.insert(expected.end(), {"Some Folder", "sub"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed(), expected);
  EXPECT_EQ(host_name_pool_bytes(nullptr), 0u) << "no name copied";
  EXPECT_EQ(shared_host_name_blocks(), 1u);
  // A file made behind the list's back: the read again is a new table,
  // and the old one is let go.
  dir.file("later.txt", "l");
  type_line("/r");
  run();
  expected.push_back("later.txt");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed(), expected);
  EXPECT_EQ(shared_host_name_blocks(), 1u);
  type_line("/r sub\\*");
  run();
  EXPECT_EQ(listed(), (std::vector<std::string>{".", "..", "inner.txt"}));
  EXPECT_EQ(shared_host_name_blocks(), 1u);
}

// Sorting and finding by host names.
class LongNameOrder : public ProgramFixture {
 protected:
  void SetUp() override {
    for (const char* name : {"notes.txt", "Notes.TXT", "b.TXT", "a.doc", "Zeta.md", "\xC3\xA9t\xC3\xA9.txt",
                             "IMG_20261224_101010.jpg", "IMG_20261224_101011.jpg", ".hidden"})
      dir.file(name, "x");
    long_names = true;
    begin();
  }
  // The name shown on a screen row, without its trailing blanks.
  static std::string name_of_row(int row) {
    std::string text = scr_row_utf8(row);
    text = text.substr(3, text.find("\xE2\x94\x82") - 3);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  static std::vector<std::string> host_names() {
    std::vector<std::string> out;
    for (Handle h = level_stack.current_level->first_entry; h != 0; h = entry_at(h).next)
      out.emplace_back(host_name_of(entry_at(h)));
    return out;
  }
};

TEST_F(LongNameOrder, SortByNameAndExtensionUseHostNames) {
  const std::string ETE = "\xC3\xA9t\xC3\xA9.txt";
  type_line("/se");
  run();
  // Extension after the last dot, without case, then by bytes (TXT before
  // txt); a dot file's own dot starts no extension; then the name.
  EXPECT_EQ(host_names(),
            (std::vector<std::string>{".hidden", "a.doc", "IMG_20261224_101010.jpg", "IMG_20261224_101011.jpg",
                                      "Zeta.md", "b.TXT", "Notes.TXT", "notes.txt", ETE}));
  type_line("/sn");
  run();
  // Without case first (é after z), then by bytes: Notes before notes.
  EXPECT_EQ(host_names(),
            (std::vector<std::string>{".hidden", "a.doc", "b.TXT", "IMG_20261224_101010.jpg",
                                      "IMG_20261224_101011.jpg", "Notes.TXT", "notes.txt", "Zeta.md", ETE}));
  // The screen shows that order.
  EXPECT_EQ(name_of_row(row_of(find_host("Notes.TXT")) + 1), "notes.txt");
}

TEST_F(LongNameOrder, FindMatchesHostNamesWithoutCase) {
  type_line("/sn");
  run();
  type_line("/f img_2026*");
  run();
  EXPECT_EQ(host_name_of(entry_at(view.cursor_entry)), "IMG_20261224_101010.jpg");
  type_line("/f =");
  run();
  EXPECT_EQ(host_name_of(entry_at(view.cursor_entry)), "IMG_20261224_101011.jpg");
  // Without a dot the stem is enough; ? is one character (é is two bytes).
  type_line("/f NOTES");
  run();
  EXPECT_EQ(host_name_of(entry_at(view.cursor_entry)), "Notes.TXT");
  type_line("/f ?T?");
  run();
  EXPECT_EQ(host_name_of(entry_at(view.cursor_entry)), "\xC3\xA9t\xC3\xA9.txt");
  // Nothing: the pattern and "Not Found" on the line, the cursor stays.
  Handle before = view.cursor_entry;
  type_line("/f nothing*here");
  run();
  EXPECT_EQ(view.cursor_entry, before);
  EXPECT_TRUE(contains(row_for(before), "nothing*here")) << row_for(before);
  // Accented letters typed as a terminal gives them (é through the code
  // page): the pattern holds them as UTF-8, as the names do, and a pattern
  // not found shows each as the one character it is.
  auto type_find = [&](const std::string& before_e, const std::string& after_e) {
    backend.type("/f " + before_e);
    backend.push_key(0x0082);
    backend.type(after_e);
    backend.push_key(KEY_ENTER);
  };
  backend.push_key(KEY_CTRL_PGUP);
  type_find("", "t*");
  run();
  EXPECT_EQ(host_name_of(entry_at(view.cursor_entry)), "\xC3\xA9t\xC3\xA9.txt");
  before = view.cursor_entry;
  type_find("x", "*");
  run();
  EXPECT_EQ(view.cursor_entry, before);
  EXPECT_TRUE(contains(row_for(before), "x\x82*")) << row_for(before);
}

// "/a" and "/r" with a pattern over host names, in a directory of names that
// match and names that do not; its DESCRIPT.ION names both.
class LongNameSpecs : public ProgramFixture {
 protected:
  const std::string CJK =
      "IMG_2026_\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE9\x95\xB7\xE3\x81\x84"
      "\xE5\x90\x8D\xE5\x89\x8D\xE3\x81\xAE\xE5\x86\x99\xE7\x9C\x9F.jpg";
  const std::vector<std::string> MATCHING = {"IMG_20261224_101010.jpg", "IMG_20261224_101011.jpg",
                                             "img_20261231_2359.JPG", CJK};
  const std::vector<std::string> OTHERS = {"IMG_2025_0101.jpg", "notes.txt", "XIMG_2026.jpg", "IMG_202.jpg"};
  // CR LF lines, quoted long names, blanks inside and a line of a file no
  // longer there (a part of the directory cannot tell it is gone for
  // good): none of the others' may change by a byte.
  const std::string DESCRIPTIONS =
      "\"IMG_20261224_101010.jpg\" first\r\n"
      "\"IMG_2025_0101.jpg\" last year\r\n"
      "notes.txt  two  blanks kept\r\n"
      "\"XIMG_2026.jpg\" not a match\r\n"
      "\"IMG_202.jpg\" too short\r\n"
      "\"IMG_2026_gone.jpg\" a file no longer here\r\n";

  void SetUp() override {
    dir.dir("DIR");
    for (const std::string& name : MATCHING) dir.file("DIR/" + name, "m");
    for (const std::string& name : OTHERS) dir.file("DIR/" + name, "o");
    dir.file("DIR/DESCRIPT.ION", DESCRIPTIONS);
    dir.file("top.txt", "t");
    long_names = true;
  }
  // The host names of a group's entries, in order of the host names.
  static std::vector<std::string> group_names(int group) {
    std::vector<std::string> out;
    for (Handle h = level_stack.current_level->first_entry; h != 0; h = entry_at(h).next)
      if (entry_at(h).group == group) out.emplace_back(host_name_of(entry_at(h)));
    std::sort(out.begin(), out.end());
    return out;
  }
  std::vector<std::string> sorted_matching() const {
    std::vector<std::string> out = MATCHING;
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string file_text(const std::string& name) {
    std::ifstream in(dir.host(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(LongNameSpecs, AddListsExactlyTheHostNamesThatMatch) {
  backend.set_size(80, 30);
  begin();
  run();
  // "/" starts a substitution code in a command; "//" is one "/", which
  // the long-name view takes as a directory separator too.
  type_line("/a DIR//IMG_2026*");
  run();
  ASSERT_EQ(level_stack.current_level->group_count, 2);
  EXPECT_EQ(group_names(1), sorted_matching());
  const std::vector<std::string> first = group_names(0);
  EXPECT_NE(std::find(first.begin(), first.end(), "top.txt"), first.end());
  // The header shows the pattern as typed, after the host path.
  EXPECT_TRUE(contains(scr_row_utf8(3), dir.path() + "/DIR/IMG_2026*")) << scr_row_utf8(3);
  // "?" is one character, whatever its bytes; case does not count.
  type_line("/r DIR\\IMG_2026_???????????.JPG");
  run();
  EXPECT_EQ(group_names(0), std::vector<std::string>{CJK});
}

TEST_F(LongNameSpecs, ReadReplacesAndRereadsByTheSamePattern) {
  backend.set_size(80, 30);
  begin();
  run();
  type_line("/r DIR\\img_2026*");
  run();
  ASSERT_EQ(level_stack.current_level->group_count, 1);
  EXPECT_EQ(group_names(0), sorted_matching());
  // A file that comes later and matches is read again; one that does not
  // stays out.
  dir.file("DIR/IMG_2026-new.png", "n");
  dir.file("DIR/other-IMG_2026.png", "n");
  type_line("/r");
  run();
  std::vector<std::string> expected = sorted_matching();
  expected.emplace_back("IMG_2026-new.png");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(group_names(0), expected);
  // Nothing that matches: the existing message, the list as the 8.3 view
  // leaves it.
  type_line("/r DIR\\nothing*here");
  run();
  EXPECT_EQ(group_names(0), std::vector<std::string>{""}) << "the one placeholder line";
}

// Many stars against a long name: each split tried in turn would take
// minutes at four stars and never end at five; the answer comes at once,
// found or not.
TEST_F(LongNameSpecs, ManyStarsAgainstALongNameAnswerAtOnce) {
  const std::string LONG_A(204, 'a');
  dir.file("DIR/" + LONG_A, "a");
  backend.set_size(80, 30);
  begin();
  run();
  const auto start = std::chrono::steady_clock::now();
  type_line("/a DIR//*a*a*a*a*a*a*a*a*a");
  run();
  ASSERT_EQ(level_stack.current_level->group_count, 2);
  EXPECT_EQ(group_names(1), std::vector<std::string>{LONG_A});
  type_line("/f *A*A*A*A*A*A*A*A*A");
  run();
  EXPECT_EQ(host_name_of(entry_at(view.cursor_entry)), LONG_A);
  type_line("/f *a*a*a*a*a*a*a*a*q");
  run();
  EXPECT_EQ(host_name_of(entry_at(view.cursor_entry)), LONG_A);
  EXPECT_TRUE(contains(row_for(view.cursor_entry), "Not Found")) << row_for(view.cursor_entry);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took.count(), 5.0);
}

TEST_F(LongNameSpecs, ManyStarsThatMatchNothingAddNothingAtOnce) {
  dir.file("DIR/" + std::string(204, 'a'), "a");
  backend.set_size(80, 30);
  begin();
  run();
  const auto start = std::chrono::steady_clock::now();
  type_line("/a DIR//*a*a*a*a*a*a*a*a*q");
  run();
  EXPECT_EQ(level_stack.current_level->group_count, 1);
  EXPECT_TRUE(contains(row_for(view.cursor_entry), "No File(s) Selected")) << row_for(view.cursor_entry);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took.count(), 5.0);
}

TEST_F(LongNameSpecs, AnEditedDescriptionKeepsEveryOtherFilesLine) {
  backend.set_size(132, 30);  // every column, the description among them
  begin();
  profile.alter_mode[ALTER_DESCRIPTION] = ALTER_ALLOW;
  compute_column_layout();
  ASSERT_NE(editing.column_table[FIELD_DESCRIPTION], 0);
  run();
  type_line("/r DIR\\IMG_2026*");
  run();
  ASSERT_EQ(group_names(0), sorted_matching());
  Handle h = find_host("IMG_20261224_101011.jpg");
  ASSERT_NE(h, 0u);
  view.cursor_entry = view.top_entry = h;
  view.painted_top_entry = 0;
  editing.field_offset = 0;
  backend.push_key(KEY_SHIFT_TAB);  // to the description
  backend.type("second");
  backend.push_key(KEY_ENTER);
  run();
  // The edited line is added in the file's own line end; every line of the
  // files the pattern left out, and of the one listed and not edited, stays.
  EXPECT_EQ(file_text("DIR/DESCRIPT.ION"), DESCRIPTIONS + "IMG_20261224_101011.jpg second\r\n");
}

}  // namespace
}  // namespace kivo::test
