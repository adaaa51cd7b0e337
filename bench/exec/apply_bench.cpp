// Applying changes at scale, each beside what the host itself needs for the
// same work, in the same run:
//   1,000 pending command lines "true" (echo off) applied with x, against
//   1,000 starts of "sh -c true" made directly and made by a shell loop;
//   10,000 pending renames applied with x, against a loop of rename(2)
//   over the same files;
//   the same 10,000 renames with the undo journal and without it (no state
//   directory), in pairs that alternate which goes first.
// Every iteration gets fresh files and a fresh list (set up untimed).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/arena.h"
#include "core/state.h"
#include "dos/dos.h"
#include "dos/journal.h"
#include "edit/apply_changes.h"
#include "core/entries.h"
#include "console/console.h"
#include "console/headless_backend.h"

extern char** environ;

namespace {

std::string make_directory(const char* tag) {
  const char* base = std::getenv("KIVO_BENCH_DIR");
  std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/kivo-" + tag + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return "";
  return pattern;
}

// The undo journal of every Enter here goes to a directory of the run's
// own, never to the user's.
const std::string bench_state_home = [] {
  std::string dir = make_directory("state");
  setenv("XDG_STATE_HOME", dir.c_str(), 1);
  return dir;
}();

std::string file_name(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "f%05d.txt", i);
  return name;
}

void make_files(const std::string& dir, int count) {
  for (int i = 0; i < count; ++i) {
    int fd = open((dir + "/" + file_name(i)).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) close(fd);
  }
}

kivo::HeadlessBackend backend{80, 25};

// A level of count entries F00000.TXT ..., as a directory read makes them,
// on drive C: mapped to dir.
void make_level(const std::string& dir, int count) {
  setenv("KIVO_DRIVES", ("C=" + dir).c_str(), 1);
  if (chdir(dir.c_str()) != 0) return;
  kivo::dos_init();
  kivo::reset_program_state();
  kivo::reset_free_stacks();
  kivo::console_attach(&backend);
  kivo::create_arena_paragraphs(static_cast<uint32_t>(count) * 20 + 4096);
  kivo::Level& level = *kivo::level_stack.current_level;
  level.group_count = 1;
  std::strcpy(level.groups[0].drive, "C:");
  std::strcpy(level.groups[0].path, "\\");
  for (int i = 0; i < count; ++i) {
    kivo::Handle h = kivo::allocate_entry(level);
    kivo::FileEntry& e = kivo::entry_at(h);
    std::strcpy(e.drive, "C:");
    // At most seven digits: the name field holds eight characters.
    std::snprintf(e.name, sizeof e.name, "F%05u", static_cast<unsigned>(i) % 10000000u);
    std::strcpy(e.ext, "TXT");
    std::memcpy(e.disk_name, e.name, 8);
    std::memcpy(e.disk_ext, e.ext, 3);
    e.attribute = e.disk_attribute = kivo::ATTR_ARCHIVE;
  }
  level.entry_count = static_cast<uint32_t>(count);
  kivo::view.cursor_entry = kivo::view.top_entry = level.first_entry;
}

void remove_directory(const std::string& dir) {
  if (chdir("/") != 0) return;
  std::error_code error;
  std::filesystem::remove_all(dir, error);
}

constexpr int COMMANDS = 1000;
constexpr int RENAMES = 10000;

void BM_ApplyTrueCommandLines(benchmark::State& state) {
  std::string dir = make_directory("apply-commands");
  make_files(dir, COMMANDS);
  setenv("COMSPEC", "/bin/sh", 1);
  for (auto _ : state) {
    state.PauseTiming();
    make_level(dir, COMMANDS);
    kivo::profile.options.echo = false;
    for (kivo::Handle h = kivo::level_stack.current_level->first_entry; h != 0; h = kivo::entry_at(h).next) {
      kivo::Handle record = kivo::get_command_record(h, *kivo::level_stack.current_level);
      std::strcpy(kivo::command_at(record).text, "true");
    }
    state.ResumeTiming();
    kivo::apply_changes(nullptr, 0);
  }
  size_t failed = 0;
  for (kivo::Handle h = kivo::level_stack.current_level->first_entry; h != 0; h = kivo::entry_at(h).next)
    failed += kivo::entry_at(h).message != 0;
  if (failed != 0) state.SkipWithError("a command failed");
  state.counters["commands"] = COMMANDS;
  remove_directory(dir);
}
BENCHMARK(BM_ApplyTrueCommandLines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_ShellLoopOfShTrue(benchmark::State& state) {
  char sh[] = "/bin/sh";
  char dash_c[] = "-c";
  char command[] = "true";
  char* argv[] = {sh, dash_c, command, nullptr};
  for (auto _ : state) {
    for (int i = 0; i < COMMANDS; ++i) {
      pid_t pid = 0;
      if (posix_spawn(&pid, sh, nullptr, nullptr, argv, environ) != 0) continue;
      int status = 0;
      waitpid(pid, &status, 0);
    }
  }
  state.counters["commands"] = COMMANDS;
}
BENCHMARK(BM_ShellLoopOfShTrue)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The same 1,000 starts made by a loop in the shell itself.
void BM_ShellScriptLoopOfShTrue(benchmark::State& state) {
  char sh[] = "/bin/sh";
  char dash_c[] = "-c";
  char script[] = "i=0; while [ $i -lt 1000 ]; do sh -c true; i=$((i + 1)); done";
  char* argv[] = {sh, dash_c, script, nullptr};
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawn(&pid, sh, nullptr, nullptr, argv, environ) != 0) state.SkipWithError("no shell");
    int status = 0;
    waitpid(pid, &status, 0);
  }
  state.counters["commands"] = COMMANDS;
}
BENCHMARK(BM_ShellScriptLoopOfShTrue)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_ApplyRenames(benchmark::State& state) {
  std::string dir = make_directory("apply-renames");
  for (auto _ : state) {
    state.PauseTiming();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      std::filesystem::remove(entry.path(), error);
    make_files(dir, RENAMES);
    make_level(dir, RENAMES);
    for (kivo::Handle h = kivo::level_stack.current_level->first_entry; h != 0; h = kivo::entry_at(h).next) {
      kivo::FileEntry& e = kivo::entry_at(h);
      e.name[0] = 'G';
      e.name_changed = 1;
    }
    state.ResumeTiming();
    kivo::apply_changes(nullptr, 0);
  }
  size_t failed = 0;
  for (kivo::Handle h = kivo::level_stack.current_level->first_entry; h != 0; h = kivo::entry_at(h).next)
    failed += kivo::entry_at(h).name_changed != 0;
  if (failed != 0) state.SkipWithError("a rename failed");
  state.counters["renames"] = RENAMES;
  remove_directory(dir);
}
BENCHMARK(BM_ApplyRenames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Fresh files and a level of pending renames, then x, timed alone.
double timed_renames(const std::string& dir) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) std::filesystem::remove(entry.path(), error);
  make_files(dir, RENAMES);
  make_level(dir, RENAMES);
  for (kivo::Handle h = kivo::level_stack.current_level->first_entry; h != 0; h = kivo::entry_at(h).next) {
    kivo::FileEntry& e = kivo::entry_at(h);
    e.name[0] = 'G';
    e.name_changed = 1;
  }
  const auto start = std::chrono::steady_clock::now();
  kivo::apply_changes(nullptr, 0);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The journal's cost: each iteration one Enter with it and one without,
// the order alternating; the counters give both totals and their ratio.
void BM_ApplyRenamesJournalPaired(benchmark::State& state) {
  std::string dir = make_directory("apply-journal");
  std::string state_home = make_directory("apply-journal-state");
  const char* home = std::getenv("HOME");
  const std::string saved_home = home != nullptr ? home : "";
  double with = 0;
  double without = 0;
  int round = 0;
  std::vector<double> pair_ratios;  // each pair's with / without
  // Argument 0 is the control: both arms without the journal, so that the
  // ratio shows what the machine's noise alone gives.
  const bool control = state.range(0) == 0;
  const auto journalled = [&](bool on) {
    if (on && !control) {
      setenv("XDG_STATE_HOME", state_home.c_str(), 1);
    } else {
      // No state directory: nothing is recorded.
      unsetenv("XDG_STATE_HOME");
      unsetenv("HOME");
    }
    const double ms = timed_renames(dir);
    if (!saved_home.empty()) setenv("HOME", saved_home.c_str(), 1);
    setenv("XDG_STATE_HOME", bench_state_home.c_str(), 1);
    return ms;
  };
  for (auto _ : state) {
    const bool first_with = round++ % 2 == 0;
    const double a = journalled(first_with);
    const double b = journalled(!first_with);
    with += first_with ? a : b;
    without += first_with ? b : a;
    pair_ratios.push_back(first_with ? a / b : b / a);
    state.SetIterationTime((a + b) / 1000.0);
  }
  // This process's journal, in the state directory of the journalled arm.
  setenv("XDG_STATE_HOME", state_home.c_str(), 1);
  const bool written = std::filesystem::exists(kivo::journal_path());
  setenv("XDG_STATE_HOME", bench_state_home.c_str(), 1);
  if (!control && !written) state.SkipWithError("no journal was written");
  state.counters["with_ms"] = with / round;
  state.counters["without_ms"] = without / round;
  state.counters["ratio"] = without > 0 ? with / without : 0;
  // A load spike hits one arm of one pair: the median pair is steadier.
  std::sort(pair_ratios.begin(), pair_ratios.end());
  state.counters["median_ratio"] = pair_ratios.empty() ? 0 : pair_ratios[pair_ratios.size() / 2];
  remove_directory(dir);
  remove_directory(state_home);
}
BENCHMARK(BM_ApplyRenamesJournalPaired)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);

void BM_RenameSyscallLoop(benchmark::State& state) {
  std::string dir = make_directory("rename-loop");
  for (auto _ : state) {
    state.PauseTiming();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      std::filesystem::remove(entry.path(), error);
    make_files(dir, RENAMES);
    state.ResumeTiming();
    for (int i = 0; i < RENAMES; ++i) {
      std::string from = dir + "/" + file_name(i);
      std::string to = dir + "/g" + file_name(i).substr(1);
      if (rename(from.c_str(), to.c_str()) != 0) state.SkipWithError("rename failed");
    }
  }
  state.counters["renames"] = RENAMES;
  remove_directory(dir);
}
BENCHMARK(BM_RenameSyscallLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
