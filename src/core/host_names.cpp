// A record is [length][name][disk length][disk name], lengths in two bytes;
// a disk length of 0 means "as shown" (a host name is never empty).
// References are the record's offset plus one.  A reference with the top bit
// set is a shared name instead: the blocks of shared names are laid side by
// side in a space of their own, each from its base on, and the reference is
// SHARED_REF plus the base plus the record's offset in its block.
#include "core/host_names.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/state.h"

namespace kivo {

namespace {

constexpr uint32_t SHARED_REF = 0x80000000u;

// Made on first use: the state reset, which empties it, runs from another
// file's static initialiser, before this file's would have built it.
std::string& pool() {
  static std::string names;
  return names;
}
size_t live_bytes = 0;

struct Block {
  uint32_t base;
  SharedNames names;
  size_t live;  // entries that refer to it, as counted; checked before letting go
};
// Ordered by base; bases only grow, until no block is held.
std::vector<Block>& blocks() {
  static std::vector<Block> held;
  return held;
}
uint32_t next_base = 0;
bool sweep_due = false;

bool is_shared(uint32_t ref) { return (ref & SHARED_REF) != 0; }

Block& block_of(uint32_t ref) {
  const uint32_t at = ref - SHARED_REF;
  auto& held = blocks();
  auto it = std::upper_bound(held.begin(), held.end(), at, [](uint32_t v, const Block& b) { return v < b.base; });
  return *(it - 1);
}

std::string_view shared_name(uint32_t ref) {
  const Block& b = block_of(ref);
  const uint8_t* record = b.names.bytes + (ref - SHARED_REF - b.base);
  return {reinterpret_cast<const char*>(record + 1), record[0]};
}

size_t length_at(const std::string& from, size_t at) {
  return static_cast<uint8_t>(from[at]) | static_cast<size_t>(static_cast<uint8_t>(from[at + 1])) << 8;
}

void append_length(size_t n) {
  pool() += static_cast<char>(n & 0xFF);
  pool() += static_cast<char>(n >> 8);
}

// The shown and the disk name of the record at offset at of from.
void parts(const std::string& from, size_t at, std::string_view* shown, std::string_view* disk) {
  size_t n = length_at(from, at);
  size_t d = length_at(from, at + 2 + n);
  *shown = std::string_view(from).substr(at + 2, n);
  *disk = std::string_view(from).substr(at + 4 + n, d);
}

size_t record_size(uint32_t ref) {
  std::string_view shown, disk;
  parts(pool(), ref - 1, &shown, &disk);
  return 4 + shown.size() + disk.size();
}

uint32_t append(std::string_view shown, std::string_view disk) {
  if (pool().size() + 4 + shown.size() + disk.size() >= SHARED_REF) return 0;
  uint32_t ref = static_cast<uint32_t>(pool().size() + 1);
  append_length(shown.size());
  pool() += shown;
  append_length(disk.size());
  pool() += disk;
  live_bytes += 4 + shown.size() + disk.size();
  return ref;
}

void drop(uint32_t ref) {
  if (ref == 0) return;
  if (!is_shared(ref)) {
    live_bytes -= record_size(ref);
    return;
  }
  Block& b = block_of(ref);
  if (b.live > 0) --b.live;
  if (b.live == 0) sweep_due = true;
}

// Every level's entries copy their records into a fresh pool.
void compact() {
  std::string old;
  old.swap(pool());
  live_bytes = 0;
  for (Level& level : level_stack.levels) {
    for (Handle h = level.first_entry; h != 0; h = entry_at(h).next) {
      FileEntry& e = entry_at(h);
      if (e.host_name == 0 || is_shared(e.host_name)) continue;
      std::string_view shown, disk;
      parts(old, e.host_name - 1, &shown, &disk);
      e.host_name = append(shown, disk);
    }
  }
}

// The blocks that no entry of any level refers to are let go.  The entries
// are counted afresh rather than trusting the counts, which only say when
// to look: a block let go too early would leave names that point nowhere.
void sweep() {
  sweep_due = false;
  auto& held = blocks();
  for (Block& b : held) b.live = 0;
  for (Level& level : level_stack.levels)
    for (Handle h = level.first_entry; h != 0; h = entry_at(h).next)
      if (is_shared(entry_at(h).host_name)) ++block_of(entry_at(h).host_name).live;
  held.erase(std::remove_if(held.begin(), held.end(), [](const Block& b) { return b.live == 0; }), held.end());
  if (held.empty()) next_base = 0;
}

std::string_view cut(std::string_view name) {
  return name.size() > HOST_NAME_EDIT_LIMIT ? name.substr(0, HOST_NAME_EDIT_LIMIT) : name;
}

}  // namespace

std::string_view host_name_of(const FileEntry& e) {
  if (e.host_name == 0) return {};
  if (is_shared(e.host_name)) return shared_name(e.host_name);
  std::string_view shown, disk;
  parts(pool(), e.host_name - 1, &shown, &disk);
  return shown;
}

std::string_view host_disk_name_of(const FileEntry& e) {
  if (e.host_name == 0) return {};
  if (is_shared(e.host_name)) return shared_name(e.host_name);
  std::string_view shown, disk;
  parts(pool(), e.host_name - 1, &shown, &disk);
  return disk.empty() ? shown : disk;
}

void share_host_name(FileEntry& e, const SharedNames& names, uint32_t at) {
  release_host_name(e);
  auto& held = blocks();
  Block* block = nullptr;
  for (auto it = held.rbegin(); it != held.rend(); ++it) {
    if (it->names.bytes == names.bytes && it->names.owner == names.owner) {
      block = &*it;
      break;
    }
  }
  if (block == nullptr) {
    // The space of shared references is full: the name is copied instead.
    if (names.size >= SHARED_REF - next_base) {
      const uint8_t* record = names.bytes + at;
      e.host_name = append(std::string_view(reinterpret_cast<const char*>(record + 1), record[0]), {});
      return;
    }
    held.push_back(Block{next_base, names, 0});
    next_base += static_cast<uint32_t>(names.size);
    block = &held.back();
  }
  ++block->live;
  e.host_name = SHARED_REF + block->base + at;
}

void set_host_name(FileEntry& e, std::string_view name) {
  // A list being read: the name comes from outside the pool, and is the
  // name on disk too.
  const std::string& names = pool();
  if (e.host_name == 0 && (name.data() < names.data() || name.data() >= names.data() + names.size())) {
    e.host_name = append(cut(name), {});
    return;
  }
  // Copies first: both may point into the pool, which append may move.
  std::string shown(cut(name));
  std::string disk(e.host_name != 0 ? host_disk_name_of(e) : std::string_view(shown));
  drop(e.host_name);
  e.host_name = append(shown, disk == shown ? std::string_view() : std::string_view(disk));
}

void host_name_settled(FileEntry& e, std::string_view on_disk) {
  on_disk = cut(on_disk);
  std::string keep(on_disk);
  drop(e.host_name);
  e.host_name = append(keep, {});
}

void release_host_name(FileEntry& e) {
  drop(e.host_name);
  e.host_name = 0;
}

void compact_host_names() {
  if (pool().size() > (size_t{1} << 20) && live_bytes * 2 < pool().size()) compact();
  if (sweep_due) sweep();
}

void reset_host_names() {
  pool().clear();
  live_bytes = 0;
  blocks().clear();
  next_base = 0;
  sweep_due = false;
}

size_t host_name_pool_bytes(size_t* live) {
  if (live != nullptr) *live = live_bytes;
  return pool().size();
}

size_t shared_host_name_blocks() { return blocks().size(); }

}  // namespace kivo
