// The level in an editor (v) through the whole program, with a script as
// the editor: changed lines become pending renames and descriptions that
// touch nothing until Enter, Enter applies them and /u takes them back; a
// file whose lines were deleted, added, moved or copied, two lines giving
// one name, a name or description the view cannot take, a field the
// profile keeps, and an editor that fails are refused whole, and an Enter
// afterwards finds nothing pending.  Files whose names hold control
// characters are left out of the editor's file and counted.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/headless_backend.h"
#include "console/keys.h"
#include "core/state.h"
#include "support/fixture.h"

namespace kivo::test {
namespace {

namespace fs = std::filesystem;

std::set<std::string> names_in(const std::string& root) {
  std::set<std::string> out;
  for (const fs::directory_entry& e : fs::directory_iterator(root)) out.insert(e.path().filename().string());
  return out;
}

const char* const LONG_PROFILE = "option longnames nohold\nalter name allow\nalter description allow\n";
const char* const DOS_PROFILE = "option nolongnames nohold\nalter name allow\nalter ext allow\n";

class LevelEditor : public ::testing::Test {
 protected:
  FixtureDir dir;
  FixtureDir tools;
  FixtureDir state;
  std::vector<std::string> rows;
  std::vector<std::string> statuses;  // the status line at each settling
  std::string editor_saw;             // the file as the editor got it

  void SetUp() override {
    dir.file("IMG_0001.jpg", "1");
    dir.file("IMG_0002.jpg", "2");
    dir.file("notes.txt", "3");
    dir.file("DESCRIPT.ION", "notes.txt my notes\n");
  }

  // The editor: a shell script that keeps a copy of what it was given and
  // then runs body on the file ($1).
  void editor(const std::string& body) {
    tools.file("edit.sh", "#!/bin/sh\ncp \"$1\" '" + tools.host("seen") + "'\n" + body + "\n");
    chmod(tools.host("edit.sh").c_str(), 0755);
  }

  // One start of kivo: keys typed, then after the screen settles each of
  // later in turn; the status line is kept at each settling.
  void run(const std::function<void(HeadlessBackend&)>& keys, const std::string& profile = LONG_PROFILE,
           const std::vector<std::function<void(HeadlessBackend&)>>& later = {}) {
    tools.file("test.pro", profile + "define f11 = [Editor] /v\ndefine f12 = [Undo] /u\n");
    HeadlessBackend backend{132, 25};
    keys(backend);
    ScopedEnv drives("KIVO_DRIVES", "C=" + dir.path());
    ScopedEnv visual("VISUAL", tools.host("edit.sh"));
    ScopedEnv config("XDG_CONFIG_HOME", tools.host("config"));
    ScopedEnv state_home("XDG_STATE_HOME", state.path());
    ScopedEnv tmp("TMPDIR", tools.path());
    ScopedCwd cwd(dir.path());
    rows.clear();
    statuses.clear();
    size_t next = 0;
    backend.on_idle = [this, &backend, &later, &next] {
      rows.clear();
      for (int r = 0; r < console.rows; ++r) rows.push_back(row_text(r));
      statuses.push_back(rows[0]);
      if (next < later.size()) {
        later[next++](backend);
      } else {
        session.quit_requested = true;
      }
    };
    EXPECT_EQ(run_headless(backend, {"-q", "-p" + tools.host("test.pro")}), 0);
    ASSERT_FALSE(rows.empty());
    editor_saw = read_bytes(tools.host("seen"));
  }

  std::string status() const { return rows.empty() ? "" : rows[0]; }
  std::string list_text() const {
    std::string text;
    for (size_t r = 4; r < rows.size(); ++r) text += rows[r] + "\n";
    return text;
  }
  // No kivo-*.txt left behind in the temporary directory.
  void no_temporary_file_left() {
    for (const std::string& name : names_in(tools.path()))
      EXPECT_NE(name.rfind("kivo-", 0), 0u) << name << " left behind";
  }
};

const std::set<std::string> ORIGINAL = {"IMG_0001.jpg", "IMG_0002.jpg", "notes.txt", "DESCRIPT.ION"};

TEST_F(LevelEditor, ChangedLinesArePendingUntilEnterAndUndoTakesThemBack) {
  editor("sed -i -e 's/IMG_/2026-12 /' -e 's/my notes/new words/' \"$1\"");
  run([](HeadlessBackend& b) { b.push_key(KEY_F11); });
  EXPECT_EQ(editor_saw, "IMG_0001.jpg\nIMG_0002.jpg\nnotes.txt\tmy notes\n");
  EXPECT_NE(status().find("Editor: 2 name(s), 1 description(s) pending"), std::string::npos) << status();
  // Shown as pending, on their own lines; the disk as it was.
  EXPECT_NE(list_text().find("2026-12 0001.jpg"), std::string::npos) << list_text();
  EXPECT_NE(list_text().find("new words"), std::string::npos) << list_text();
  EXPECT_EQ(names_in(dir.path()), ORIGINAL);
  EXPECT_EQ(read_bytes(dir.host("DESCRIPT.ION")), "notes.txt my notes\n");
  no_temporary_file_left();

  // Typed on a line, v and its Enter leave the edits for the next Enter.
  run([](HeadlessBackend& b) {
    b.type("/v");
    b.push_key(KEY_ENTER);
  });
  EXPECT_EQ(names_in(dir.path()), ORIGINAL);
  EXPECT_NE(status().find("pending"), std::string::npos) << status();

  run([](HeadlessBackend& b) {
    b.push_key(KEY_F11);
    b.push_key(KEY_ENTER);
  });
  const std::set<std::string> renamed = {"2026-12 0001.jpg", "2026-12 0002.jpg", "notes.txt", "DESCRIPT.ION"};
  EXPECT_EQ(names_in(dir.path()), renamed);
  EXPECT_EQ(read_bytes(dir.host("DESCRIPT.ION")), "notes.txt new words\n");

  // The next v shows the names as they are now.
  editor("true");
  run([](HeadlessBackend& b) { b.push_key(KEY_F11); });
  EXPECT_EQ(editor_saw, "2026-12 0001.jpg\n2026-12 0002.jpg\nnotes.txt\tnew words\n");

  run([](HeadlessBackend& b) {
    b.push_key(KEY_F12);
    b.type("y");
  });
  EXPECT_EQ(names_in(dir.path()), ORIGINAL);
  EXPECT_EQ(read_bytes(dir.host("DESCRIPT.ION")), "notes.txt my notes\n");
}

// A description of several lines in the extended form reaches the editor
// as its text, each line break a blank; an edit of one line keeps the
// other line break, and the program data after the text.
TEST_F(LevelEditor, AnEditedDescriptionOfSeveralLinesKeepsItsLineBreaks) {
  dir.file("DESCRIPT.ION", "notes.txt line one\\nline two\x04\xC2PROGDATA\n");
  editor("sed -i -e 's/line one/LINE ONE/' \"$1\"");
  run([](HeadlessBackend& b) {
    b.push_key(KEY_F11);
    b.push_key(KEY_ENTER);
  });
  EXPECT_EQ(editor_saw, "IMG_0001.jpg\nIMG_0002.jpg\nnotes.txt\tline one line two\n");
  EXPECT_EQ(read_bytes(dir.host("DESCRIPT.ION")), "notes.txt LINE ONE\\nline two\x04\xC2PROGDATA\n");
}

TEST_F(LevelEditor, TheEightThreeViewOffersDosNamesAndTakesThemInEitherCase) {
  editor("sed -i -e 's/^NOTES.TXT/readme.doc/' -e 's/^IMG_0001.JPG$/IMG_0001.JPG\\tfirst photo/' \"$1\"");
  run(
      [](HeadlessBackend& b) {
        b.push_key(KEY_F11);
        b.push_key(KEY_ENTER);
      },
      DOS_PROFILE);
  EXPECT_EQ(editor_saw, "IMG_0001.JPG\nIMG_0002.JPG\nNOTES.TXT\tmy notes\n");
  EXPECT_EQ(names_in(dir.path()),
            (std::set<std::string>{"IMG_0001.jpg", "IMG_0002.jpg", "readme.doc", "DESCRIPT.ION"}));
  const std::string descriptions = read_bytes(dir.host("DESCRIPT.ION"));
  EXPECT_NE(descriptions.find("readme.doc my notes"), std::string::npos) << descriptions;
  EXPECT_NE(descriptions.find("IMG_0001.jpg first photo"), std::string::npos) << descriptions;
}

struct Refusal {
  const char* name;
  const char* script;  // run on "$1"
  const char* status;
  const char* profile;
};

// Each description here is 41 characters, one too many.
const Refusal REFUSALS[] = {
    {"a line deleted", "sed -i 2d \"$1\"", "Editor: lines deleted; nothing changed", LONG_PROFILE},
    {"a line copied", "sed -i 1p \"$1\"", "Editor: lines added; nothing changed", LONG_PROFILE},
    {"a line added", "echo new.txt >> \"$1\"", "Editor: lines added; nothing changed", LONG_PROFILE},
    {"two lines swapped", "sed -i -e '1{h;d}' -e '2G' \"$1\"", "Editor: line 1 moved, copied or taken",
     LONG_PROFILE},
    {"a line copied over another", "sed -i '2s/.*/IMG_0001.jpg/' \"$1\"", "Editor: line 2 moved, copied or taken",
     LONG_PROFILE},
    {"two lines to one name", "sed -i 's/IMG_000[12]/same/' \"$1\"", "Editor: lines 1 and 2 give one name",
     LONG_PROFILE},
    {"a name holding a slash", "sed -i '1s/.*/a\\/b/' \"$1\"", "Editor: line 1, invalid name", LONG_PROFILE},
    {"an 8.3 name too long", "sed -i '1s/.*/TOOLONGNAME.JPG/' \"$1\"", "Editor: line 1, invalid name",
     DOS_PROFILE},
    {"a blank 8.3 name", "sed -i '3s/^NOTES.TXT/ /' \"$1\"", "Editor: line 3, invalid name", DOS_PROFILE},
    {"a control character", "sed -i '1s/$/\\x01/' \"$1\"", "Editor: line 1, control character", LONG_PROFILE},
    {"a description too long", "sed -i '3s/my notes/xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx/' \"$1\"",
     "Editor: line 3, invalid description", LONG_PROFILE},
    {"a name the profile keeps", "sed -i 's/IMG_/X/' \"$1\"", "Editor: line 1, field cannot be altered",
     "option longnames nohold\nalter name nochange\n"},
    {"an editor that fails", "sed -i 's/IMG_/X/' \"$1\"; exit 1", "Editor ended with status 1; nothing changed",
     LONG_PROFILE},
};

TEST_F(LevelEditor, RefusalsLeaveNothingPending) {
  for (const Refusal& r : REFUSALS) {
    SCOPED_TRACE(r.name);
    editor(r.script);
    run([](HeadlessBackend& b) { b.push_key(KEY_F11); }, r.profile,
        {[](HeadlessBackend& b) { b.push_key(KEY_ENTER); }});
    ASSERT_EQ(statuses.size(), 2u);
    EXPECT_NE(statuses[0].find(r.status), std::string::npos) << statuses[0];
    EXPECT_EQ(names_in(dir.path()), ORIGINAL);
    EXPECT_EQ(read_bytes(dir.host("DESCRIPT.ION")), "notes.txt my notes\n");
    no_temporary_file_left();
  }
}

TEST_F(LevelEditor, NamesWithControlCharactersAreLeftOutAndCounted) {
  dir.file("tab\there.txt", "4");
  editor("sed -i 's/IMG_/P_/' \"$1\"");
  run([](HeadlessBackend& b) { b.push_key(KEY_F11); }, LONG_PROFILE,
      {[](HeadlessBackend& b) { b.push_key(KEY_ENTER); }});
  EXPECT_EQ(editor_saw, "IMG_0001.jpg\nIMG_0002.jpg\nnotes.txt\tmy notes\n");
  EXPECT_NE(statuses[0].find("Editor: 2 name(s), 0 descr. pending; 1 file(s) left out"), std::string::npos)
      << statuses[0];
  EXPECT_EQ(names_in(dir.path()),
            (std::set<std::string>{"P_0001.jpg", "P_0002.jpg", "notes.txt", "DESCRIPT.ION", "tab\there.txt"}));
}

}  // namespace
}  // namespace kivo::test
