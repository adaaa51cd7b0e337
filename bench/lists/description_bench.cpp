// Attaching descriptions while building a list: a directory of 100,000
// files read without a DESCRIPT.ION and with one that describes every file,
// side by side in the same run (the same directory, the file moved in and
// out), and the ratio of the two; also the reader alone, and one rewrite of
// the whole file after one description changed.  The aim is under 1.3 times the time
// without descriptions: one pass over the lines with an index over the new
// entries, not a scan of the list per line.
//
// Run: build-<dir>/bench/bench_lists --benchmark_filter=descriptions
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "lists/descriptions.h"
#include "core/entries.h"
#include "lists/file_list.h"
#include "core/arena.h"
#include "core/state.h"

namespace {

namespace fs = std::filesystem;
using namespace kivo;

constexpr int FILES = 100000;

struct DescribedDirectory {
  std::string root;
  std::string dir;
  std::string described;  // DESCRIPT.ION in the directory
  std::string aside;      // where it waits while the directory is read without it

  DescribedDirectory() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/kivo-dscr-bench-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) return;
    root = buffer.data();
    dir = root + "/d";
    fs::create_directories(dir);
    std::string text;
    char name[32];
    char line[96];
    for (int i = 0; i < FILES; ++i) {
      std::snprintf(name, sizeof name, "/f%07d.dat", i);
      int fd = ::open((dir + name).c_str(), O_CREAT | O_WRONLY, 0644);
      if (fd >= 0) ::close(fd);
      std::snprintf(line, sizeof line, "F%07d.DAT Description of file number %d\n", i, i);
      text += line;
    }
    described = dir + "/descript.ion";
    aside = root + "/descript.ion";
    int fd = ::open(aside.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd >= 0) {
      (void)!::write(fd, text.data(), text.size());
      ::close(fd);
    }
  }
  ~DescribedDirectory() {
    std::error_code error;
    if (!root.empty()) fs::remove_all(root, error);
  }
  void with_descriptions(bool on) {
    if (on) {
      ::rename(aside.c_str(), described.c_str());
    } else {
      ::rename(described.c_str(), aside.c_str());
    }
    // A directory changed within the last second makes the DOS layer read
    // it again when a name is not found (a change in the same clock tick
    // may not show in its time); a real directory was changed long ago.
    timespec times[2] = {{0, UTIME_OMIT}, {0, 0}};
    clock_gettime(CLOCK_REALTIME, &times[1]);
    times[1].tv_sec -= 60;
    utimensat(AT_FDCWD, dir.c_str(), times, 0);
  }
};

DescribedDirectory& directory() {
  static DescribedDirectory d;
  return d;
}

void fresh_state() {
  reset_program_state();
  reset_free_stacks();
  create_arena_paragraphs(8u * 1024 * 1024);  // 128 MiB, untouched until carved
  setenv("KIVO_DRIVES", ("C=" + directory().root).c_str(), 1);
  dos_init();
}

double build_seconds() {
  auto start = std::chrono::steady_clock::now();
  int result = build_file_list("C:\\D\\*.*", LIST_REPLACE);
  benchmark::DoNotOptimize(result);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The last entry's description tells that descriptions were attached.
bool last_is_described() {
  Handle last = level_stack.current_level->last_entry;
  return last != 0 && entry_at(last).description[0] != '\0';
}

void BM_list_descriptions(benchmark::State& state) {
  bool described = state.range(0) != 0;
  directory().with_descriptions(described);
  fresh_state();
  for (auto _ : state) build_seconds();
  state.counters["entries"] = static_cast<double>(level_stack.current_level->entry_count);
  state.counters["described"] = last_is_described() ? 1 : 0;
  state.SetLabel(described ? "with DESCRIPT.ION" : "without DESCRIPT.ION");
}

double thread_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Alternating builds without and with the file; the ratio of the fastest
// of each (the least disturbed by other work on the machine), once from a
// fresh start (the directory read whole) and once again right after (its
// table still current, as when the same list is read again); and the time
// of attaching alone, the reader run again over the list just built, on
// the clock and in the processor time of its thread.
void BM_list_descriptions_ratio(benchmark::State& state) {
  std::vector<double> without;
  std::vector<double> with;
  std::vector<double> without_again;
  std::vector<double> with_again;
  for (auto _ : state) {
    // Each order in turn, so that neither kind always follows the other.
    for (int round = 0; round < 10; ++round) {
      for (int step = 0; step < 2; ++step) {
        bool described = (round + step) % 2 != 0;
        directory().with_descriptions(described);
        fresh_state();
        (described ? with : without).push_back(build_seconds());
        (described ? with_again : without_again).push_back(build_seconds());
      }
    }
  }
  double a = *std::min_element(without.begin(), without.end());
  double b = *std::min_element(with.begin(), with.end());
  double a_again = *std::min_element(without_again.begin(), without_again.end());
  double b_again = *std::min_element(with_again.begin(), with_again.end());
  directory().with_descriptions(true);
  fresh_state();
  build_seconds();
  double attach = 1e9;
  double attach_cpu = 1e9;
  for (int round = 0; round < 9; ++round) {
    std::strcpy(session.path_buffer, "C:\\D\\DESCRIPT.ION");
    auto start = std::chrono::steady_clock::now();
    double cpu_start = thread_cpu_seconds();
    read_description_file(level_stack.current_level->first_entry, 0);
    attach_cpu = std::min(attach_cpu, thread_cpu_seconds() - cpu_start);
    attach = std::min(attach, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  // One description changed, then the whole file written back safely.
  Handle first = level_stack.current_level->first_entry;
  std::memcpy(entry_at(first).description, "changed", 7);
  entry_at(first).description_changed = 1;
  view.cursor_entry = first;
  auto write_start = std::chrono::steady_clock::now();
  int written = rewrite_description_file(*level_stack.current_level, 0);
  double rewrite = std::chrono::duration<double>(std::chrono::steady_clock::now() - write_start).count();
  state.counters["rewrite_ms"] = rewrite * 1000;
  state.counters["rewrite_result"] = written;
  state.counters["without_ms"] = a * 1000;
  state.counters["with_ms"] = b * 1000;
  state.counters["attach_ms"] = attach * 1000;
  state.counters["attach_cpu_ms"] = attach_cpu * 1000;
  state.counters["ratio"] = a > 0 ? b / a : 0;
  state.counters["ratio_again"] = a_again > 0 ? b_again / a_again : 0;
  std::printf(
      "%d files: build without DESCRIPT.ION %.1f ms, with one describing every file %.1f ms, ratio %.2f; "
      "read again: %.1f ms and %.1f ms, ratio %.2f; attaching alone %.1f ms (%.1f ms of processor time); "
      "rewriting after one change %.1f ms (result %d)\n",
      FILES, a * 1000, b * 1000, a > 0 ? b / a : 0.0, a_again * 1000, b_again * 1000,
      a_again > 0 ? b_again / a_again : 0.0, attach * 1000, attach_cpu * 1000, rewrite * 1000, written);
}

BENCHMARK(BM_list_descriptions)
    ->Name("descriptions/build")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_list_descriptions_ratio)
    ->Name("descriptions/ratio")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
