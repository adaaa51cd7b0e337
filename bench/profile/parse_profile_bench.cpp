// How fast a profile is read: the sample profile of some 100 lines, and a
// ten-megabyte file of statements and comments (what a runaway generator or
// a wrong -p might hand kivo at start-up).  Bytes per second in the report.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "core/state.h"
#include "profile/profile_parser.h"

namespace {

using namespace kivo;

std::string sample_profile() {
  std::ifstream in(KIVO_BENCH_SOURCE_DATA_DIR "/kivo.pro", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string big_profile() {
  const std::string lines =
      "option noecho pause\n* a comment line of some length, as a real profile would hold\n"
      "define s-f4 = [Move to] mv / _\nsynonym dir ls\nattr 1C 01 02 03 04 70 03 07 06 00 71 47 1C\n";
  std::string text;
  while (text.size() < 10u * 1024 * 1024) text += lines;
  return text;
}

void run(benchmark::State& state, const std::string& text) {
  reset_program_state();
  static Profile defaults;
  std::memcpy(&defaults, &profile, sizeof defaults);
  static Profile tables;
  for (auto _ : state) {
    std::memcpy(&tables, &defaults, sizeof tables);
    benchmark::DoNotOptimize(parse_profile(text, tables));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_ParseSampleProfile(benchmark::State& state) { run(state, sample_profile()); }
void BM_ParseTenMegabytes(benchmark::State& state) { run(state, big_profile()); }

BENCHMARK(BM_ParseSampleProfile);
BENCHMARK(BM_ParseTenMegabytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
