// A record is [length][name][disk length][disk name], lengths in two bytes;
// a disk length of 0 means "as shown" (a host name is never empty).
// References are the record's offset plus one.
#include "core/host_names.h"

#include <string>

#include "core/state.h"

namespace kivo {

namespace {

// Made on first use: the state reset, which empties it, runs from another
// file's static initialiser, before this file's would have built it.
std::string& pool() {
  static std::string names;
  return names;
}
size_t live_bytes = 0;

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
  if (pool().size() + 4 + shown.size() + disk.size() >= UINT32_MAX) return 0;
  uint32_t ref = static_cast<uint32_t>(pool().size() + 1);
  append_length(shown.size());
  pool() += shown;
  append_length(disk.size());
  pool() += disk;
  live_bytes += 4 + shown.size() + disk.size();
  return ref;
}

void drop(uint32_t ref) {
  if (ref != 0) live_bytes -= record_size(ref);
}

// Every level's entries copy their records into a fresh pool.
void compact() {
  std::string old;
  old.swap(pool());
  live_bytes = 0;
  for (Level& level : level_stack.levels) {
    for (Handle h = level.first_entry; h != 0; h = entry_at(h).next) {
      FileEntry& e = entry_at(h);
      if (e.host_name == 0) continue;
      std::string_view shown, disk;
      parts(old, e.host_name - 1, &shown, &disk);
      e.host_name = append(shown, disk);
    }
  }
}

std::string_view cut(std::string_view name) {
  return name.size() > HOST_NAME_EDIT_LIMIT ? name.substr(0, HOST_NAME_EDIT_LIMIT) : name;
}

}  // namespace

std::string_view host_name_of(const FileEntry& e) {
  if (e.host_name == 0) return {};
  std::string_view shown, disk;
  parts(pool(), e.host_name - 1, &shown, &disk);
  return shown;
}

std::string_view host_disk_name_of(const FileEntry& e) {
  if (e.host_name == 0) return {};
  std::string_view shown, disk;
  parts(pool(), e.host_name - 1, &shown, &disk);
  return disk.empty() ? shown : disk;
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
}

void reset_host_names() {
  pool().clear();
  live_bytes = 0;
}

size_t host_name_pool_bytes(size_t* live) {
  if (live != nullptr) *live = live_bytes;
  return pool().size();
}

}  // namespace kivo
