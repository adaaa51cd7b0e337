// Sorting a list.  The level's entries stay where they are: a table of their
// handles, laid in the arena's free space without being carved, is sorted
// and the list is relinked in the table's order.  No entry is copied and the
// only memory used is the table's, one handle per entry and a 0 after them;
// when the free space cannot hold it the list keeps its order.
//
// Dates read two-digit years with the pivot 80 (80-99 are 1980-1999, 00-79
// 2000-2079), so a file of 2001 is newer than one of 1999.  Entries the key
// cannot tell apart come out in any order.
#include "lists/sort.h"

#include <algorithm>
#include <cstring>

#include "core/state.h"
#include "lists/entries.h"
#include "screen/status_line.h"

namespace kivo {

namespace {

constexpr int ERR_NO_SORT_TABLE = -33;

// Unsigned byte-wise comparison of n bytes: > 0 when a is greater.
inline int bytes_compare(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n); }

inline int sign(int v) { return (v > 0) - (v < 0); }

// The BCD year as years since 1980.
inline int year_since_1980(uint8_t year) {
  int v = (year >> 4) * 10 + (year & 0x0F);
  return v >= 80 ? v - 80 : v + 20;
}

inline int compare_dates(const FileEntry& a, const FileEntry& b) {
  int d = year_since_1980(a.year) - year_since_1980(b.year);
  if (d != 0) return d;
  return bytes_compare(&a.month, &b.month, 4);  // month, day, hour, minute
}

// The primary comparison of each key, positive when a comes first.
template <char KEY>
inline int primary(const FileEntry& a, const FileEntry& b) {
  if constexpr (KEY == 'd') return compare_dates(a, b);
  if constexpr (KEY == 's') return bytes_compare(a.size, b.size, sizeof a.size);
  if constexpr (KEY == 'g') {
    int d = static_cast<uint8_t>(a.drive[0]) - static_cast<uint8_t>(b.drive[0]);
    if (d != 0) return -d;
    return -(static_cast<int>(a.group) - static_cast<int>(b.group));
  }
  if constexpr (KEY == 'e') return -bytes_compare(a.ext, b.ext, EXT_LENGTH);
  if constexpr (KEY == 'a') return -(static_cast<int>(a.attribute) - static_cast<int>(b.attribute));
  if constexpr (KEY == 'x') return -bytes_compare(a.description, b.description, DESCRIPTION_LENGTH);
  return 0;
}

// The whole chain: key, name ascending, then (unless the key already
// compared them) the higher drive letter and the higher extension first.
template <char KEY>
inline int compare_keyed(const FileEntry& a, const FileEntry& b) {
  int d = primary<KEY>(a, b);
  if (d != 0) return d;
  d = bytes_compare(a.name, b.name, NAME_LENGTH);
  if (d != 0) return -d;
  if constexpr (KEY != 'g') {
    d = static_cast<uint8_t>(a.drive[0]) - static_cast<uint8_t>(b.drive[0]);
    if (d != 0) return d;
  }
  if constexpr (KEY != 'e') {
    d = bytes_compare(a.ext, b.ext, EXT_LENGTH);
    if (d != 0) return d;
  }
  return 0;
}

template <char KEY>
void sort_table(Handle* table, uint32_t n) {
  std::sort(table, table + n,
            [](Handle a, Handle b) { return compare_keyed<KEY>(entry_at(a), entry_at(b)) > 0; });
}

struct KeySorter {
  char key;
  void (*sort)(Handle* table, uint32_t n);
  int (*compare)(const FileEntry& a, const FileEntry& b);
};

// Any other key sorts by name alone, as n does.
constexpr KeySorter KEY_SORTERS[] = {
    {'d', sort_table<'d'>, compare_keyed<'d'>}, {'s', sort_table<'s'>, compare_keyed<'s'>},
    {'g', sort_table<'g'>, compare_keyed<'g'>}, {'e', sort_table<'e'>, compare_keyed<'e'>},
    {'a', sort_table<'a'>, compare_keyed<'a'>}, {'x', sort_table<'x'>, compare_keyed<'x'>},
    {'n', sort_table<'n'>, compare_keyed<'n'>},
};

const KeySorter& sorter_for(char key) {
  for (const KeySorter& s : KEY_SORTERS) {
    if (s.key == key) return s;
  }
  return KEY_SORTERS[sizeof KEY_SORTERS / sizeof KEY_SORTERS[0] - 1];
}

void relink(Level& level, const Handle* table, uint32_t n) {
  Handle prev = 0;
  for (uint32_t i = 0; i < n; ++i) {
    FileEntry& e = entry_at(table[i]);
    e.prev = prev;
    if (prev != 0) entry_at(prev).next = table[i];
    prev = table[i];
  }
  entry_at(prev).next = 0;
  level.first_entry = table[0];
  level.last_entry = prev;
}

}  // namespace

int compare_entries(const FileEntry& a, const FileEntry& b, char key) { return sign(sorter_for(key).compare(a, b)); }

void sort_list() {
  Level& level = *current_level;
  uint32_t n = 0;
  for (Handle e = level.first_entry; e != 0; e = entry_at(e).next) ++n;
  // Paragraphs the table takes beyond mem_fnext, counted as for any table in
  // the free space; the last paragraph is part of the free space.
  const uint64_t paragraphs = (static_cast<uint64_t>(sizeof(Handle)) * n) / PARAGRAPH;
  if (mem_fnext == 0 || static_cast<uint64_t>(mem_fnext) + paragraphs > arena_last) {
    set_entry_message(cursor_entry, ERR_NO_SORT_TABLE);
    return;
  }
  if (n < 2) return;
  Handle* table = reinterpret_cast<Handle*>(far_pointer(scratch_start()));
  uint32_t i = 0;
  for (Handle e = level.first_entry; e != 0; e = entry_at(e).next) table[i++] = e;
  table[n] = 0;
  sorter_for(static_cast<char>(level.sort_key)).sort(table, n);
  relink(level, table, n);
}

int sort_command(const char* text, Handle) {
  Level& level = *current_level;
  const uint8_t key = static_cast<uint8_t>(text[0] != '\0' && text[1] != '\0' ? text[2] : '\0');
  if (key == level.sort_key) return 0;
  mark_busy();
  level.sort_key = key;
  sort_list();
  cursor_entry = top_entry = level.first_entry;
  bottom_entry = level.last_entry;
  painted_top_entry = 0;
  return 0;
}

}  // namespace kivo
