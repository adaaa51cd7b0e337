// Find First + Find Next over directories of 10,000 and 100,000 files, and
// the bytes per entry that the directory tables hold afterwards.  The files
// have long names, so every one needs an alias (the costly case).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "dos/dos.h"
#include "dos/dos_internal.h"

namespace {

// mkdtemp replaces the X's in pattern itself, so the same string then holds the real path; an
// empty result means no directory was made.
std::string make_directory(int count) {
  const char* base = std::getenv("KIVO_BENCH_DIR");
  std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/kivo-find-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return "";
  for (int i = 0; i < count; ++i) {
    std::string name = pattern + "/document_number_" + std::to_string(i) + ".txt";
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A file that cannot be created is passed over here; the count check after the timed loop is
    // what notices it.
    if (fd >= 0) close(fd);
  }
  return pattern;
}

void BM_FindFirstNext(benchmark::State& state) {
  int count = static_cast<int>(state.range(0));
  std::string dir = make_directory(count);
  setenv("KIVO_DRIVES", ("C=" + dir).c_str(), 1);
  if (chdir(dir.c_str()) != 0) state.SkipWithError("chdir failed");
  kivo::dos_init();
  kivo::FindBuffer buffer{};
  kivo::dos_set_dta(&buffer);
  size_t found = 0;
  for (auto _ : state) {
    // Restarted on each pass, so the check below compares one pass, not the sum of them all, with
    // count.
    found = 0;
    for (uint16_t e = kivo::dos_find_first("C:\\*.*", 0x37); e == kivo::DOS_OK; e = kivo::dos_find_next()) ++found;
    benchmark::DoNotOptimize(found);
  }
  if (found != static_cast<size_t>(count)) state.SkipWithError("not every file was found");
  size_t entries = 0;
  size_t bytes = kivo::dos::cached_table_bytes(&entries);
  state.counters["entries"] = static_cast<double>(entries);
  state.counters["table_bytes_per_entry"] =
      entries ? static_cast<double>(bytes) / static_cast<double>(entries) : 0;
  // The rate is count times iterations over elapsed time, then inverted: 10,000 entries in 20 ms a
  // pass give 0.000002 seconds each.
  state.counters["us_per_entry"] = benchmark::Counter(
      static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  // buffer is local to this function, so its address must not stay registered after the return.
  kivo::dos_set_dta(nullptr);
  kivo::dos_init();
  // Leaves the directory before it is deleted, or the process would keep a working directory that
  // no longer exists.
  if (chdir("/") != 0) state.SkipWithError("chdir failed");
  std::error_code error;
  std::filesystem::remove_all(dir, error);
}
BENCHMARK(BM_FindFirstNext)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
