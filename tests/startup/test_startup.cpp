// Start-up as a whole: the screen-size and memory checks with their messages
// and exit statuses, and the order in which the first screen comes up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "screen/messages.h"
#include "core/arena.h"
#include "startup/cmdline.h"
#include "startup/startup.h"
#include "core/state.h"
#include "support/fixture.h"

namespace kivo {
namespace {

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override { fixture_.file("readme.txt", "a file to list\n"); }
  test::FixtureDir fixture_;
  test::ScopedEnv drives_{"KIVO_DRIVES", "C=" + fixture_.path()};
  test::ScopedCwd cwd_{fixture_.path()};
};

struct SizeCase {
  int columns;
  int rows;
  bool accepted;
};

class ScreenSizeTest : public StartupTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(ScreenSizeTest, AcceptsOnly80To132By25To60) {
  const SizeCase& c = GetParam();
  HeadlessBackend backend(c.columns, c.rows);
  bool reached_loop = false;
  backend.on_idle = [&] {
    reached_loop = true;
    session.quit_requested = true;
  };
  int status = test::run_headless(backend, {"-q"});
  if (c.accepted) {
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(reached_loop);
    EXPECT_EQ(backend.farewell, "");
  } else {
    EXPECT_EQ(status, 0xE5);
    EXPECT_FALSE(reached_loop);
    const std::string message = "Screen width must be in [80 - 132] and length [25 - 60]";
    // On a narrow screen the message runs on into the next row.
    EXPECT_EQ((row_text(2) + row_text(3)).substr(0, message.size()), message);
    EXPECT_EQ(backend.farewell, message) << "the refusal stays visible after exit";
    EXPECT_EQ(backend.bells, 1) << "the refusal sounds the tone";
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreenSizeTest,
                         ::testing::Values(SizeCase{80, 25, true}, SizeCase{132, 60, true},
                                           SizeCase{200, 70, true},  // uses the top-left 132 x 60
                                           SizeCase{79, 25, false}, SizeCase{80, 24, false},
                                           SizeCase{79, 24, false}, SizeCase{40, 10, false}));

TEST_F(StartupTest, RefusesWithLessThan64KibibytesOfListMemory) {
  test::ScopedEnv memory("KIVO_MEMORY", "63");
  HeadlessBackend backend;
  int status = test::run_headless(backend, {"-q"});
  EXPECT_EQ(status, 0xE6);
  const std::string message = "Minumum of 64K free required for this program";
  EXPECT_EQ(row_text(2).substr(0, message.size()), message);
  EXPECT_EQ(backend.farewell, message);
  // The screen check had passed: "Working ..." stands on row 1 in blinking grey.
  EXPECT_EQ(row_text(1).substr(2, 11), "Working ...");
  EXPECT_EQ(cell_attr(2, 1), 0x87);
}

TEST_F(StartupTest, TheRefusalToneLastsAQuarterSecondAndDoesNotWaitForAKey) {
  // Without a profile the sound option is on: one tone of 250 ms, and the
  // program ends without a key (the script is empty; waiting would abort).
  test::ScopedEnv memory("KIVO_MEMORY", "10");
  HeadlessBackend backend;
  EXPECT_EQ(test::run_headless(backend, {"-q"}), 0xE6);
  EXPECT_EQ(backend.bells, 1);
  EXPECT_EQ(backend.slept_ms, 250);
}

TEST_F(StartupTest, StartsWith64KibibytesAndReadsTheSwitches) {
  test::ScopedEnv memory("KIVO_MEMORY", "64");
  HeadlessBackend backend;
  int status = test::run_headless(backend, {"-qpother.pro", "-hmy.hlp", "*.TXT", "extra"});
  EXPECT_EQ(status, 0);
  EXPECT_EQ(invocation.quiet_start, 1);
  EXPECT_STREQ(session.profile_file_name, "other.pro");
  EXPECT_STREQ(session.help_file_name, "my.hlp");
  EXPECT_EQ(invocation.arg_count, 5);
  EXPECT_EQ(invocation.arg_list[3], "*.TXT");
  EXPECT_EQ(arena.arena_paragraphs, 0u) << "the shutdown sequence released the arena";
}

TEST_F(StartupTest, ShutdownClearsTheScreenInRedOnBlack) {
  HeadlessBackend backend;
  EXPECT_EQ(test::run_headless(backend, {"-q"}), 0);
  for (int r = 0; r < 25; ++r) {
    ASSERT_EQ(row_text(r), std::string(80, ' ')) << r;
    ASSERT_EQ(cell_attr(40, r), 0x04) << r;
  }
}

TEST_F(StartupTest, WorkingIsOnTheDisplayBeforeTheFirstListIsRead) {
  // A back end that remembers row 1 as it was first shown.
  struct Recording : HeadlessBackend {
    std::string first_row_1;
    void present(const ConsoleState& state, const uint16_t* cells) override {
      if (presents == 0) {
        for (int c = 0; c < state.columns; ++c)
          first_row_1.push_back(static_cast<char>(cells[state.columns + c] & 0xFF));
      }
      HeadlessBackend::present(state, cells);
    }
  } backend;
  EXPECT_EQ(test::run_headless(backend, {"-q"}), 0);
  EXPECT_EQ(backend.first_row_1.substr(2, 11), "Working ...");
}

// What level 0 held when the main loop first went idle.
struct FirstList {
  std::string path;
  std::string patterns;
  std::vector<std::string> names;
  int first_message = 0;  // on the first entry's line
};

FirstList run_and_capture(HeadlessBackend& backend, const std::vector<std::string>& args) {
  FirstList seen;
  backend.on_idle = [&] {
    const Group& g = level_stack.current_level->groups[0];
    seen.path = g.path;
    seen.patterns = std::string(g.name_pattern) + g.ext_pattern;
    if (level_stack.current_level->first_entry != 0)
      seen.first_message = entry_at(level_stack.current_level->first_entry).message;
    for (Handle e = level_stack.current_level->first_entry; e != 0; e = entry_at(e).next) {
      std::string name(entry_at(e).name);
      if (entry_at(e).ext[0] != 0) name += "." + std::string(entry_at(e).ext);
      seen.names.push_back(name);
    }
    session.quit_requested = true;
  };
  EXPECT_EQ(test::run_headless(backend, args), 0);
  return seen;
}

TEST_F(StartupTest, WithoutASpecificationTheWorkingDirectoryIsListed) {
  fixture_.file("sub/b.txt");
  fixture_.file("sub/a.txt");
  test::ScopedCwd into(fixture_.host("sub"));
  HeadlessBackend backend;
  FirstList list = run_and_capture(backend, {"-q"});
  EXPECT_EQ(list.path, "\\SUB\\");
  EXPECT_EQ(list.patterns, "*.*");
  EXPECT_EQ(list.names, (std::vector<std::string>{".", "..", "A.TXT", "B.TXT"}));
}

// A directory deeper than a DOS current directory can name (eleven levels,
// 88 characters below the drive's root) is listed all the same, as its host
// path given as the argument lists it, not the drive's root.
TEST_F(StartupTest, WithoutASpecificationADeepWorkingDirectoryIsListed) {
  std::string deep;
  for (int level = 1; level <= 11; ++level)
    deep += (level > 1 ? "/level" : "level") + std::to_string(level / 10) + std::to_string(level % 10);
  ASSERT_EQ(deep.size(), 87u);
  fixture_.file(deep + "/deep.txt");
  fixture_.file("top.txt");
  HeadlessBackend given_backend;
  FirstList given = run_and_capture(given_backend, {"-q", fixture_.host(deep)});
  test::ScopedCwd into(fixture_.host(deep));
  HeadlessBackend backend;
  FirstList list = run_and_capture(backend, {"-q"});
  EXPECT_EQ(list.path.size(), 89u) << list.path;
  EXPECT_EQ(list.path.substr(0, 9), "\\LEVEL01\\");
  EXPECT_EQ(list.path, given.path);
  EXPECT_EQ(list.patterns, "*.*");
  EXPECT_EQ(list.names, (std::vector<std::string>{".", "..", "DEEP.TXT"}));
  EXPECT_EQ(list.names, given.names);
  EXPECT_EQ(list.first_message, 0);
}

// A working directory that no drive holds cannot be listed: the current
// drive's root is, and the first line says why.
TEST_F(StartupTest, AWorkingDirectoryOutsideEveryDriveIsSaidOnTheFirstLine) {
  test::FixtureDir outside;
  outside.file("elsewhere.txt");
  test::ScopedCwd into(outside.path());
  HeadlessBackend backend;
  FirstList list = run_and_capture(backend, {"-q"});
  EXPECT_EQ(list.path, "\\");
  EXPECT_EQ(list.names, (std::vector<std::string>{"README.TXT"}));
  EXPECT_EQ(list.first_message, ERR_INVALID_DRIVE);
}

TEST_F(StartupTest, AHostPathArgumentIsTheFileSpecification) {
  fixture_.file("docs/notes.md");
  fixture_.file("docs/plan.txt");
  HeadlessBackend backend;
  FirstList list = run_and_capture(backend, {"-q", fixture_.host("docs") + "/*.txt"});
  EXPECT_EQ(list.path, "\\DOCS\\");
  EXPECT_EQ(list.patterns, "*.TXT");
  EXPECT_EQ(list.names, (std::vector<std::string>{"PLAN.TXT"}));
}

// A start that cannot build its first list: the status, and what reached
// the display's farewell and standard error.
struct FailedStart {
  int status;
  bool reached_loop;
  std::string farewell;
  std::string error_output;
};

FailedStart run_failing(const std::vector<std::string>& args) {
  HeadlessBackend backend;
  FailedStart result{};
  backend.on_idle = [&] {
    result.reached_loop = true;
    session.quit_requested = true;
  };
  ::testing::internal::CaptureStderr();
  result.status = test::run_headless(backend, args);
  result.error_output = ::testing::internal::GetCapturedStderr();
  result.farewell = backend.farewell;
  return result;
}

TEST_F(StartupTest, AFirstListThatCannotBeBuiltSaysWhyOnStandardErrorWithStatus2) {
  fixture_.dir("docs");
  test::FixtureDir outside;  // no drive holds it
  struct Case {
    std::string argument;
    const char* message;
  };
  const Case cases[] = {
      {"*.xyz", "No File(s) Selected"},
      {"/no/such/dir", "No File(s) Selected"},
      {"/no/such/*.txt", "No File(s) Selected"},
      {fixture_.host("no/such/dir"), "No File(s) Selected"},
      {fixture_.host("docs/gone.txt"), "No File(s) Selected"},
      {fixture_.host("docs/*.txt"), "No File(s) Selected"},  // the directory is empty
      {outside.path(), "Invalid Drive"},
  };
  for (const Case& c : cases) {
    FailedStart got = run_failing({"-q", c.argument});
    EXPECT_EQ(got.status, EXIT_NO_FIRST_LIST) << c.argument;
    EXPECT_FALSE(got.reached_loop) << c.argument;
    EXPECT_EQ(got.error_output, std::string("kivo: ") + c.message + "\n") << c.argument;
    EXPECT_EQ(got.farewell, "") << c.argument << ": said once, on standard error";
  }
}

TEST_F(StartupTest, SwitchesInBothFormsBesideAHostPath) {
  fixture_.file("docs/plan.txt");
  struct Case {
    std::vector<std::string> args;
    int quiet;
    const char* profile;
    const char* help;
  };
  const Case cases[] = {
      {{"-q", "/q", "-pX", fixture_.host("docs")}, 2, "X", "kivo.hlp"},
      {{"/pX", "-q", fixture_.host("docs") + "/*.TXT", "/hY"}, 1, "X", "Y"},
      {{fixture_.host("docs"), "/q", "/pmy.pro"}, 1, "my.pro", "kivo.hlp"},
  };
  for (const Case& c : cases) {
    HeadlessBackend backend;
    FirstList list = run_and_capture(backend, c.args);
    EXPECT_EQ(invocation.quiet_start, c.quiet) << c.args[0];
    EXPECT_STREQ(session.profile_file_name, c.profile) << c.args[0];
    EXPECT_STREQ(session.help_file_name, c.help) << c.args[0];
    EXPECT_EQ(list.path, "\\DOCS\\") << c.args[0];
    EXPECT_EQ(list.names.back(), "PLAN.TXT") << c.args[0];
  }
}

}  // namespace
}  // namespace kivo
