// An undo that reads again the list it shows keeps what the user typed on
// that list and has not applied: a rename, a description, a typed command
// and attribute bits stay pending on the lines of their files (a file the
// undo renamed back keeps its edits under its old name), the line of the
// /u is done, and the next Enter applies them.
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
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

void tabs(HeadlessBackend& b, int n, uint16_t key = KEY_TAB) {
  for (int i = 0; i < n; ++i) b.push_key(key);
}
// The field's text replaced by text.
void retype(HeadlessBackend& b, const std::string& text) {
  b.push_key(KEY_HOME);
  b.push_key(KEY_CTRL_END);
  b.type(text);
}

class UndoKeepsEdits : public ::testing::Test {
 protected:
  FixtureDir dir;
  FixtureDir tools;
  FixtureDir state;
  std::vector<std::string> rows;
  std::vector<std::string> first_rows;

  void SetUp() override {
    // Host order: alpha, beta, delta, gamma.
    for (const char* name : {"alpha.txt", "beta.txt", "gamma.txt", "delta.txt"}) dir.file(name, name);
  }
  void profile(const std::string& extra) {
    tools.file("test.pro",
               "alter name allow\nalter ext allow\nalter attribute allow\nalter description allow\n"
               "option nohold\ndefine f12 = [Undo] /u\n" +
                   extra);
  }
  // keys, and once they have run (the screen then in first_rows), more.
  void run(const std::function<void(HeadlessBackend&)>& keys,
           std::function<void(HeadlessBackend&)> more = nullptr) {
    HeadlessBackend backend{132, 25};
    keys(backend);
    ScopedEnv drives("KIVO_DRIVES", "C=" + dir.path());
    ScopedEnv shell("COMSPEC", "/bin/sh");
    ScopedEnv config("XDG_CONFIG_HOME", tools.host("config"));
    ScopedEnv state_home("XDG_STATE_HOME", state.path());
    ScopedCwd cwd(dir.path());
    rows.clear();
    backend.on_idle = [this, &backend, &more] {
      rows.clear();
      for (int r = 0; r < console.rows; ++r) rows.push_back(row_text(r));
      if (more == nullptr) {
        session.quit_requested = true;
        return;
      }
      first_rows = rows;
      more(backend);
      more = nullptr;
    };
    EXPECT_EQ(run_headless(backend, {"-q", "-p" + tools.host("test.pro")}), 0);
    ASSERT_FALSE(rows.empty());
  }
  static std::string text(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& r : lines) out += r + "\n";
    return out;
  }
  std::string screen() const { return text(rows); }
  bool exists(const std::string& name) const { return fs::exists(dir.host(name)); }
};

// The Enter renamed beta to zeta.  Then alpha gets a new name, zeta a
// description, delta a command, and gamma's line the /u: the undo puts zeta
// back to beta and reads the list again; every edit waits, zeta's
// description on beta's line, and the next Enter applies them all.
TEST_F(UndoKeepsEdits, AnUndoLineKeepsTheEditsOfTheListItReads) {
  profile("");
  run(
      [](HeadlessBackend& b) {
        tabs(b, 2, KEY_SHIFT_TAB);  // the name field
        b.push_key(KEY_DOWN);
        retype(b, "ZETA");
        b.push_key(KEY_ENTER);
        b.push_pause();
        b.push_key(KEY_UP);
        retype(b, "OMEGA");
        b.push_key(KEY_DOWN);
        tabs(b, 6);  // its description
        retype(b, "about zeta");
        b.push_key(KEY_DOWN);
        tabs(b, 4, KEY_SHIFT_TAB);  // back to the command field
        retype(b, "echo kept > kept.out");
        b.push_key(KEY_DOWN);
        retype(b, "/u");
        b.push_key(KEY_ENTER);
        b.push_pause();
        b.type("y");
      },
      [](HeadlessBackend& b) { b.push_key(KEY_ENTER); });
  const std::string after_undo = text(first_rows);
  ASSERT_NE(after_undo.find("Undone: 1 change(s)"), std::string::npos) << after_undo;
  EXPECT_NE(after_undo.find("C1 OMEGA    TXT"), std::string::npos) << after_undo;
  EXPECT_NE(after_undo.find("C1 BETA     TXT"), std::string::npos) << after_undo;
  EXPECT_NE(after_undo.find("about zeta"), std::string::npos) << after_undo;
  EXPECT_EQ(after_undo.find("ZETA"), std::string::npos) << after_undo;
  EXPECT_NE(after_undo.find("Waits for the next Enter: this one was an undo"), std::string::npos) << after_undo;
  EXPECT_EQ(after_undo.find("/u"), std::string::npos) << after_undo;  // that line has run

  EXPECT_TRUE(exists("omega.txt")) << screen();
  EXPECT_FALSE(exists("alpha.txt"));
  EXPECT_TRUE(exists("beta.txt"));
  EXPECT_FALSE(exists("zeta.txt"));
  EXPECT_TRUE(exists("kept.out")) << screen();
  EXPECT_EQ(read_bytes(dir.host("descript.ion")).rfind("beta.txt about zeta", 0), 0u)
      << read_bytes(dir.host("descript.ion"));
}

// In the long-name view, from a key: the rename typed on the line of the
// file the undo renames back follows it, the command typed on the cursor's
// line (where the key ran the undo) stays, and a typed attribute keeps the
// bit the user changed while the undo takes back the bit the Enter set.
TEST_F(UndoKeepsEdits, AnUndoFromAKeyKeepsNamesCommandsAndChangedBits) {
  profile("option longnames\n");
  run(
      [](HeadlessBackend& b) {
        tabs(b, 1);   // the attribute field
        b.type("r");  // alpha read-only
        b.push_key(KEY_DOWN);
        tabs(b, 2, KEY_SHIFT_TAB);  // the name field
        retype(b, "zeta.txt");
        b.push_key(KEY_ENTER);
        b.push_pause();
        retype(b, "final.txt");  // zeta's line: the undo puts it back to beta
        b.push_key(KEY_UP);
        tabs(b, 2);   // alpha's attributes
        b.type("h");  // H added to the R and A shown
        b.push_key(KEY_DOWN);
        b.push_key(KEY_DOWN);
        tabs(b, 1, KEY_SHIFT_TAB);  // delta's command field
        retype(b, "echo kept > kept.out");
        b.push_key(KEY_F12);
        b.type("y");
      },
      [](HeadlessBackend& b) { b.push_key(KEY_ENTER); });
  const std::string after_undo = text(first_rows);
  ASSERT_NE(after_undo.find("Undone: 2 change(s)"), std::string::npos) << after_undo;
  EXPECT_NE(after_undo.find("C1 final.txt"), std::string::npos) << after_undo;
  EXPECT_NE(after_undo.find("echo kept > kept.out"), std::string::npos) << after_undo;

  EXPECT_TRUE(exists("final.txt")) << screen();
  EXPECT_FALSE(exists("beta.txt"));
  EXPECT_FALSE(exists("zeta.txt"));
  EXPECT_TRUE(exists("kept.out"));
  // H is set; R stays as the undo left it.
  EXPECT_EQ(fs::status(dir.host("alpha.txt")).permissions() & fs::perms::owner_write, fs::perms::owner_write)
      << screen();
  char value[16] = {};
  ASSERT_GT(getxattr(dir.host("alpha.txt").c_str(), "user.DOSATTRIB", value, sizeof value - 1), 0) << screen();
  EXPECT_EQ(std::strtoul(value, nullptr, 16) & 0x03, 0x02u) << value;
}

// A file whose line holds an edit and that another program removed before
// the undo is not in the list read again: the status line says its edits
// went with it.
TEST_F(UndoKeepsEdits, EditsOfAFileGoneFromTheListAreTold) {
  profile("");
  run(
      [](HeadlessBackend& b) {
        tabs(b, 2, KEY_SHIFT_TAB);
        retype(b, "ZETA");  // alpha to zeta
        b.push_key(KEY_ENTER);
        b.push_pause();
        b.push_key(KEY_DOWN);
        b.push_key(KEY_DOWN);
        tabs(b, 6);  // delta's description
        retype(b, "about delta");
        tabs(b, 4, KEY_SHIFT_TAB);  // back to the command field
      },
      [this](HeadlessBackend& b) {
        fs::remove(dir.host("delta.txt"));
        b.push_key(KEY_DOWN);
        b.type("/u");
        b.push_key(KEY_ENTER);
        b.push_pause();
        b.type("y");
      });
  EXPECT_TRUE(exists("alpha.txt")) << screen();
  EXPECT_NE(screen().find("Undone: 1 of 1 changes; 1 file(s) with edits left the list"), std::string::npos)
      << screen();
}

// A DOS name an undo gives back to the file that had it: a dot file
// .readme holds README, so the file README beside it goes by an alias.  An
// Enter renamed .readme away; in the next start README is README, and its
// description is typed beside a /u that brings .readme back.  The
// description stays with the file README, under its alias again.
TEST_F(UndoKeepsEdits, AnEditFollowsItsFileWhenTheUndoGivesItsDosNameBack) {
  for (const char* name : {"alpha.txt", "beta.txt", "gamma.txt", "delta.txt"}) fs::remove(dir.host(name));
  dir.file(".readme", "dot");
  dir.file("README", "upper");
  profile("");
  run([](HeadlessBackend& b) {
    tabs(b, 2, KEY_SHIFT_TAB);  // .readme's name field
    retype(b, "X");
    b.push_key(KEY_ENTER);
  });
  ASSERT_TRUE(exists(".x")) << screen();
  run(
      [](HeadlessBackend& b) {
        retype(b, "/u");  // X's line (.x comes first in host order)
        b.push_key(KEY_DOWN);
        tabs(b, 4);  // README's description
        retype(b, "about the upper one");
        b.push_key(KEY_ENTER);
        b.push_pause();
        b.type("y");
      },
      [](HeadlessBackend& b) { b.push_key(KEY_ENTER); });
  const std::string after_undo = text(first_rows);
  ASSERT_TRUE(exists(".readme")) << after_undo;
  EXPECT_EQ(after_undo.find("left the list"), std::string::npos) << after_undo;
  for (const std::string& row : first_rows) {
    if (row.rfind("C1 README ", 0) == 0) {
      EXPECT_EQ(row.find("about"), std::string::npos) << after_undo;
    }
  }
  const std::string descriptions = read_bytes(dir.host("descript.ion"));
  EXPECT_EQ(descriptions.rfind("README about the upper one", 0), 0u) << descriptions << after_undo;
  EXPECT_EQ(descriptions.find(".readme"), std::string::npos) << descriptions;
}

}  // namespace
}  // namespace kivo::test
