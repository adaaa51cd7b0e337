// A profile through the whole program on the headless back end: its fields,
// keys, macros, synonyms, options and start-up command take effect, and its
// errors show on the first entry ("Error(s) In Profile", "Profile Not
// Found") while its good lines still count; a stranger's profile in the
// current directory is passed over.  Commands go to a fake shell
// (COMSPEC) that only records the text it was asked to run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/state.h"
#include "console/console.h"
#include "console/headless_backend.h"
#include "console/keys.h"
#include "support/fixture.h"

namespace kivo::test {
namespace {

namespace fs = std::filesystem;

class ProfileProgram : public ::testing::Test {
 protected:
  FixtureDir dir;    // the list: drive C:
  FixtureDir tools;  // the fake shell, its log, the user's configuration
  HeadlessBackend backend{80, 25};
  std::vector<std::string> rows;  // the screen when the script ran out

  void SetUp() override {
    // By name: ALPHA, BETA, DELTA, GAMMA; by date, newest first: BETA,
    // DELTA, ALPHA, GAMMA.
    const struct {
      const char* name;
      int year;
    } files[] = {{"alpha.txt", 1991}, {"beta.txt", 1995}, {"gamma.txt", 1989}, {"delta.txt", 1993}};
    for (const auto& f : files) {
      dir.file(f.name, "content");
      dir.set_mtime(f.name, f.year, 1, 5, 9, 5);
    }
    tools.file("shell.sh", "#!/bin/sh\nprintf '%s\\n' \"$2\" >> '" + tools.host("shell.log") + "'\n");
    chmod(tools.host("shell.sh").c_str(), 0755);
  }

  // The profile lives outside the list and is named with a host path.
  void profile(const std::string& text) { tools.file("test.pro", text); }
  std::vector<std::string> with_profile() const { return {"-q", "-p" + tools.host("test.pro")}; }

  void run(const std::vector<std::string>& args) {
    ScopedEnv drives("KIVO_DRIVES", "C=" + dir.path());
    ScopedEnv shell("COMSPEC", tools.host("shell.sh"));
    ScopedEnv config("XDG_CONFIG_HOME", tools.host("config"));
    ScopedCwd cwd(dir.path());
    backend.on_idle = [this] {
      rows.clear();
      for (int r = 0; r < console.rows; ++r) rows.push_back(row_text(r));
      session.quit_requested = true;
    };
    EXPECT_EQ(run_headless(backend, args), 0);
    ASSERT_FALSE(rows.empty());
  }

  // The texts the shell was started with, in order.
  std::vector<std::string> shell_runs() const {
    std::ifstream in(tools.host("shell.log"));
    std::vector<std::string> runs;
    for (std::string line; std::getline(in, line);) runs.push_back(line);
    return runs;
  }

  // Entry lines start on row 4 with one group; the key labels are the last
  // two rows.
  static int entry_row(int index) { return 4 + index; }
  std::string labels() const { return rows[rows.size() - 2] + rows[rows.size() - 1]; }
  std::string host(const std::string& name) const { return dir.host(name); }
};

TEST_F(ProfileProgram, ABrokenProfileShowsOnTheFirstEntryAndKeepsItsGoodLines) {
  // In the current directory, under the name searched for by default.
  dir.file("kivo.pro", "define f2 = [View] less /\nbogus words\ndefine f3 = [Edit] vi /\n");
  run({"-q"});
  EXPECT_NE(rows[entry_row(0)].find("Error(s) In Profile"), std::string::npos) << rows[entry_row(0)];
  EXPECT_EQ(rows[entry_row(1)].find("Error(s) In Profile"), std::string::npos);
  EXPECT_NE(labels().find("View"), std::string::npos) << labels();
  EXPECT_NE(labels().find("Edit"), std::string::npos) << labels();
}

TEST_F(ProfileProgram, TheErrorGoesWithTheNextKey) {
  profile("bogus\n");
  backend.push_key(KEY_RIGHT);
  run(with_profile());
  EXPECT_EQ(rows[entry_row(0)].find("Error(s) In Profile"), std::string::npos) << rows[entry_row(0)];
}

TEST_F(ProfileProgram, AMissingProfileIsReported) {
  run({"-q", "-pnothere.pro"});
  EXPECT_NE(rows[entry_row(0)].find("Profile Not Found"), std::string::npos) << rows[entry_row(0)];
}

TEST_F(ProfileProgram, TheProfileSwitchTakesAHostPath) {
  tools.file("elsewhere/my profile.pro", "define f5 = [Mine] x /\n");
  run({"-q", "-p" + tools.host("elsewhere/my profile.pro")});
  EXPECT_NE(labels().find("Mine"), std::string::npos) << labels();
  EXPECT_EQ(rows[entry_row(0)].find("Profile"), std::string::npos) << rows[entry_row(0)];
}

// A stranger's kivo.pro in the directory kivo starts in (a shared one):
// its start-up command would run for whoever starts kivo there.  It is
// passed over, and the user's own profile is read.
TEST_F(ProfileProgram, AStrangersProfileInTheCurrentDirectoryIsPassedOver) {
  dir.file("kivo.pro", "execute echo from-the-stranger\ndefine f5 = [Theirs] y /\n");
  const uid_t stranger = geteuid() == 65534 ? 65533 : 65534;
  if (chown(dir.host("kivo.pro").c_str(), stranger, static_cast<gid_t>(-1)) != 0)
    GTEST_SKIP() << "giving a file to another user needs root";
  tools.file("config/kivo/kivo.pro", "define f5 = [Mine] x /\n");
  run({"-q"});
  EXPECT_TRUE(shell_runs().empty()) << shell_runs().front();
  EXPECT_NE(labels().find("Mine"), std::string::npos) << labels();
  EXPECT_EQ(labels().find("Theirs"), std::string::npos) << labels();
  EXPECT_EQ(rows[entry_row(0)].find("Profile"), std::string::npos) << rows[entry_row(0)];
}

// A profile refused for trust is named on standard error when kivo ends,
// its path's control characters shown as '?'; on the screen it was passed
// over silently (here the sample profile is read instead).
TEST_F(ProfileProgram, ARefusedProfileIsNamedOnStandardErrorAtTheEnd) {
  dir.file("kivo.pro", "define f5 = [Theirs] y /\n");
  ASSERT_EQ(chmod(dir.host("kivo.pro").c_str(), 0666), 0);
  ::testing::internal::CaptureStderr();
  run({"-q"});
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(labels().find("Theirs"), std::string::npos) << labels();
  EXPECT_EQ(said,
            "kivo: profile " + dir.host("kivo.pro") + " refused: another user owns it, or others may write it\n");

  tools.file("odd\x1b]0;x\x07.pro", "define f5 = [Theirs] y /\n");
  ASSERT_EQ(chmod(tools.host("odd\x1b]0;x\x07.pro").c_str(), 0646), 0);
  ::testing::internal::CaptureStderr();
  run({"-q", "-p" + tools.host("odd\x1b]0;x\x07.pro")});
  said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "kivo: profile " + tools.host("odd?]0;x?.pro") +
                      " refused: another user owns it, or others may write it\n");

  ::testing::internal::CaptureStderr();
  run({"-q", "-pnothere.pro"});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "a profile that is not there is no refusal";
}

// On a terminal that does not take UTF-8 (the headless screen is one) a
// path's characters beyond ASCII are '?' too: the 85h of \xC4\x85 would be
// a C1 control to an 8-bit terminal.
TEST_F(ProfileProgram, ARefusedProfilesPathIsSevenBitOnASevenBitTerminal) {
  tools.file("caf\xC3\xA9\xC4\x85.pro", "define f5 = [Theirs] y /\n");
  ASSERT_EQ(chmod(tools.host("caf\xC3\xA9\xC4\x85.pro").c_str(), 0646), 0);
  ::testing::internal::CaptureStderr();
  run({"-q", "-p" + tools.host("caf\xC3\xA9\xC4\x85.pro")});
  EXPECT_EQ(
      ::testing::internal::GetCapturedStderr(),
      "kivo: profile " + tools.host("caf??.pro") + " refused: another user owns it, or others may write it\n");
}

TEST_F(ProfileProgram, AFunctionKeyShowsItsLabelAndRunsOnItsKey) {
  profile("define f2 = [View] less /\noption nohold\n");
  backend.push_key(KEY_DOWN);
  backend.push_key(KEY_F1 + 0x100);  // F2
  run(with_profile());
  EXPECT_NE(labels().find("View"), std::string::npos) << labels();
  ASSERT_EQ(shell_runs().size(), 1u);
  EXPECT_EQ(shell_runs()[0], "less " + host("beta.txt"));
}

TEST_F(ProfileProgram, AMacroRunsOnItsAltKey) {
  profile("macro a-t = /t\n");
  backend.push_key(KEY_DOWN);
  backend.push_key(KEY_DOWN);
  backend.push_key(KEY_ALT_T);
  backend.type("x");  // typed into the command line of the entry now under the cursor
  run(with_profile());
  EXPECT_EQ(rows[entry_row(0)].substr(18, 1), "x") << rows[entry_row(0)];
  // The macro ran on the entry the cursor was on, which keeps its done mark.
  EXPECT_EQ(rows[entry_row(2)].substr(18, 3), "*/t") << rows[entry_row(2)];
}

TEST_F(ProfileProgram, ASynonymReplacesTheFirstWord) {
  profile("synonym v less\noption nohold\n");
  backend.type("V notes.md");
  backend.push_key(KEY_ENTER);
  run(with_profile());
  ASSERT_EQ(shell_runs().size(), 1u);
  EXPECT_EQ(shell_runs()[0].rfind("less notes.md", 0), 0u) << shell_runs()[0];
}

TEST_F(ProfileProgram, NoechoPauseAsksFirstAndEscRunsNothing) {
  profile("option noecho pause\noption nohold\n");
  backend.type("touch /");
  backend.push_key(KEY_ENTER);
  backend.push_key(KEY_ESC);
  run(with_profile());
  EXPECT_TRUE(shell_runs().empty());
  EXPECT_NE(rows[entry_row(0)].find("Not Executed Due To ESC"), std::string::npos) << rows[entry_row(0)];
}

TEST_F(ProfileProgram, TheStartUpCommandSortsTheFirstList) {
  profile("execute /sd\n");
  run(with_profile());
  const char* by_date[] = {"BETA", "DELTA", "ALPHA", "GAMMA"};  // newest first
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(rows[entry_row(i)].substr(3, 5).find(by_date[i]), 0u) << rows[entry_row(i)];
}

TEST_F(ProfileProgram, AlterNameAllowLetsEnterApplyARename) {
  profile("alter name allow\n");
  backend.push_key(KEY_SHIFT_TAB);  // from the command field back to the name
  backend.type("OMEGA");
  backend.push_key(KEY_ENTER);
  run(with_profile());
  EXPECT_TRUE(fs::exists(host("omega.txt"))) << rows[entry_row(0)];
  EXPECT_FALSE(fs::exists(host("alpha.txt")));
}

TEST_F(ProfileProgram, WithoutAlterTheNameStaysAsItIs) {
  backend.push_key(KEY_SHIFT_TAB);
  backend.type("OMEGA");
  backend.push_key(KEY_ENTER);
  run({"-q", "-pnothere.pro"});
  EXPECT_TRUE(fs::exists(host("alpha.txt")));
  EXPECT_FALSE(fs::exists(host("omega.txt")));
}

}  // namespace
}  // namespace kivo::test
