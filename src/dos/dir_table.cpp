// Directory tables: a host directory read whole into its 8.3 view.  One pass
// of getdents collects the names; they are sorted into host byte order and
// packed as records; the pool gives each its first DOS name; one ordered pass
// then makes the DOS names unique (the entry first in host byte order keeps a
// name, later ones take aliases) and notes in each record which alias it
// took.  A table keeps only the records, each name's start shared with the
// name before, and an index by DOS name: about 18 bytes for a camera's name
// of 23, so that a directory of a million files fits beside its list; DOS
// names are computed again from the host names when asked for, and metadata
// is read by search_runs.cpp only when a search needs it.  Tables are cached
// per host directory in a small bounded cache, and this table is what
// resolves a DOS name back to its host name.  This file holds the table's
// DOS names and its index; dir_table_read.cpp reads a directory,
// dir_table_sort.cpp sorts its names, dir_table_cache.cpp keeps the cache.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>

#include "dos/dir_table_parts.h"
#include "dos/dos.h"
#include "dos/dos_internal.h"

namespace kivo::dos {

using namespace table_parts;

namespace {

uint32_t fcb_hash(const char* name) {
  uint32_t h = 2166136261u;
  for (int i = 0; i < 11; ++i) {
    h ^= static_cast<uint8_t>(name[i]);
    h *= 16777619u;
  }
  return h ^ (h >> 15);
}

// The index has room for a fifth more than its entries, and any size.
size_t home_slot(uint32_t hash, size_t slots) {
  return static_cast<size_t>((static_cast<uint64_t>(hash) * slots) >> 32);
}

// A slot holds entry + 1 in its low entry_bits and, in the bits above, a tag
// of the DOS name's hash, so that a probe makes a host name again only for
// a slot whose tag matches.
uint32_t entry_mask(uint32_t entry_bits) { return entry_bits >= 32 ? ~0u : (1u << entry_bits) - 1; }

uint32_t tag_of(uint32_t hash, uint32_t entry_bits) {
  if (entry_bits >= 32) return 0;
  return ((hash * 0x9E3779B1u) >> entry_bits) << entry_bits;
}

// A host name that its DOS name writes exactly (upper case, 8.3).
bool written_as_own_dos_name(std::string_view host) {
  if (!is_dos_name(host)) return false;
  for (char c : host)
    if (c >= 'a' && c <= 'z') return false;
  return true;
}

bool index_insert(DirTable& t, const char* dos_names, uint32_t entry) {
  const char* name = dos_names + static_cast<size_t>(entry) * 11;
  const uint32_t hash = fcb_hash(name);
  const uint32_t mask = entry_mask(t.index_entry_bits);
  const uint32_t tag = tag_of(hash, t.index_entry_bits);
  std::vector<uint32_t>& index = t.index;
  size_t slots = index.size();
  for (size_t slot = home_slot(hash, slots);; slot = slot + 1 == slots ? 0 : slot + 1) {
    const uint32_t held = index[slot];
    if (held == 0) {
      index[slot] = tag | (entry + 1);
      return true;
    }
    if ((held & ~mask) == tag &&
        std::memcmp(dos_names + static_cast<size_t>((held & mask) - 1) * 11, name, 11) == 0)
      return false;
  }
}

}  // namespace

namespace table_parts {

// The ordered pass: each entry keeps its name unless an earlier one holds it.
void make_names_unique(DirTable& t, const std::vector<uint32_t>& starts, char* dos_names,
                       const uint8_t* from_store) {
  t.index.assign(t.count + t.count / 4 + 1, 0);
  t.index_entry_bits = static_cast<uint32_t>(std::bit_width(t.count));
  for (uint32_t i = 0; i < t.count; ++i) {
    if (index_insert(t, dos_names, i)) {
      if (from_store != nullptr && from_store[i] != 0) {
        t.records[starts[i]] = STORE_NAME;
        std::memcpy(t.store_names[starts[i]].fcb, dos_names + static_cast<size_t>(i) * 11, 11);
      }
      continue;
    }
    char* name = dos_names + static_cast<size_t>(i) * 11;
    char base[11];
    std::memcpy(base, name, 11);
    uint32_t record = starts[i];
    NameRoom room;
    const std::string_view host = t.host_name(record, room);
    if (!t.own_name_taken) t.own_name_taken = written_as_own_dos_name(host);
    for (uint32_t attempt = 0;; ++attempt) {
      alias_dos_name(host, attempt, name);
      if (std::memcmp(base, name, 11) == 0) continue;
      if (!index_insert(t, dos_names, i)) continue;
      if (attempt + 1 < STORE_NAME) {
        t.records[record] = static_cast<uint8_t>(attempt + 1);
      } else {
        t.records[record] = LONG_ATTEMPT;
        t.long_attempts[record] = attempt;
      }
      break;
    }
  }
}

}  // namespace table_parts

namespace {

std::atomic<uint64_t> table_serial{0};
std::atomic<bool> whole_names{false};

// The name made last on this thread, so that a walk in order makes each
// from the one before rather than from its restart.
// Zero-initialised as every thread's own, with no initialiser to run on
// each use (no table has serial 0).
struct LastName {
  uint64_t serial;
  uint32_t record;
  uint8_t length;
  char bytes[255];
};
thread_local LastName last_name;
constexpr uint32_t NEAR_BYTES = 1024;

}  // namespace

uint64_t next_table_serial() { return table_serial.fetch_add(1, std::memory_order_relaxed) + 1; }

void keep_whole_names(bool whole) { whole_names.store(whole, std::memory_order_relaxed); }

bool keeping_whole_names() { return whole_names.load(std::memory_order_relaxed); }

std::string_view DirTable::front_coded_name(uint32_t record, NameRoom& room) const {
  // The name is made in the thread's own copy, then copied once to room.
  LastName& last = last_name;
  uint32_t from;
  // A walk that passes over a few entries (those a search does not want)
  // still goes on from the name made before.
  if (last.serial == serial && last.record <= record && record - last.record <= NEAR_BYTES) {
    from = last.record;
  } else {
    // The restart at or before the record, which holds its name whole.
    from = *(std::upper_bound(restarts.begin(), restarts.end(), record) - 1);
    last.length = records[from + 2];
    std::memcpy(last.bytes, records.data() + from + RECORD_HEADER, last.length);
  }
  while (from != record) {
    from = next_record(from);
    const uint8_t* r = records.data() + from;
    std::memcpy(last.bytes + r[1], r + RECORD_HEADER, r[2]);
    last.length = static_cast<uint8_t>(r[1] + r[2]);
  }
  last.serial = serial;
  last.record = record;
  std::memcpy(room.bytes, last.bytes, last.length);
  return std::string_view(room.bytes, last.length);
}

uint32_t DirTable::entry_record(uint32_t entry, NameRoom& room, std::string_view* name) const {
  uint32_t record = restarts[entry / RESTART_EVERY];
  uint32_t steps = entry % RESTART_EVERY;
  if (whole_names) {
    for (; steps > 0; --steps) record = next_record(record);
    *name = host_name(record, room);
    return record;
  }
  size_t length = records[record + 2];
  std::memcpy(room.bytes, records.data() + record + RECORD_HEADER, length);
  for (; steps > 0; --steps) {
    record = next_record(record);
    const uint8_t* r = records.data() + record;
    std::memcpy(room.bytes + r[1], r + RECORD_HEADER, r[2]);
    length = static_cast<size_t>(r[1]) + r[2];
  }
  *name = std::string_view(room.bytes, length);
  return record;
}

void DirTable::dos_name(uint32_t record, FcbName out) const {
  NameRoom room;
  dos_name_of(record, host_name(record, room), out);
}

void DirTable::dos_name_of(uint32_t record, std::string_view name, FcbName out) const {
  uint8_t code = records[record] & ALIAS_CODE;
  if (is_dot_entry(name)) {
    dot_fcb(name, out);
  } else if (code == 0) {
    base_dos_name(name, out);
  } else if (code == STORE_NAME) {
    std::memcpy(out, store_names.at(record).fcb, 11);
  } else {
    alias_dos_name(name, code == LONG_ATTEMPT ? long_attempts.at(record) : code - 1u, out);
  }
}

uint32_t DirTable::find(const FcbName dos_name) const {
  if (index.empty()) return NO_RECORD;
  const uint32_t hash = fcb_hash(dos_name);
  const uint32_t mask = entry_mask(index_entry_bits);
  const uint32_t tag = tag_of(hash, index_entry_bits);
  size_t slots = index.size();
  for (size_t slot = home_slot(hash, slots); index[slot] != 0; slot = slot + 1 == slots ? 0 : slot + 1) {
    if ((index[slot] & ~mask) != tag) continue;
    NameRoom room;
    std::string_view host;
    uint32_t record = entry_record((index[slot] & mask) - 1, room, &host);
    char name[11];
    dos_name_of(record, host, name);
    if (std::memcmp(name, dos_name, 11) == 0) return gone(record) ? NO_RECORD : record;
  }
  return NO_RECORD;
}

const DirTable::Added* DirTable::find_added(const FcbName dos_name) const {
  if (added.empty()) return nullptr;
  auto it = added_index.find(std::string(dos_name, 11));
  return it == added_index.end() ? nullptr : &added[it->second];
}

size_t DirTable::bytes() const {
  // The records' room past their size is never touched, and takes no memory.
  size_t total = sizeof *this + host_path.capacity() + records.size() + restarts.capacity() * sizeof(uint32_t) +
                 index.capacity() * sizeof(uint32_t) + run.capacity() * sizeof(SearchEntry) +
                 long_attempts.size() * 2 * sizeof(uint64_t) +
                 store_names.size() * (sizeof(ShortName) + 3 * sizeof(uint64_t)) +
                 (read_dos_names ? static_cast<size_t>(count) * 11 : 0);
  for (const auto& a : added) total += sizeof a + a.host_name.capacity() + 48;  // and its index node
  return total;
}

}  // namespace kivo::dos
