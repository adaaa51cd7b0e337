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
#include <filesystem>
#include <random>
#include <string>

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

}  // namespace
