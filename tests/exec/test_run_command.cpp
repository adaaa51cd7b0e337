// The runner with a fake shell as COMSPEC that records, for every start, its
// arguments, working directory, one environment variable, its ignored and
// blocked signals and its process group, and then runs the command through
// /bin/sh: sub-commands run in order and a nonzero result stops the rest;
// blank sub-commands are skipped; "dos" starts the shell interactively;
// chdir enters the file's directory and comes back, and runs nothing when
// that directory is gone; pause with Esc runs
// nothing; exit codes and a killing signal reach the entry's line; a missing
// shell, a non-executable one and one that is no program give their codes.
// Expansion is handed in verbatim, so that these cases do not depend on the
// substitution codes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/message_codes.h"
#include "core/state.h"
#include "dos/dos.h"
#include "exec/run_command.h"
#include "exec/runner.h"
#include "core/entries.h"
#include "console/console.h"
#include "console/headless_backend.h"
#include "console/keys.h"
#include "support/fixture.h"

namespace kivo::test {
namespace {

// What the fake shell wrote for one start.
struct ShellStart {
  std::vector<std::string> args;
  std::string cwd;
  std::string mark;
  std::string ignored;
  std::string blocked;
  std::string pid;
  std::string group;
};

int verbatim(Handle, const char* sub_command, char* out, int size) {
  std::strncpy(out, sub_command, static_cast<size_t>(size) - 1);
  out[size - 1] = '\0';
  return static_cast<int>(std::strlen(out));
}

// The signal masks are read first and without starting any process, since
// the shell blocks signals of its own while it waits for one.
constexpr const char* FAKE_SHELL = R"SH(#!/bin/sh
while read -r key value; do
  case "$key" in
    SigIgn:) ignored=$value ;;
    SigBlk:) blocked=$value ;;
  esac
done < /proc/$$/status
{
  printf 'start\n'
  printf 'ignored %s\nblocked %s\n' "$ignored" "$blocked"
  for a in "$@"; do printf 'arg %s\n' "$a"; done
  printf 'cwd %s\n' "$(pwd -P)"
  printf 'mark %s\n' "$KIVO_TEST_MARK"
  read pid comm state ppid group rest < /proc/$$/stat
  printf 'pid %s\ngroup %s\n' "$pid" "$group"
} >> "$KIVO_TEST_LOG"
if [ -n "$KIVO_TEST_EXIT" ]; then exit "$KIVO_TEST_EXIT"; fi
if [ "$1" = "-c" ]; then exec /bin/sh -c "$2"; fi
exit 0
)SH";

class Runner : public ::testing::Test {
 protected:
  FixtureDir drive_c;
  FixtureDir drive_d;
  FixtureDir tools;
  HeadlessBackend backend{80, 25};
  Handle entry = 0;
  std::string log;
  std::unique_ptr<ScopedEnv> drives, comspec, log_env, mark;
  std::unique_ptr<ScopedCwd> cwd;

  void SetUp() override {
    drive_c.dir("sub");
    drive_c.file("sub/report.txt", "x");
    drive_d.dir("x");
    tools.file("fakesh", FAKE_SHELL);
    chmod(tools.host("fakesh").c_str(), 0755);
    tools.file("plain", "#!/bin/sh\n");
    chmod(tools.host("plain").c_str(), 0644);
    log = tools.host("log");
    drives = std::make_unique<ScopedEnv>("KIVO_DRIVES", "C=" + drive_c.path() + ";D=" + drive_d.path());
    comspec = std::make_unique<ScopedEnv>("COMSPEC", tools.host("fakesh"));
    log_env = std::make_unique<ScopedEnv>("KIVO_TEST_LOG", log);
    mark = std::make_unique<ScopedEnv>("KIVO_TEST_MARK", "passed through");
    cwd = std::make_unique<ScopedCwd>(drive_c.path());
    dos_init();
    fresh_state(backend);
    profile.options.echo = true;
    make_entry("C:", "\\SUB\\");
  }

  void make_entry(const char* drive, const char* path) {
    Level& level = *level_stack.current_level;
    level.group_count = 1;
    std::strcpy(level.groups[0].drive, drive);
    std::strcpy(level.groups[0].path, path);
    if (entry == 0) entry = allocate_entry(level);
    FileEntry& e = entry_at(entry);
    std::strcpy(e.drive, drive);
    e.group = 0;
    std::memcpy(e.name, "REPORT", 7);
    std::memcpy(e.ext, "TXT", 4);
  }

  int run(const char* text) { return run_dos_command_with(text, entry, verbatim); }

  std::vector<ShellStart> starts() const {
    std::vector<ShellStart> list;
    std::ifstream in(log);
    std::string line;
    while (std::getline(in, line)) {
      if (line == "start") {
        list.emplace_back();
        continue;
      }
      if (list.empty()) continue;
      ShellStart& s = list.back();
      size_t space = line.find(' ');
      std::string key = line.substr(0, space);
      std::string value = space == std::string::npos ? "" : line.substr(space + 1);
      if (key == "arg")
        s.args.push_back(value);
      else if (key == "cwd")
        s.cwd = value;
      else if (key == "mark")
        s.mark = value;
      else if (key == "ignored")
        s.ignored = value;
      else if (key == "blocked")
        s.blocked = value;
      else if (key == "pid")
        s.pid = value;
      else if (key == "group")
        s.group = value;
    }
    return list;
  }

  static std::string real(const std::string& path) {
    char buffer[4096];
    return realpath(path.c_str(), buffer) != nullptr ? buffer : path;
  }
};

TEST_F(Runner, SubCommandsRunInOrderOnOneScreen) {
  EXPECT_EQ(run("exit 0#true"), 1);
  auto s = starts();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].args, (std::vector<std::string>{"-c", "exit 0"}));
  EXPECT_EQ(s[1].args, (std::vector<std::string>{"-c", "true"}));
  EXPECT_EQ(entry_at(entry).message, 0);
  EXPECT_STREQ(session.last_command, "true");
  // One batch: the first clears the screen, the second echo is below it.
  EXPECT_EQ(backend.batches_begun, 1);
  EXPECT_EQ(backend.children, 2);
  EXPECT_EQ(row_text(0).substr(0, 7), "exit 0 ");
  EXPECT_EQ(row_text(1).substr(0, 5), "true ");
  EXPECT_EQ(display.repaint_all, 2);
}

// The echo shows host names as their characters, not as the code page 437
// glyphs of their bytes.  A row that a wide character would overrun ends
// before it, and the next sub-command's echo starts below.
TEST_F(Runner, TheEchoShowsUtf8NamesAsTheirCharacters) {
  const std::string name = "true 'r\xC3\xA9sum\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC.txt'";
  EXPECT_EQ(run(name.c_str()), 1);
  EXPECT_EQ(scr_row_utf8(0).substr(0, name.size()), name);

  std::string wide;
  for (int i = 0; i < 40; ++i) wide += "\xE6\x97\xA5";  // 80 cells
  EXPECT_EQ(run(("true " + wide + "#true").c_str()), 1);
  int row = 1;  // below the first echo
  while (row < console.rows && scr_row_utf8(row).rfind("true \xE6", 0) != 0) ++row;
  ASSERT_LT(row, console.rows - 3);
  // 5 + 37 x 2 = 79 cells; the 38th would take the last cell and one more.
  EXPECT_EQ(scr_row_utf8(row), "true " + wide.substr(0, 37 * 3) + " ");
  EXPECT_EQ(scr_row_utf8(row + 1).substr(0, 9), wide.substr(37 * 3));
  EXPECT_EQ(scr_row_utf8(row + 2).substr(0, 5), "true ");
}

// DOS command texts, with the shell deciding each result itself: two
// sub-commands that succeed both run; a failing copy keeps the del from
// running.
TEST_F(Runner, SeparatedCommandTexts) {
  struct Case {
    const char* text;
    const char* exit;
    std::vector<std::string> ran;
    int result;
  };
  const Case cases[] = {
      {"dir#ver", "0", {"dir", "ver"}, 0},
      {"copy x y#del x", "1", {"copy x y"}, 1},
      {"copy x y#del x", "0", {"copy x y", "del x"}, 0},
  };
  for (const Case& c : cases) {
    std::remove(log.c_str());
    ScopedEnv exit("KIVO_TEST_EXIT", c.exit);
    set_entry_message(entry, 0);
    EXPECT_EQ(run(c.text), 1) << c.text;
    std::vector<std::string> ran;
    for (const ShellStart& s : starts()) {
      ASSERT_EQ(s.args.size(), 2u) << c.text;
      EXPECT_EQ(s.args[0], "-c") << c.text;
      ran.push_back(s.args[1]);
    }
    EXPECT_EQ(ran, c.ran) << c.text;
    EXPECT_EQ(entry_at(entry).message, c.result) << c.text;
  }
}

TEST_F(Runner, NonzeroResultStopsTheRest) {
  run("exit 3#echo never");
  EXPECT_EQ(starts().size(), 1u);
  EXPECT_EQ(entry_at(entry).message, 3);
}

TEST_F(Runner, BlankSubCommandIsSkippedAfterTheScreenAndLastCommand) {
  run("   #true");
  auto s = starts();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].args[1], "true");
  EXPECT_EQ(display.repaint_all, 2);  // the blank one prepared the screen too
}

TEST_F(Runner, DosStartsAnInteractiveShellInAnyCase) {
  // A synonym whose replacement is the verb counts as the verb.
  profile.synonym_count = 1;
  std::strcpy(profile.synonym_table[0].word, "shell");
  std::strcpy(profile.synonym_table[0].replacement, "dos");
  for (const char* word : {"dos", "DoS", "  DOS  ", "Shell", "dos#exit 0"}) {
    std::remove(log.c_str());
    run(word);
    auto s = starts();
    ASSERT_GE(s.size(), 1u) << word;
    EXPECT_TRUE(s[0].args.empty()) << word;
  }
  // Words that only begin with it are ordinary commands.
  for (const char* word : {"dos2unix x", "dossier"}) {
    std::remove(log.c_str());
    run(word);
    auto s = starts();
    ASSERT_EQ(s.size(), 1u) << word;
    EXPECT_EQ(s[0].args, (std::vector<std::string>{"-c", word})) << word;
  }
  profile.synonym_count = 0;
}

TEST_F(Runner, ChildGetsDefaultSignalsOwnGroupAndTheEnvironment) {
  struct sigaction before {};
  sigaction(SIGINT, nullptr, &before);
  // kivo itself ignores Ctrl-C and friends: the child must not inherit that.
  signal(SIGTSTP, SIG_IGN);
  signal(SIGQUIT, SIG_IGN);
  run("true");
  signal(SIGTSTP, SIG_DFL);
  signal(SIGQUIT, SIG_DFL);
  auto s = starts();
  ASSERT_EQ(s.size(), 1u);
  // The standard signals 1-31 (bit n - 1 for signal n).  Signals 32 and 33
  // are the C library's own, which its spawn leaves ignored; no program may
  // use them.
  ASSERT_EQ(s[0].ignored.size(), 16u);
  EXPECT_EQ(std::stoull(s[0].ignored, nullptr, 16) & 0x7FFFFFFFull, 0u) << s[0].ignored;
  EXPECT_EQ(s[0].blocked, "0000000000000000");
  EXPECT_EQ(s[0].group, s[0].pid);
  EXPECT_NE(s[0].group, std::to_string(getpgrp()));
  EXPECT_EQ(s[0].mark, "passed through");
  struct sigaction after {};
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

struct ChdirCase {
  const char* name;
  bool chdir;
  const char* drive;
  const char* path;
  const char* child_cwd;    // relative to drive C:'s root
  const char* d_directory;  // D:'s current directory afterwards
};

class RunnerChdir : public Runner, public ::testing::WithParamInterface<ChdirCase> {};

TEST_P(RunnerChdir, WorkingDirectory) {
  const ChdirCase& c = GetParam();
  profile.options.chdir = c.chdir;
  make_entry(c.drive, c.path);
  run("true");
  auto s = starts();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].cwd, real(drive_c.path() + c.child_cwd));
  // The current drive's directory is back afterwards, host and DOS alike.
  char directory[65];
  dos_get_current_directory(0, directory);
  EXPECT_STREQ(directory, "");
  EXPECT_EQ(real("."), real(drive_c.path()));
  dos_get_current_directory(4, directory);
  EXPECT_STREQ(directory, c.d_directory);
}

INSTANTIATE_TEST_SUITE_P(Cases, RunnerChdir,
                         ::testing::Values(ChdirCase{"Off", false, "C:", "\\SUB\\", "", ""},
                                           ChdirCase{"OnInSubdirectory", true, "C:", "\\SUB\\", "/sub", ""},
                                           ChdirCase{"OnInRoot", true, "C:", "\\", "", ""},
                                           // Another drive: its directory changes, the current drive stays.
                                           ChdirCase{"OnOtherDrive", true, "D:", "\\X\\", "", "X"}),
                         [](const auto& info) { return std::string(info.param.name); });

// With chdir, a command runs in its file's directory or not at all: one
// that cannot be entered (it vanished since the list was read) would have
// the command act on the files of whatever directory was current.
TEST_F(Runner, ChdirIntoADirectoryThatIsGoneRunsNothing) {
  profile.options.chdir = true;
  make_entry("C:", "\\GONE\\");
  EXPECT_EQ(run("true#true"), 1);
  EXPECT_TRUE(starts().empty());
  EXPECT_EQ(entry_at(entry).message, ERR_INVALID_PATH);
  char directory[65];
  dos_get_current_directory(0, directory);
  EXPECT_STREQ(directory, "");
  EXPECT_EQ(real("."), real(drive_c.path()));
}

TEST_F(Runner, PauseEscapeRunsNothingAndOtherKeyRuns) {
  profile.options.pause = true;
  profile.options.echo = false;
  backend.push_key(KEY_ESC);
  EXPECT_EQ(run("true#true"), ERR_NOT_EXECUTED_ESC);
  EXPECT_EQ(starts().size(), 0u);
  EXPECT_EQ(entry_at(entry).message, ERR_NOT_EXECUTED_ESC);
  // Shown before the prompt even with echo off.
  EXPECT_EQ(row_text(0).substr(0, 5), "true ");

  backend.push_key(key_for_char('y'));
  EXPECT_EQ(run("true"), 1);
  EXPECT_EQ(starts().size(), 1u);
  EXPECT_EQ(entry_at(entry).message, 0);
  EXPECT_EQ(kbd_peek(), 0);  // the key was taken, not left for the list
}

struct ExitCase {
  const char* command;
  int result;
};

class RunnerExit : public Runner, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(RunnerExit, ResultOnTheLine) {
  run(GetParam().command);
  EXPECT_EQ(entry_at(entry).message, GetParam().result) << GetParam().command;
}

INSTANTIATE_TEST_SUITE_P(Cases, RunnerExit,
                         ::testing::Values(ExitCase{"exit 0", 0}, ExitCase{"exit 1", 1}, ExitCase{"exit 255", 255},
                                           ExitCase{"kill -TERM $$", 128 + SIGTERM},
                                           ExitCase{"kill -KILL $$", 128 + SIGKILL}));

TEST_F(Runner, ShellThatCannotStart) {
  struct Case {
    std::string comspec;
    int result;
  };
  // An executable file that is no program (no #! line, no binary format).
  tools.file("noformat", "just text\n");
  chmod(tools.host("noformat").c_str(), 0755);
  const Case cases[] = {{tools.host("missing"), ERR_COMMAND_NOT_FOUND},
                        {tools.host("plain"), ERR_ACCESS_DENIED},
                        {tools.host("noformat"), ERR_INVALID_FORMAT}};
  for (const Case& c : cases) {
    ScopedEnv shell("COMSPEC", c.comspec);
    set_entry_message(entry, 0);
    run("true#true");
    EXPECT_EQ(entry_at(entry).message, c.result) << c.comspec;
  }
}

TEST_F(Runner, ShellChoiceFallsBackToShellThenBinSh) {
  EXPECT_EQ(std::string(command_processor_path()), tools.host("fakesh"));
  {
    ScopedEnv no_comspec("COMSPEC", "");
    ScopedEnv shell("SHELL", "/bin/bash");
    EXPECT_STREQ(command_processor_path(), "/bin/bash");
    ScopedEnv no_shell("SHELL", "");
    EXPECT_STREQ(command_processor_path(), "/bin/sh");
  }
}

TEST_F(Runner, ChildCursorDecidesWhereTheNextCommandGoes) {
  // Each run's child leaves the cursor where the test says; the next
  // command's echo goes there when it is at the start of a line, else on the
  // line below, and at the bottom the screen scrolls one line first.
  struct Step {
    int child_column;
    int child_row;
    int echo_row;  // where this run's echo lands
  };
  const Step steps[] = {{0, 7, 0}, {4, 14, 7}, {0, 24, 15}, {2, 24, 24}};
  for (const Step& step : steps) {
    backend.child_cursors.emplace_back(step.child_column, step.child_row);
    run("true");
    // An echo on the last row moves on to the next line, which scrolls it up.
    const int shown_at = step.echo_row < 24 ? step.echo_row : 23;
    EXPECT_EQ(row_text(shown_at).substr(0, 5), "true ") << step.echo_row;
  }
  EXPECT_TRUE(scr_commands_left_text());
  EXPECT_EQ(backend.batches_begun, 1);
}

}  // namespace
}  // namespace kivo::test
