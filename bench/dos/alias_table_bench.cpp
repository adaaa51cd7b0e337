// The 8.3 table of a directory of camera photos (IMG_YYYYMMDD_HHMMSS.jpg,
// every one needing an alias, all sharing their first characters): the read
// of the whole table as a Find First does it, on a directory made once
// (KIVO_PHOTO_DIR, or one of 100,000 names made here), against one pass of
// getdents over the same directory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/dos_internal.h"

namespace {

std::string photo_directory() {
  if (const char* given = std::getenv("KIVO_PHOTO_DIR")) return given;
  static std::string made;
  if (!made.empty()) return made;
  std::string pattern = "/tmp/kivo-photos-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return "";
  std::mt19937 engine(30);
  auto random = [&engine] { return static_cast<unsigned>(engine()); };
  for (int i = 0; i < 100000; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "/IMG_%04u%02u%02u_%02u%02u%02u_%d.jpg", 2015 + random() % 12,
                  1 + random() % 12, 1 + random() % 28, random() % 24, random() % 60, random() % 60, i);
    int fd = open((pattern + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) close(fd);
  }
  made = pattern;
  return made;
}

void BM_GetdentsFloor(benchmark::State& state) {
  std::string dir = photo_directory();
  static char buffer[1 << 20];
  size_t names = 0;
  for (auto _ : state) {
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    names = 0;
    for (long n; (n = syscall(SYS_getdents64, fd, buffer, sizeof buffer)) > 0;)
      for (long at = 0; at < n; at += *reinterpret_cast<unsigned short*>(buffer + at + 16)) ++names;
    close(fd);
  }
  state.counters["names"] = static_cast<double>(names);
}
BENCHMARK(BM_GetdentsFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AliasTable(benchmark::State& state) {
  std::string dir = photo_directory();
  uint32_t count = 0;
  for (auto _ : state) {
    uint16_t error = 0;
    kivo::dos::TablePtr table = kivo::dos::read_directory(dir, false, &error);
    count = table ? table->count : 0;
    kivo::dos::clear_directory_cache();
  }
  state.counters["entries"] = count;
}
BENCHMARK(BM_AliasTable)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same table with its names' starts shared (0, as the 8.3 view reads
// it) or kept whole (1, the long-name view): a look-up by DOS name of every
// entry (what resolves a path), and every host name by position, both in a
// shuffled order; and the bytes the table holds per entry.
struct ShuffledTable {
  kivo::dos::TablePtr table;
  std::vector<uint32_t> records;
  std::vector<char> names;  // the DOS names of records, 11 bytes each
};

ShuffledTable shuffled_table(bool whole) {
  ShuffledTable s;
  kivo::dos::keep_whole_names(whole);
  uint16_t error = 0;
  s.table = kivo::dos::read_directory(photo_directory(), false, &error);
  kivo::dos::keep_whole_names(false);
  if (!s.table) return s;
  const kivo::dos::DirTable& t = *s.table;
  for (uint32_t i = 0, r = 0; i < t.count; ++i, r = t.next_record(r)) s.records.push_back(r);
  std::shuffle(s.records.begin(), s.records.end(), std::mt19937(7));
  s.names.resize(s.records.size() * 11);
  for (size_t i = 0; i < s.records.size(); ++i) t.dos_name(s.records[i], s.names.data() + i * 11);
  return s;
}

void per_entry(benchmark::State& state, const ShuffledTable& s) {
  state.counters["ns_per_entry"] =
      benchmark::Counter(static_cast<double>(s.records.size()),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["table_B_per_entry"] = static_cast<double>(s.table->bytes()) / s.table->count;
  kivo::dos::clear_directory_cache();
}

void BM_LookUpByDosName(benchmark::State& state) {
  const ShuffledTable s = shuffled_table(state.range(0) != 0);
  if (!s.table) return state.SkipWithError("no table");
  size_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (size_t i = 0; i < s.records.size(); ++i) found += s.table->find(s.names.data() + i * 11) == s.records[i];
  }
  state.counters["found"] = static_cast<double>(found);
  per_entry(state, s);
}
BENCHMARK(BM_LookUpByDosName)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HostNameByPosition(benchmark::State& state) {
  const ShuffledTable s = shuffled_table(state.range(0) != 0);
  if (!s.table) return state.SkipWithError("no table");
  size_t bytes = 0;
  for (auto _ : state) {
    kivo::dos::NameRoom room;
    for (uint32_t r : s.records) bytes += s.table->host_name(r, room).size();
  }
  benchmark::DoNotOptimize(bytes);
  per_entry(state, s);
}
BENCHMARK(BM_HostNameByPosition)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
