// A record is [length][name][disk length][disk name]; a disk length of 0
// means "as shown" (a host name is never empty).  References are the
// record's offset plus one.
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

size_t record_size(uint32_t ref) {
  size_t at = ref - 1;
  size_t n = static_cast<uint8_t>(pool()[at]);
  size_t d = static_cast<uint8_t>(pool()[at + 1 + n]);
  return 2 + n + d;
}

uint32_t append(std::string_view shown, std::string_view disk) {
  if (pool().size() + 2 + shown.size() + disk.size() >= UINT32_MAX) return 0;
  uint32_t ref = static_cast<uint32_t>(pool().size() + 1);
  pool() += static_cast<char>(shown.size());
  pool() += shown;
  pool() += static_cast<char>(disk.size());
  pool() += disk;
  live_bytes += 2 + shown.size() + disk.size();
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
      size_t at = e.host_name - 1;
      size_t n = static_cast<uint8_t>(old[at]);
      size_t d = static_cast<uint8_t>(old[at + 1 + n]);
      e.host_name = append(std::string_view(old).substr(at + 1, n), std::string_view(old).substr(at + 2 + n, d));
    }
  }
}

std::string_view cut(std::string_view name) {
  return name.size() > HOST_NAME_LIMIT ? name.substr(0, HOST_NAME_LIMIT) : name;
}

}  // namespace

std::string_view host_name_of(const FileEntry& e) {
  if (e.host_name == 0) return {};
  size_t at = e.host_name - 1;
  return std::string_view(pool()).substr(at + 1, static_cast<uint8_t>(pool()[at]));
}

std::string_view host_disk_name_of(const FileEntry& e) {
  if (e.host_name == 0) return {};
  size_t at = e.host_name - 1;
  size_t n = static_cast<uint8_t>(pool()[at]);
  size_t d = static_cast<uint8_t>(pool()[at + 1 + n]);
  if (d == 0) return std::string_view(pool()).substr(at + 1, n);
  return std::string_view(pool()).substr(at + 2 + n, d);
}

void set_host_name(FileEntry& e, std::string_view name) {
  name = cut(name);
  std::string disk(e.host_name != 0 ? host_disk_name_of(e) : name);
  drop(e.host_name);
  e.host_name = append(name, disk == name ? std::string_view() : std::string_view(disk));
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
