// load_profile on real files: the profile found and applied to the program
// state, -1 with every default kept when there is none, -3 with the good
// lines kept when some are faulty; files that are no profile (a directory,
// a FIFO, binary bytes, ten megabytes) neither hang nor break it.  And the
// sample profile: every line loads, it defines the keys it promises, and
// it leaves the built-in defaults where it says it does.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "core/message_codes.h"
#include "core/state.h"
#include "dos/dos.h"
#include "profile/profile_loader.h"
#include "profile/profile_statements.h"
#include "support/fixture.h"

namespace kivo {
namespace {

using test::FixtureDir;
using test::ScopedCwd;
using test::ScopedEnv;

Profile state_tables() {
  Profile t;
  std::memcpy(&t, &profile, sizeof t);  // padding included, so that memcmp compares fairly
  return t;
}

class LoadProfileTest : public ::testing::Test {
 protected:
  LoadProfileTest() : home_("HOME", tree_.host("home")), xdg_("XDG_CONFIG_HOME", tree_.host("config")) {
    tree_.dir("work");
    unsetenv("KIVO");
    drives_.emplace("KIVO_DRIVES", "C=" + tree_.path());
    path_.emplace("PATH", tree_.host("bin"));
    cwd_.emplace(tree_.host("work"));
    dos_init();
    reset_program_state();
    defaults_ = state_tables();
  }
  ~LoadProfileTest() override {
    cwd_.reset();
    path_.reset();
    drives_.reset();
    dos_init();
    reset_program_state();
  }

  // Loads the profile of that name (searched from "work").
  void load(const char* name) {
    std::strcpy(session.profile_file_name, name);
    load_profile();
  }

  FixtureDir tree_;
  ScopedEnv home_;
  ScopedEnv xdg_;
  std::optional<ScopedEnv> drives_;
  std::optional<ScopedEnv> path_;
  std::optional<ScopedCwd> cwd_;
  Profile defaults_;
};

TEST_F(LoadProfileTest, AProfileFillsTheProgramsTables) {
  tree_.file("work/my.pro",
             "alter name allow\ndefine f2 = [View] less /\nmacro a-t = /t\nsynonym v less\n"
             "execute /sd\noption noecho pause\n");
  load("my.pro");
  EXPECT_EQ(session.profile_error, 0);
  EXPECT_EQ(profile.alter_mode[ALTER_NAME], ALTER_ALLOW);
  EXPECT_STREQ(profile.function_key_table[1].label, "View");
  EXPECT_STREQ(profile.function_key_table[1].command, "less /");
  EXPECT_STREQ(profile.macro_table[4].command, "/t");
  ASSERT_EQ(profile.synonym_count, 1);
  EXPECT_STREQ(profile.synonym_table[0].replacement, "less");
  EXPECT_STREQ(profile.startup_command, "/sd");
  EXPECT_EQ(profile.startup_command_given, 1);
  EXPECT_EQ(profile.options.echo, 0);
  EXPECT_EQ(profile.options.pause, 1);
}

TEST_F(LoadProfileTest, AFaultyProfileKeepsItsGoodLines) {
  tree_.file("work/my.pro", "option chdir\ncolour 1F\nattr 4E zz\nsynonym v less");
  load("my.pro");
  EXPECT_EQ(session.profile_error, ERR_PROFILE_ERRORS);
  EXPECT_EQ(profile.options.chdir, 1);
  EXPECT_EQ(profile.colour_table[0], 0x4E);
  EXPECT_EQ(profile.synonym_count, 1);  // the last line, without its line feed
}

TEST_F(LoadProfileTest, NoProfileKeepsEveryDefault) {
  load("nothere.pro");
  EXPECT_EQ(session.profile_error, ERR_PROFILE_NOT_FOUND);
  Profile now = state_tables();
  EXPECT_EQ(std::memcmp(&now, &defaults_, sizeof now), 0);
}

TEST_F(LoadProfileTest, ADirectoryOrAFifoIsNoProfile) {
  tree_.dir("work/dir.pro");
  ASSERT_EQ(mkfifo(tree_.host("work/fifo.pro").c_str(), 0644), 0);
  for (const char* name : {"dir.pro", "fifo.pro"}) {
    session.profile_error = 0;
    load(name);  // a FIFO without a writer must not hold the start-up
    EXPECT_EQ(session.profile_error, ERR_PROFILE_NOT_FOUND) << name;
  }
}

TEST_F(LoadProfileTest, AReadOnlyProfileIsRead) {
  tree_.file("work/my.pro", "option chdir\n");
  ASSERT_EQ(chmod(tree_.host("work/my.pro").c_str(), 0444), 0);
  load("my.pro");
  EXPECT_EQ(session.profile_error, 0);
  EXPECT_EQ(profile.options.chdir, 1);
}

TEST_F(LoadProfileTest, BinaryBytesAreAFaultyProfile) {
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes += static_cast<char>((i * 7919) & 0xFF);
  tree_.file("work/bin.pro", bytes);
  load("bin.pro");
  EXPECT_EQ(session.profile_error, ERR_PROFILE_ERRORS);
  EXPECT_LE(profile.synonym_count, SYNONYM_COUNT);
}

TEST_F(LoadProfileTest, TenMegabytesLoadInReasonableTime) {
  std::string line = "option noecho\n* some commentary to make the file long enough to matter\n";
  std::string bytes;
  while (bytes.size() < 10u * 1024 * 1024) bytes += line;
  bytes += "option pause";
  tree_.file("work/big.pro", bytes);
  auto start = std::chrono::steady_clock::now();
  load("big.pro");
  auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(session.profile_error, 0);
  EXPECT_EQ(profile.options.echo, 0);
  EXPECT_EQ(profile.options.pause, 1);
  EXPECT_LT(seconds, 10.0);  // far less in practice; a generous bound under sanitizers
}

// ---- the sample profile ----------------------------------------------------
std::string sample_profile() {
  std::ifstream in(std::string(KIVO_TEST_SOURCE_DATA_DIR) + "/kivo.pro", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(SampleProfile, EveryLineLoadsWithoutError) {
  std::string sample = sample_profile();
  ASSERT_FALSE(sample.empty());
  reset_program_state();
  Profile t = state_tables();
  std::istringstream lines(sample);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    EXPECT_EQ(apply_profile_line(line, t), 0) << "line " << count << ": " << line;
    EXPECT_LE(line.size(), 139u) << "line " << count;
  }
  EXPECT_GT(count, 20);
}

TEST(SampleProfile, ShowsEveryStatement) {
  std::string sample(1, '\n');  // appended: "\n" + ... trips a false -Wrestrict in GCC 12 -O3
  sample += sample_profile();
  // execute stays a comment: the program starts with no start-up command.
  for (const char* statement : {"\nalter ", "\nattr ", "\nchar ", "\ndefine ", "\n* execute ", "\nfiattr ",
                                "\nfileid ", "\nmacro ", "\noption ", "\nsynonym "})
    EXPECT_NE(sample.find(statement), std::string::npos) << statement;
}

TEST_F(LoadProfileTest, TheSampleIsFoundInTheDataDirectoryAndKeepsTheDefaults) {
  // No kivo.pro in work, bin, home or config: the one in the data folder.
  load("kivo.pro");
  EXPECT_EQ(session.profile_error, 0);
  Profile t = state_tables();
  EXPECT_STREQ(t.function_key_table[0].label, "Help");
  EXPECT_STREQ(t.function_key_table[1].label, "View");
  EXPECT_STREQ(t.function_key_table[1].command, "less /");
  EXPECT_STREQ(t.function_key_table[2].command, "${EDITOR:-vi} /");
  EXPECT_STREQ(t.function_key_table[3].command, "cp / /dpn.bak");
  EXPECT_STREQ(t.macro_table[4].command, "/t");  // Alt-T
  EXPECT_EQ(t.startup_command_given, 0);
  // A newcomer sees long names, may rename in place, and the lists follow
  // the disk; F11 puts the list in an editor.
  EXPECT_TRUE(t.options.longnames);
  EXPECT_TRUE(t.options.follow);
  EXPECT_EQ(t.alter_mode[ALTER_NAME], ALTER_ALLOW);
  EXPECT_STREQ(t.function_key_table[10].command, "/v");
  EXPECT_STREQ(t.function_key_table[10].label, "Editor");
  // Everything else as built in.
  Profile expected = defaults_;
  expected.options.longnames = true;
  expected.options.follow = true;
  expected.alter_mode[ALTER_NAME] = ALTER_ALLOW;
  EXPECT_EQ(std::memcmp(t.alter_mode, expected.alter_mode, sizeof t.alter_mode), 0);
  EXPECT_EQ(std::memcmp(t.colour_table, defaults_.colour_table, sizeof t.colour_table), 0);
  EXPECT_EQ(std::memcmp(&t.options, &expected.options, sizeof t.options), 0);
  EXPECT_EQ(std::memcmp(t.special_characters, defaults_.special_characters, 3), 0);
  EXPECT_STREQ(t.whole_name_template, defaults_.whole_name_template);
  EXPECT_EQ(t.search_attribute, defaults_.search_attribute);
}

}  // namespace
}  // namespace kivo
