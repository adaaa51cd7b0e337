// Sorting a list of 100,000 entries by each key, in the same run as
// std::sort over the same keys held in a plain array (the fields the
// comparison reads, copied into contiguous structs, compared in the same
// order).  Each iteration starts from the same shuffled order.
//
// Run: build/bench/bench_lists --benchmark_filter=Sort
// It prints figures only; nothing here passes or fails.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "core/arena.h"
#include "core/state.h"
#include "core/entries.h"
#include "lists/sort.h"

namespace {

using namespace kivo;

constexpr int ENTRIES = 100000;
const char KEYS[] = {'d', 's', 'g', 'e', 'a', 'x', 'n'};

// The fields compare_entries reads, as a plain record.
struct PlainKeys {
  uint8_t year_since_1980;
  uint8_t month_day_hour_minute[4];
  uint8_t size[8];  // the whole size, most significant byte first
  char drive;
  uint16_t group;
  char ext[3];
  uint8_t attribute;
  char description[DESCRIPTION_LENGTH];
  char name[NAME_LENGTH];
};

template <char KEY>
int plain_compare(const PlainKeys& a, const PlainKeys& b) {
  int d = 0;
  if constexpr (KEY == 'd') {
    d = a.year_since_1980 - b.year_since_1980;
    if (d == 0) d = std::memcmp(a.month_day_hour_minute, b.month_day_hour_minute, 4);
  }
  if constexpr (KEY == 's') d = std::memcmp(a.size, b.size, 8);
  if constexpr (KEY == 'g') {
    d = -(static_cast<uint8_t>(a.drive) - static_cast<uint8_t>(b.drive));
    if (d == 0) d = -(a.group - b.group);
  }
  if constexpr (KEY == 'e') d = -std::memcmp(a.ext, b.ext, 3);
  if constexpr (KEY == 'a') d = -(a.attribute - b.attribute);
  if constexpr (KEY == 'x') d = -std::memcmp(a.description, b.description, DESCRIPTION_LENGTH);
  if (d != 0) return d;
  d = std::memcmp(a.name, b.name, NAME_LENGTH);
  if (d != 0) return -d;
  if constexpr (KEY != 'g') {
    d = static_cast<uint8_t>(a.drive) - static_cast<uint8_t>(b.drive);
    if (d != 0) return d;
  }
  if constexpr (KEY != 'e') d = std::memcmp(a.ext, b.ext, 3);
  return d;
}

uint8_t bcd(unsigned v) { return static_cast<uint8_t>((v / 10) << 4 | (v % 10)); }

struct Fixture {
  std::vector<Handle> shuffled;  // the list order every iteration starts from
  std::vector<Handle> reading;   // the order the entries were carved in
  std::vector<PlainKeys> plain;  // the same entries, in the same order

  Fixture() {
    reset_program_state();
    reset_free_stacks();
    create_arena_paragraphs(ENTRIES * DIR_PARA + 65536);
    std::mt19937 random(20261222);
    Level& level = *level_stack.current_level;
    const char* exts[] = {"TXT", "DOC", "C", "H", "", "EXE", "BAK", "ZIP"};
    for (int i = 0; i < ENTRIES; ++i) {
      Handle h = allocate_entry(level);
      FileEntry& e = entry_at(h);
      e.drive[0] = static_cast<char>('C' + random() % 3);
      e.drive[1] = ':';
      e.group = static_cast<uint16_t>(random() % 9);
      for (int k = 0; k < 8; ++k) e.name[k] = static_cast<char>('A' + random() % 26);
      std::strncpy(e.ext, exts[random() % 8], EXT_LENGTH);
      e.attribute = static_cast<uint8_t>(random() % 0x40);
      set_entry_size(e, random() % 20 == 0 ? DIRECTORY_SIZE_MARK : random() % 100000000u);
      e.year = bcd(random() % 100);
      e.month = bcd(1 + random() % 12);
      e.day = bcd(1 + random() % 28);
      e.hour = bcd(random() % 24);
      e.minute = bcd(random() % 60);
      // Descriptions are often empty or share a beginning.
      if (random() % 3 != 0)
        std::snprintf(e.description, DESCRIPTION_LENGTH, "Project note %06u",
                      static_cast<unsigned>(random() % 50000u));
      shuffled.push_back(h);
    }
    reading = shuffled;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    level.entry_count = ENTRIES;
    for (Handle h : shuffled) {
      const FileEntry& e = entry_at(h);
      PlainKeys p{};
      int year = (e.year >> 4) * 10 + (e.year & 15);
      p.year_since_1980 = static_cast<uint8_t>(year >= 80 ? year - 80 : year + 20);
      std::memcpy(p.month_day_hour_minute, &e.month, 4);
      p.size[0] = e.size_top;
      std::memcpy(p.size + 1, e.size, sizeof e.size);
      p.drive = e.drive[0];
      p.group = e.group;
      std::memcpy(p.ext, e.ext, 3);
      p.attribute = e.attribute;
      std::memcpy(p.description, e.description, DESCRIPTION_LENGTH);
      std::memcpy(p.name, e.name, NAME_LENGTH);
      plain.push_back(p);
    }
  }

  void relink(const std::vector<Handle>& order) {
    Level& level = *level_stack.current_level;
    Handle prev = 0;
    for (Handle h : order) {
      entry_at(h).prev = prev;
      if (prev != 0) entry_at(prev).next = h;
      prev = h;
    }
    entry_at(prev).next = 0;
    level.first_entry = order.front();
    level.last_entry = prev;
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// Sorts the list by the key of state.range(0), linked in the given order
// before each run.
void time_sort(benchmark::State& state, const std::vector<Handle>& order) {
  Fixture& f = fixture();
  const char key = KEYS[state.range(0)];
  for (auto _ : state) {
    state.PauseTiming();
    f.relink(order);
    level_stack.current_level->sort_key = static_cast<uint8_t>(key);
    state.ResumeTiming();
    sort_list();
    benchmark::DoNotOptimize(level_stack.current_level->first_entry);
  }
  state.SetLabel(std::string("key ") + key);
  state.SetItemsProcessed(state.iterations() * ENTRIES);
}

// The list as it is right after a read: list order is the order the entries
// were carved in.
void BM_SortListAfterRead(benchmark::State& state) { time_sort(state, fixture().reading); }

// A list whose order has nothing to do with where its entries lie (sorted
// before by another key, say).
void BM_SortListShuffled(benchmark::State& state) { time_sort(state, fixture().shuffled); }

template <char KEY>
void plain_sort(std::vector<PlainKeys>& v) {
  std::sort(v.begin(), v.end(),
            [](const PlainKeys& a, const PlainKeys& b) { return plain_compare<KEY>(a, b) > 0; });
}

void BM_StdSortPlainArray(benchmark::State& state) {
  Fixture& f = fixture();
  const char key = KEYS[state.range(0)];
  void (*sorts[])(std::vector<PlainKeys>&) = {plain_sort<'d'>, plain_sort<'s'>, plain_sort<'g'>, plain_sort<'e'>,
                                              plain_sort<'a'>, plain_sort<'x'>, plain_sort<'n'>};
  std::vector<PlainKeys> work;
  for (auto _ : state) {
    state.PauseTiming();
    work = f.plain;
    state.ResumeTiming();
    sorts[state.range(0)](work);
    benchmark::DoNotOptimize(work.data());
  }
  state.SetLabel(std::string("key ") + key);
  state.SetItemsProcessed(state.iterations() * ENTRIES);
}

}  // namespace

BENCHMARK(BM_SortListAfterRead)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortListShuffled)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdSortPlainArray)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);
