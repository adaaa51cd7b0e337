// Building a file list from one large directory (10,000 and 100,000 files),
// timed against `ls -l` on the same directory in the same run, with the
// memory each entry costs: arena bytes, and the growth of the resident set
// over the first build (which includes what the DOS layer keeps per name).
//
// Run: build-<dir>/bench/bench_lists [--benchmark_repetitions=3]
// It prints figures only; nothing here passes or fails.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "core/entries.h"
#include "lists/file_list.h"
#include "core/arena.h"
#include "core/state.h"

namespace {

namespace fs = std::filesystem;
using namespace kivo;

const int SIZES[] = {10000, 100000};

std::string bench_root;

// Two kinds of directory: names that are DOS names already (f0000001.dat),
// so that the figures are those of the list and the directory read; and long
// names as people give them, each of which needs an alias and keeps its
// whole host name in the DOS layer's table.
enum Names { SHORT_NAMES, LONG_NAMES };

std::string directory_name(int files, Names names = SHORT_NAMES) {
  // Appended rather than "F" + std::to_string(...): GCC 12 at -O3 reports a
  // false -Wrestrict on the inlined operator+.
  std::string name(names == SHORT_NAMES ? "F" : "L");
  name += std::to_string(files);
  return name;
}

void populate(int files, Names names = SHORT_NAMES) {
  std::string dir = bench_root + "/" + directory_name(files, names);
  fs::create_directories(dir);
  char name[64];
  for (int i = 0; i < files; ++i) {
    if (names == SHORT_NAMES) {
      std::snprintf(name, sizeof name, "/f%07d.dat", i);
    } else {
      std::snprintf(name, sizeof name, "/Quarterly report %07d (final).txt", i);
    }
    int fd = ::open((dir + name).c_str(), O_CREAT | O_WRONLY, 0644);
    if (fd >= 0) {
      if (i % 3 == 0) (void)!::write(fd, "some bytes", 10);
      ::close(fd);
    }
  }
}

long resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

void fresh_list_state() {
  reset_program_state();
  reset_free_stacks();
  create_arena_paragraphs(4u * 1024 * 1024);  // 64 MiB, untouched until carved
  setenv("KIVO_DRIVES", ("C=" + bench_root).c_str(), 1);
  dos_init();
}

std::string spec_for(int files, Names names = SHORT_NAMES) {
  return "C:\\" + directory_name(files, names) + "\\*.*";
}

void BM_build_file_list(benchmark::State& state) {
  int files = static_cast<int>(state.range(0));
  std::string spec = spec_for(files);
  fresh_list_state();
  int result = 0;
  for (auto _ : state) {
    result = build_file_list(spec.c_str(), LIST_REPLACE);
    benchmark::DoNotOptimize(result);
  }
  state.counters["entries"] = static_cast<double>(level_stack.current_level->entry_count);
  state.counters["result"] = result;
}

void BM_ls_l(benchmark::State& state) {
  std::string command =
      "ls -l " + bench_root + "/" + directory_name(static_cast<int>(state.range(0))) + " >/dev/null";
  for (auto _ : state) {
    int status = std::system(command.c_str());
    benchmark::DoNotOptimize(status);
  }
}

// Memory of one first build in a fresh state: arena carved, and resident
// set growth (arena pages plus whatever the directory read keeps).
void report_memory(int files, Names names = SHORT_NAMES) {
  fresh_list_state();
  long rss_before = resident_bytes();
  Handle carved_before = arena.mem_fnext;
  auto start = std::chrono::steady_clock::now();
  int result = build_file_list(spec_for(files, names).c_str(), LIST_REPLACE);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  long rss_after = resident_bytes();
  std::string ls = "ls -l '" + bench_root + "/" + directory_name(files, names) + "' >/dev/null";
  auto ls_start = std::chrono::steady_clock::now();
  (void)!std::system(ls.c_str());
  double ls_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - ls_start).count();
  uint32_t entries = level_stack.current_level->entry_count;
  double arena_bytes = static_cast<double>(arena.mem_fnext - carved_before) * PARAGRAPH;
  std::printf(
      "%7d %s names: result %d, %u entries, first build %.3f s, ls -l %.3f s (ratio %.2f), arena %.0f B/entry, "
      "RSS growth %.0f B/entry\n",
      files, names == SHORT_NAMES ? "short" : "long", result, entries, seconds, ls_seconds,
      ls_seconds > 0 ? seconds / ls_seconds : 0.0, entries ? arena_bytes / entries : 0.0,
      entries ? static_cast<double>(rss_after - rss_before) / entries : 0.0);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Where a build's time goes: Find First (which reads the directory whole),
// the Find Next loop, and the list work on top of them.  The directory is
// touched first so that the DOS layer cannot answer from its cache.
void report_breakdown(int files) {
  fresh_list_state();
  std::string dir = bench_root + "/" + directory_name(files);
  std::string touch = dir + "/zzzzzzzz.tmp";
  int fd = ::open(touch.c_str(), O_CREAT | O_WRONLY, 0644);
  if (fd >= 0) ::close(fd);
  ::unlink(touch.c_str());

  std::string spec = spec_for(files);
  FindBuffer buffer{};
  FindBuffer* saved = dos_get_dta();
  dos_set_dta(&buffer);
  auto start = std::chrono::steady_clock::now();
  dos_find_first(spec.c_str(), profile.search_attribute);
  double first = seconds_since(start);
  start = std::chrono::steady_clock::now();
  long matches = 1;
  while (dos_find_next() == DOS_OK) ++matches;
  double next = seconds_since(start);
  dos_set_dta(saved);

  start = std::chrono::steady_clock::now();
  build_file_list(spec.c_str(), LIST_REPLACE);
  double build = seconds_since(start);
  std::printf("%7d files: Find First %.3f s, Find Next x %ld %.3f s, whole build_file_list right after %.3f s\n",
              files, first, matches, next, build);
}

}  // namespace

int main(int argc, char** argv) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/kivo-bench-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) {
    std::perror("mkdtemp");
    return 0;
  }
  bench_root = buffer.data();
  for (int files : SIZES) populate(files);
  populate(100000, LONG_NAMES);

  // Memory first, while this process has built nothing yet.
  for (int files : SIZES) report_memory(files);
  report_memory(100000, LONG_NAMES);
  for (int files : SIZES) report_breakdown(files);

  for (int files : SIZES) {
    benchmark::RegisterBenchmark("build_file_list", BM_build_file_list)
        ->Arg(files)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("ls_l", BM_ls_l)->Arg(files)->Unit(benchmark::kMillisecond)->UseRealTime();
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  std::error_code error;
  fs::remove_all(bench_root, error);
  return 0;
}
