// Sorting a list.  The level's entries stay where they are: a table of their
// handles, laid in the arena's free space without being carved, is sorted
// (radix passes, then comparisons) and the list is relinked in the table's
// order.  No entry is copied and the only memory used is the table's, one
// handle per entry and a 0 after them; when the free space cannot hold it
// the list keeps its order.
//
// Dates read two-digit years with the pivot 80 (80-99 are 1980-1999, 00-79
// 2000-2079), so a file of 2001 is newer than one of 1999.  Entries the key
// cannot tell apart come out in any order.
#include "lists/sort.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>

#include "core/message_codes.h"
#include "core/state.h"
#include "core/entries.h"
#include "core/host_names.h"
#include "core/utf8_text.h"

namespace kivo {

namespace {

// Unsigned byte-wise comparison of n bytes: > 0 when a is greater.  The
// fields compared are short and of fixed length, so they are read as
// big-endian words rather than handed to memcmp byte by byte.
inline uint64_t load_be64(const void* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return __builtin_bswap64(v);
}

inline uint32_t load_be32(const void* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return __builtin_bswap32(v);
}

inline uint32_t load_be24(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return static_cast<uint32_t>(b[0]) << 16 | static_cast<uint32_t>(b[1]) << 8 | b[2];
}

template <class T>
inline int three_way(T a, T b) {
  return (a > b) - (a < b);
}

inline int bytes_compare(const void* a, const void* b, size_t n) {
  if (n == 8) return three_way(load_be64(a), load_be64(b));
  if (n == 4) return three_way(load_be32(a), load_be32(b));
  if (n == 3) return three_way(load_be24(a), load_be24(b));
  const uint8_t* x = static_cast<const uint8_t*>(a);
  const uint8_t* y = static_cast<const uint8_t*>(b);
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    int d = three_way(load_be64(x + i), load_be64(y + i));
    if (d != 0) return d;
  }
  for (; i < n; ++i) {
    if (x[i] != y[i]) return x[i] > y[i] ? 1 : -1;
  }
  return 0;
}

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
  if constexpr (KEY == 's') {
    int d = static_cast<int>(a.size_top) - static_cast<int>(b.size_top);
    return d != 0 ? d : bytes_compare(a.size, b.size, sizeof a.size);
  }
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

// Each key's order is also the byte order of a string made from the entry's
// fields: the key's bytes (flipped where the order is descending), the name,
// then the drive and the extension flipped.  A most-significant-byte radix
// pass over that string splits the table into buckets in place; buckets that
// are small enough are finished by comparison.  Each pass reads every entry
// once, where a comparison sort alone would read it at every one of its
// ~17 levels, from all over the arena.
constexpr uint8_t YEAR_BYTE = 0xFF;  // not an offset: the year read with its pivot
constexpr int MAX_KEY_BYTES = 64;
constexpr uint32_t FINISH_BY_COMPARISON = 64;
constexpr uint32_t PREFETCH_AHEAD = 16;

struct KeyBytes {
  int length = 0;
  uint8_t offset[MAX_KEY_BYTES];
  uint8_t flip[MAX_KEY_BYTES];
  // How many key bytes from here on lie side by side in the entry (0 for
  // the year), so that two entries are compared for equality a word at a
  // time: flipping a byte does not change whether two bytes are equal.
  uint8_t run[MAX_KEY_BYTES];

  void find_runs() {
    for (int d = length - 1; d >= 0; --d) {
      if (offset[d] == YEAR_BYTE) {
        run[d] = 0;
      } else {
        const bool next = d + 1 < length && offset[d + 1] != YEAR_BYTE && offset[d + 1] == offset[d] + 1;
        run[d] = static_cast<uint8_t>(next ? run[d + 1] + 1 : 1);
      }
    }
  }

  void add(size_t field, int bytes, bool descending) {
    for (int i = 0; i < bytes; ++i) {
      offset[length] = static_cast<uint8_t>(field + static_cast<size_t>(i));
      flip[length++] = descending ? 0xFF : 0x00;
    }
  }
};

template <char KEY>
KeyBytes key_bytes() {
  KeyBytes k;
  if constexpr (KEY == 'd') {
    k.offset[0] = YEAR_BYTE;
    k.flip[0] = 0xFF;
    k.length = 1;
    k.add(offsetof(FileEntry, month), 4, true);  // month, day, hour, minute
  }
  if constexpr (KEY == 's') {
    k.add(offsetof(FileEntry, size_top), 1, true);
    k.add(offsetof(FileEntry, size), sizeof(FileEntry::size), true);
  }
  if constexpr (KEY == 'g') {
    k.add(offsetof(FileEntry, drive), 1, false);
    k.add(offsetof(FileEntry, group) + 1, 1, false);  // little-endian: high byte first
    k.add(offsetof(FileEntry, group), 1, false);
  }
  if constexpr (KEY == 'e') k.add(offsetof(FileEntry, ext), EXT_LENGTH, false);
  if constexpr (KEY == 'a') k.add(offsetof(FileEntry, attribute), 1, false);
  if constexpr (KEY == 'x') k.add(offsetof(FileEntry, description), DESCRIPTION_LENGTH, false);
  k.add(offsetof(FileEntry, name), NAME_LENGTH, false);
  if constexpr (KEY != 'g') k.add(offsetof(FileEntry, drive), 1, true);
  if constexpr (KEY != 'e') k.add(offsetof(FileEntry, ext), EXT_LENGTH, true);
  k.find_runs();
  return k;
}

static_assert(sizeof(FileEntry) <= YEAR_BYTE, "every field offset fits a byte and differs from YEAR_BYTE");

// The arena does not move during a sort: entries are addressed from its
// base directly rather than through a call per access.
struct EntryAddress {
  const uint8_t* base;
  Handle first;
  const FileEntry& operator()(Handle h) const {
    return *reinterpret_cast<const FileEntry*>(base + static_cast<size_t>(h - first) * PARAGRAPH);
  }
};

// In an arena of fewer than 2^24 paragraphs (256 MiB) a handle leaves the
// top byte of its table slot free.  Each radix pass then reads every entry
// once and keeps the byte it sorts by in that slot, so that carrying handles
// to their buckets reads the table alone; the bytes are cleared before the
// table is used.  The table itself stays one handle per entry.
constexpr uint32_t CACHE_SHIFT = 24;
constexpr Handle HANDLE_BITS = (Handle{1} << CACHE_SHIFT) - 1;

template <char KEY, bool CACHED>
class RadixSort {
 public:
  explicit RadixSort(EntryAddress at) : at_(at), key_(key_bytes<KEY>()) {}

  void sort(Handle* t, uint32_t n, int depth) {
    for (;;) {
      if (n <= FINISH_BY_COMPARISON || depth >= key_.length) {
        const EntryAddress at = at_;
        std::sort(t, t + n,
                  [at](Handle a, Handle b) { return compare_keyed<KEY>(at(handle(a)), at(handle(b))) > 0; });
        return;
      }
      uint32_t count[256] = {};
      // While every entry so far has the first one's byte, how far beyond
      // it they all agree: when the table turns out to be one bucket
      // (an empty description, a common prefix), every byte the whole
      // bucket shares is skipped without another read of each entry.  The
      // first entry that differs ends the comparing.
      const uint8_t* first = raw(handle(t[0]));
      const int first_byte = byte(handle(t[0]), depth);
      int common = key_.length;
      bool one_bucket = true;
      for (uint32_t i = 0; i < n; ++i) {
        if (i + PREFETCH_AHEAD < n) __builtin_prefetch(&at_(handle(t[i + PREFETCH_AHEAD])));
        const Handle h = handle(t[i]);
        const int b = byte(h, depth);
        if constexpr (CACHED) t[i] = h | static_cast<Handle>(b) << CACHE_SHIFT;
        ++count[b];
        if (one_bucket) {
          if (b != first_byte) {
            one_bucket = false;
          } else if (common > depth + 1) {
            common = agreement(raw(h), first, depth + 1, common);
          }
        }
      }
      if (one_bucket) {
        // Nothing moves at this byte nor at the ones all share.
        depth = common;
        continue;
      }
      uint32_t next[256];
      uint32_t end[256];
      uint32_t sum = 0;
      for (int b = 0; b < 256; ++b) {
        next[b] = sum;
        sum += count[b];
        end[b] = sum;
      }
      // Each misplaced handle is carried to its bucket, swapping out the
      // one there, until the handle in hand belongs where it was taken.
      for (int b = 0; b < 256; ++b) {
        while (next[b] < end[b]) {
          Handle h = t[next[b]];
          int hb = bucket(h, depth);
          while (hb != b) {
            std::swap(h, t[next[hb]++]);
            hb = bucket(h, depth);
          }
          t[next[b]++] = h;
        }
      }
      uint32_t begin = 0;
      for (const uint32_t n : count) {
        if (n > 1) sort(t + begin, n, depth + 1);
        begin += n;
      }
      return;
    }
  }

  static Handle handle(Handle slot) {
    if constexpr (CACHED) return slot & HANDLE_BITS;
    return slot;
  }

 private:
  // The byte of this pass: kept in the slot, or read from the entry.
  int bucket(Handle slot, int depth) const {
    if constexpr (CACHED) return static_cast<int>(slot >> CACHE_SHIFT);
    return byte(slot, depth);
  }

  const uint8_t* raw(Handle h) const { return reinterpret_cast<const uint8_t*>(&at_(h)); }

  // The first key byte in [from, limit) where entries e and f differ, or
  // limit: side-by-side bytes a word at a time.
  int agreement(const uint8_t* e, const uint8_t* f, int from, int limit) const {
    int d = from;
    while (d < limit) {
      const uint8_t offset = key_.offset[d];
      if (offset == YEAR_BYTE) {
        if (year_since_1980(e[offsetof(FileEntry, year)]) != year_since_1980(f[offsetof(FileEntry, year)]))
          return d;
        ++d;
        continue;
      }
      const int n = std::min<int>(key_.run[d], limit - d);
      int k = 0;
      for (; k + 8 <= n; k += 8) {
        uint64_t a;
        uint64_t b;
        std::memcpy(&a, e + offset + k, sizeof a);
        std::memcpy(&b, f + offset + k, sizeof b);
        if (a != b) {
          const uint64_t x = a ^ b;
          return d + k +
                 (std::endian::native == std::endian::little ? __builtin_ctzll(x) : __builtin_clzll(x)) / 8;
        }
      }
      for (; k < n; ++k)
        if (e[offset + k] != f[offset + k]) return d + k;
      d += n;
    }
    return d;
  }

  int byte(Handle h, int depth) const {
    const uint8_t* e = reinterpret_cast<const uint8_t*>(&at_(h));
    const uint8_t offset = key_.offset[depth];
    const uint8_t v =
        offset == YEAR_BYTE ? static_cast<uint8_t>(year_since_1980(e[offsetof(FileEntry, year)])) : e[offset];
    return v ^ key_.flip[depth];
  }

  EntryAddress at_;
  KeyBytes key_;
};

// The first pass reads the entries in list order; prefetching a few slots
// ahead hides where they lie in the arena.
template <char KEY>
void sort_table(Handle* table, uint32_t n) {
  const EntryAddress at{far_pointer(arena.arena_base), arena.arena_base};
  if (arena.mem_fnext <= HANDLE_BITS) {
    RadixSort<KEY, true>(at).sort(table, n, 0);
    for (uint32_t i = 0; i < n; ++i) table[i] &= HANDLE_BITS;
  } else {
    RadixSort<KEY, false>(at).sort(table, n, 0);
  }
}

// The long-name view orders by host names: compared without case, then by
// bytes, and the extension is what follows the last dot (a dot file's
// leading dot starts no extension).  The other keys keep their order and
// end with the host name.  No radix pass here: the names live outside the
// entries, and a comparison sort reads each one from its pool.
std::string_view host_extension(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || name.find_first_not_of('.') > dot) return {};
  return name.substr(dot + 1);
}

template <char KEY>
int compare_long(const FileEntry& a, const FileEntry& b) {
  const std::string_view an = host_name_of(a);
  const std::string_view bn = host_name_of(b);
  int d = 0;
  if constexpr (KEY == 'e') {
    d = -utf8_compare_folded(host_extension(an), host_extension(bn));
  } else if constexpr (KEY != 'n') {
    d = primary<KEY>(a, b);
  }
  if (d != 0) return d;
  d = -utf8_compare_folded(an, bn);
  if (d != 0) return d;
  if constexpr (KEY != 'g') return static_cast<uint8_t>(a.drive[0]) - static_cast<uint8_t>(b.drive[0]);
  return 0;
}

template <char KEY>
void sort_long(Handle* table, uint32_t n) {
  std::sort(table, table + n, [](Handle a, Handle b) { return compare_long<KEY>(entry_at(a), entry_at(b)) > 0; });
}

struct KeySorter {
  char key;
  void (*sort)(Handle* table, uint32_t n);
  int (*compare)(const FileEntry& a, const FileEntry& b);
};

constexpr KeySorter LONG_NAME_SORTERS[] = {
    {'d', sort_long<'d'>, compare_long<'d'>}, {'s', sort_long<'s'>, compare_long<'s'>},
    {'g', sort_long<'g'>, compare_long<'g'>}, {'e', sort_long<'e'>, compare_long<'e'>},
    {'a', sort_long<'a'>, compare_long<'a'>}, {'x', sort_long<'x'>, compare_long<'x'>},
    {'n', sort_long<'n'>, compare_long<'n'>},
};

// Any other key sorts by name alone, as n does.
constexpr KeySorter KEY_SORTERS[] = {
    {'d', sort_table<'d'>, compare_keyed<'d'>}, {'s', sort_table<'s'>, compare_keyed<'s'>},
    {'g', sort_table<'g'>, compare_keyed<'g'>}, {'e', sort_table<'e'>, compare_keyed<'e'>},
    {'a', sort_table<'a'>, compare_keyed<'a'>}, {'x', sort_table<'x'>, compare_keyed<'x'>},
    {'n', sort_table<'n'>, compare_keyed<'n'>},
};

const KeySorter& sorter_for(char key) {
  const bool long_names = profile.options.longnames;
  const KeySorter* sorters = long_names ? LONG_NAME_SORTERS : KEY_SORTERS;
  const size_t count = long_names ? std::size(LONG_NAME_SORTERS) : std::size(KEY_SORTERS);
  for (size_t i = 0; i < count; ++i) {
    if (sorters[i].key == key) return sorters[i];
  }
  return sorters[count - 1];
}

void relink(Level& level, const Handle* table, uint32_t n) {
  ++entry_links_version;
  Handle prev = 0;
  for (uint32_t i = 0; i < n; ++i) {
    if (i + PREFETCH_AHEAD < n) __builtin_prefetch(far_pointer(table[i + PREFETCH_AHEAD]), 1);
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

int compare_entries(const FileEntry& a, const FileEntry& b, char key) {
  return sign(sorter_for(key).compare(a, b));
}

void sort_list() {
  Level& level = *level_stack.current_level;
  // The table may take (4 x n) / 16 paragraphs beyond mem_fnext, the last
  // paragraph included: as many handles as that leaves room for, with the 0
  // after them.  One walk fills it and counts; a longer list sorts nothing.
  uint64_t room = 0;
  if (arena.mem_fnext != 0 && arena.mem_fnext <= arena.arena_last) {
    const uint64_t beyond = static_cast<uint64_t>(arena.arena_last) - arena.mem_fnext;
    room = (beyond + 1) * PARAGRAPH / sizeof(Handle) - 1;
  }
  Handle* table = room > 0 ? reinterpret_cast<Handle*>(far_pointer(scratch_start())) : nullptr;
  uint64_t n = 0;
  for (Handle e = level.first_entry; e != 0; e = entry_at(e).next, ++n) {
    if (n < room) table[n] = e;
  }
  if (n > room || (sizeof(Handle) * n) / PARAGRAPH > static_cast<uint64_t>(arena.arena_last) - arena.mem_fnext) {
    set_entry_message(view.cursor_entry, ERR_SORT_MEMORY);
    return;
  }
  if (n < 2) return;
  table[n] = 0;
  sorter_for(static_cast<char>(level.sort_key)).sort(table, static_cast<uint32_t>(n));
  relink(level, table, static_cast<uint32_t>(n));
}

}  // namespace kivo
