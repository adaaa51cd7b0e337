// Descriptions through the whole program on a real directory: a description
// typed on a file's line and applied with Enter reaches DESCRIPT.ION and is
// shown again after /r re-reads the list, while DESCRIPT.ION itself stays out
// of the list; a file renamed in its name field takes its description along;
// a rewrite that fails puts "Error writing DESCRIPT.ION file"
// on the cursor's line and the lines concerned, and leaves the old file and
// the pending descriptions, which a reading of the list again keeps.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/dos_internal.h"
#include "console/console.h"
#include "console/headless_backend.h"
#include "console/keys.h"
#include "core/entries.h"
#include "core/state.h"
#include "support/fixture.h"

namespace kivo::test {
namespace {

template <int COLUMNS>
class DescriptionProgramAt : public ::testing::Test {
 protected:
  FixtureDir dir;
  HeadlessBackend backend{COLUMNS, 25};
  std::vector<std::string> rows;
  // Called once the keys have run out, while the program still runs.
  std::function<void()> at_idle;

  void SetUp() override {
    for (const char* name : {"alpha.txt", "beta.txt"}) dir.file(name, "content");
  }
  void TearDown() override { dos_fail_replacement_rename(false); }

  void run(const std::vector<std::string>& args = {"-q"}) {
    ScopedEnv drives("KIVO_DRIVES", "C=" + dir.path());
    ScopedEnv no_profile_dir("KIVO", dir.path() + "/none");
    ScopedEnv config("XDG_CONFIG_HOME", dir.path() + "/none");
    ScopedCwd cwd(dir.path());
    backend.on_idle = [this] {
      rows.clear();
      for (int r = 0; r < console.rows; ++r) rows.push_back(row_text(r));
      if (at_idle) at_idle();
      session.quit_requested = true;
    };
    EXPECT_EQ(run_headless(backend, args), 0);
    ASSERT_FALSE(rows.empty());
  }

  std::string file_text(const std::string& name) const {
    std::ifstream in(dir.host(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string screen() const {
    std::string all;
    for (const std::string& r : rows) all += r + "\n";
    return all;
  }

  static constexpr int FIRST_ENTRY_ROW = 4;
  static constexpr int DESCRIPTION_COLUMN = 57;
};

// 97 columns show the description column; at 80 the name field comes
// before the command field.
using DescriptionProgram = DescriptionProgramAt<97>;
using NarrowDescriptionProgram = DescriptionProgramAt<80>;

TEST_F(DescriptionProgram, ATypedDescriptionIsWrittenAndReadBack) {
  backend.push_key(KEY_SHIFT_TAB);  // from the command field back to the description
  backend.type("first file");
  backend.push_key(KEY_ENTER);
  backend.push_key(KEY_TAB);  // on to the command field
  backend.type("/r");
  backend.push_key(KEY_ENTER);
  run();
  EXPECT_EQ(file_text("descript.ion"), "alpha.txt first file\n");
  EXPECT_EQ(rows[FIRST_ENTRY_ROW].substr(3, 5), "ALPHA") << screen();
  EXPECT_EQ(rows[FIRST_ENTRY_ROW].substr(DESCRIPTION_COLUMN, 10), "first file") << screen();
  EXPECT_EQ(screen().find("DESCRIPT"), std::string::npos) << screen();

  // A new start reads it from the disk alone.
  rows.clear();
  run();
  EXPECT_EQ(rows[FIRST_ENTRY_ROW].substr(DESCRIPTION_COLUMN, 10), "first file") << screen();
}

// Lines of the extended form other file managers write show their text on
// the screen (a line break as a blank, nothing of the data after 04h), and
// a line typed on another file leaves their bytes as they were.
TEST_F(DescriptionProgram, TheExtendedFormShowsItsTextOnTheScreen) {
  const std::string old_file =
      "ALPHA.TXT first\\nsecond\x04\xC2\nBETA.TXT text\x04"
      "EXTRA-DATA\n";
  dir.file("DESCRIPT.ION", old_file);
  dir.file("gamma.txt", "x");
  backend.push_key(KEY_DOWN);
  backend.push_key(KEY_DOWN);
  backend.push_key(KEY_SHIFT_TAB);  // the description of gamma
  backend.type("third");
  backend.push_key(KEY_ENTER);
  run();
  EXPECT_EQ(rows[FIRST_ENTRY_ROW].substr(DESCRIPTION_COLUMN, 13), "first second ") << screen();
  EXPECT_EQ(rows[FIRST_ENTRY_ROW + 1].substr(DESCRIPTION_COLUMN, 6), "text  ") << screen();
  EXPECT_EQ(screen().find("EXTRA"), std::string::npos) << screen();
  EXPECT_EQ(screen().find("\\n"), std::string::npos) << screen();
  EXPECT_EQ(file_text("DESCRIPT.ION"), old_file + "gamma.txt third\n");
}

// An edit of such a text in its field keeps its line breaks where the
// edit did not reach, and the program data after it.
TEST_F(DescriptionProgram, AnEditInTheFieldKeepsTheLineBreaks) {
  dir.file("DESCRIPT.ION", "ALPHA.TXT line one\\nline two\x04\xC2PROGDATA\n");
  backend.push_key(KEY_SHIFT_TAB);  // the description of alpha
  backend.push_key(KEY_HOME);
  backend.push_key(KEY_DEL);
  backend.type("X");
  backend.push_key(KEY_ENTER);
  run();
  EXPECT_EQ(rows[FIRST_ENTRY_ROW].substr(DESCRIPTION_COLUMN, 17), "Xne one line two ") << screen();
  EXPECT_EQ(file_text("DESCRIPT.ION"), "alpha.txt Xne one\\nline two\x04\xC2PROGDATA\n");
}

TEST_F(NarrowDescriptionProgram, ARenamedFileTakesItsDescriptionAlong) {
  FixtureDir tools;
  tools.file("test.pro", "alter name allow\n");
  dir.file("DESCRIPT.ION", "ALPHA.TXT the alpha file\nBETA.TXT the beta file\n");
  backend.push_key(KEY_SHIFT_TAB);  // from the command field back to the name
  backend.type("OMEGA");
  backend.push_key(KEY_ENTER);
  run({"-q", "-p" + tools.host("test.pro")});
  ASSERT_TRUE(std::filesystem::exists(dir.host("omega.txt"))) << screen();
  EXPECT_EQ(file_text("DESCRIPT.ION"), "BETA.TXT the beta file\nomega.txt the alpha file\n");
}

TEST_F(DescriptionProgram, AFailedRewriteShowsItsErrorAndKeepsTheOldFile) {
  dir.file("DESCRIPT.ION", "BETA.TXT the old line\n");
  dos_fail_replacement_rename(true);
  backend.push_key(KEY_SHIFT_TAB);
  backend.type("first file");
  backend.push_key(KEY_ENTER);
  run();
  EXPECT_EQ(file_text("DESCRIPT.ION"), "BETA.TXT the old line\n");
  EXPECT_NE(screen().find("Error writing DESCRIPT.ION file"), std::string::npos) << screen();
  for (const auto& item : std::filesystem::directory_iterator(dir.path()))
    EXPECT_NE(item.path().filename().string().rfind(".kivo-", 0), 0u) << item.path();
}

// A full disk: the rename is done, its DESCRIPT.ION line cannot follow.
// The files whose lines were to be written say so (not only the cursor's
// line), and their descriptions stay pending for the next Enter, through a
// re-reading of the list too, which would otherwise leave the line under
// the old name for the next rewrite to drop.
class UnwrittenDescriptions : public NarrowDescriptionProgram {
 protected:
  FixtureDir tools;
  static constexpr uint16_t KEY_F5 = KEY_F1 + 0x400;

  void SetUp() override {
    NarrowDescriptionProgram::SetUp();
    tools.file("test.pro", "alter name allow\noption nohold\ndefine f5 = [Re-read] /r\n");
    dir.file("DESCRIPT.ION", "ALPHA.TXT the alpha file\n  continued\nBETA.TXT the beta file\n");
    backend.push_key(KEY_SHIFT_TAB);  // from the command field back to the name
    backend.type("OMEGA");
    backend.push_key(KEY_DOWN);
    dos_fail_replacement_write(1);
    backend.push_key(KEY_ENTER);
  }
  void TearDown() override {
    dos_fail_replacement_write(0);
    NarrowDescriptionProgram::TearDown();
  }
  void run_with_profile() { run({"-q", "-p" + tools.host("test.pro")}); }

  static Handle listed(const char* name) {
    for (Handle h = level_stack.current_level->first_entry; h != 0; h = entry_at(h).next)
      if (std::strncmp(entry_at(h).name, name, std::strlen(name)) == 0) return h;
    return 0;
  }
  // The entry's description as pending, or "" when none is.
  static std::string pending_description(const char* name) {
    const Handle h = listed(name);
    if (h == 0 || entry_at(h).description_changed == 0) return "";
    const std::string text(entry_at(h).description, DESCRIPTION_LENGTH);
    return text.substr(0, text.find_last_not_of(std::string(" \0", 2)) + 1);
  }
};

TEST_F(UnwrittenDescriptions, TheirFilesSaySoAndKeepThemPending) {
  std::string pending;
  at_idle = [&] { pending = pending_description("OMEGA"); };
  run_with_profile();
  ASSERT_TRUE(std::filesystem::exists(dir.host("omega.txt"))) << screen();
  EXPECT_EQ(file_text("DESCRIPT.ION"), "ALPHA.TXT the alpha file\n  continued\nBETA.TXT the beta file\n");
  EXPECT_EQ(pending, "the alpha file");
  const std::string error = "Error writing DESCRIPT.ION file";
  EXPECT_NE(rows[FIRST_ENTRY_ROW].find(error), std::string::npos) << screen();      // OMEGA's
  EXPECT_NE(rows[FIRST_ENTRY_ROW + 1].find(error), std::string::npos) << screen();  // the cursor's
}

TEST_F(UnwrittenDescriptions, AReadingOfTheListAgainKeepsThemForTheNextEnter) {
  backend.push_key(KEY_F5);
  std::string after_reading;
  backend.push_key(KEY_ENTER);  // nothing typed: the pending line is written
  at_idle = [&] { after_reading = pending_description("OMEGA"); };
  run_with_profile();
  EXPECT_EQ(file_text("DESCRIPT.ION"), "BETA.TXT the beta file\nomega.txt the alpha file\n  continued\n");
  EXPECT_EQ(after_reading, "");  // written, no longer pending
}

TEST_F(UnwrittenDescriptions, ARereadingShowsThemPending) {
  backend.push_key(KEY_F5);
  std::string pending;
  at_idle = [&] { pending = pending_description("OMEGA"); };
  run_with_profile();
  EXPECT_EQ(pending, "the alpha file");
  EXPECT_EQ(file_text("DESCRIPT.ION"), "ALPHA.TXT the alpha file\n  continued\nBETA.TXT the beta file\n");
}

// A description whose line goes on beyond the field (text past its places,
// continuation lines) shows "…" in the field's last cell, and the text
// itself while the cursor edits it.
TEST_F(DescriptionProgram, ADescriptionThatGoesOnIsMarkedInTheFieldsLastCell) {
  dir.file("gamma.txt", "x");
  const std::string forty = "0123456789012345678901234567890123456789";
  dir.file("DESCRIPT.ION",
           "ALPHA.TXT " + forty + " and more\nBETA.TXT short\n  continued\nGAMMA.TXT " + forty + "\n");
  std::vector<std::string> shown;
  at_idle = [&] {
    for (int r = 0; r < console.rows; ++r) shown.push_back(scr_row_utf8(r));
  };
  run();
  const std::string mark = "\xE2\x80\xA6";
  auto last_cell = [&](int index) {
    // The field's last cell, in UTF-8: skip the first DESCRIPTION_COLUMN + 39 characters.
    const std::string& row = shown[FIRST_ENTRY_ROW + index];
    size_t at = 0;
    for (int n = 0; n < DESCRIPTION_COLUMN + 39 && at < row.size(); ++n) {
      do ++at;
      while (at < row.size() && (static_cast<uint8_t>(row[at]) & 0xC0) == 0x80);
    }
    size_t end = at + 1;
    while (end < row.size() && (static_cast<uint8_t>(row[end]) & 0xC0) == 0x80) ++end;
    return row.substr(at, end - at);
  };
  ASSERT_GE(shown.size(), static_cast<size_t>(FIRST_ENTRY_ROW + 3));
  EXPECT_EQ(last_cell(0), mark) << shown[FIRST_ENTRY_ROW];
  EXPECT_EQ(last_cell(1), mark) << shown[FIRST_ENTRY_ROW + 1];
  EXPECT_EQ(last_cell(2), "9") << "forty places, nothing more: " << shown[FIRST_ENTRY_ROW + 2];

  shown.clear();
  backend.push_key(KEY_SHIFT_TAB);  // the cursor edits alpha's description
  run();
  EXPECT_EQ(last_cell(0), "9") << shown[FIRST_ENTRY_ROW];
  EXPECT_EQ(last_cell(1), mark) << shown[FIRST_ENTRY_ROW + 1];
}

// Host names holding a tab, and files whose real names are the aliases
// those names would take: each tab name is rehashed, and when the first
// forty files (the real names) go, the aliases of the others change.  The
// lines are keyed by each file's own name and stay with their files.
TEST_F(DescriptionProgram, LinesOfControlByteNamesStayWithTheirFilesWhenOthersGo) {
  constexpr int COUNT = 80;
  auto host = [](int n) {
    const std::string tabbed = "tab\t1" + std::to_string(n % (COUNT / 2)) + "000.txt";
    if (n >= COUNT / 2) return tabbed;
    char alias[11];
    char text[13];
    dos::alias_dos_name(tabbed, 0, alias);
    dos::fcb_to_text(alias, text);
    return std::string(text);
  };
  auto note = [](int n) { return "note " + std::string(n < 10 ? "0" : "") + std::to_string(n); };
  // The listed entries in order, each as the number of the file behind its
  // alias (-1 for the others), with its description as shown.
  struct Listed {
    int file;
    std::string alias;
    std::string description;
  };
  std::vector<Listed> seen_list;
  at_idle = [&] {
    std::vector<Listed>& out = seen_list;
    out.clear();
    for (Handle h = level_stack.current_level->first_entry; h != 0; h = entry_at(h).next) {
      const FileEntry& e = entry_at(h);
      std::string dos = std::string(e.name, strnlen(e.name, 8));
      if (e.ext[0] != '\0') dos += "." + std::string(e.ext, strnlen(e.ext, 3));
      const std::string path = dos_host_path(("C:\\" + dos).c_str());
      const size_t tab = path.rfind("\t1");
      const size_t end = path.rfind("000.txt");
      const int file = tab == std::string::npos || end == std::string::npos || end <= tab + 2
                           ? -1
                           : std::stoi(path.substr(tab + 2, end - tab - 2)) + COUNT / 2;
      std::string shown(e.description, DESCRIPTION_LENGTH);
      shown.erase(shown.find_last_not_of(std::string(" \0", 2)) + 1);
      out.push_back({file, dos, shown});
    }
  };
  auto listed = [&] { return seen_list; };
  for (int n = 0; n < COUNT; ++n) dir.file(host(n), "x");
  backend.set_size(100, 60);
  run();
  const std::vector<Listed> order = listed();

  // Each file's note typed on its line, in the list's (alias) order.
  backend.push_key(KEY_SHIFT_TAB);  // the description field
  for (const Listed& l : order) {
    if (l.file >= 0) backend.type(note(l.file));
    backend.push_key(KEY_HOME);
    backend.push_key(KEY_DOWN);
  }
  backend.push_key(KEY_ENTER);
  run();
  for (const Listed& l : listed()) {
    if (l.file >= 0) {
      ASSERT_EQ(l.description, note(l.file)) << file_text("descript.ion");
    }
  }

  for (int n = 0; n < COUNT / 2; ++n) std::filesystem::remove(dir.host(host(n)));
  run();
  int seen = 0;
  int misplaced = 0;
  int moved_aliases = 0;
  for (const Listed& l : listed()) {
    if (l.file < 0) continue;
    ++seen;
    for (const Listed& before : order)
      if (before.file == l.file && before.alias != l.alias) ++moved_aliases;
    if (l.description != note(l.file)) ++misplaced;
    EXPECT_EQ(l.description, note(l.file)) << "file " << l.file;
  }
  EXPECT_EQ(seen, COUNT / 2) << screen();
  EXPECT_GT(moved_aliases, 0) << "no alias changed: the fixture shows nothing";
  EXPECT_EQ(misplaced, 0) << "of " << seen << " files\n" << file_text("descript.ion");
}

}  // namespace
}  // namespace kivo::test
