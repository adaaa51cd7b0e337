// Directory tables: a host directory read whole into its 8.3 view.  One pass
// of getdents collects the names into one packed buffer; the pool reads each
// entry's metadata and first DOS name in parallel; one ordered pass then
// makes the DOS names unique (the entry first in host byte order keeps a
// name, later ones take aliases).  Tables are cached per host directory in a
// small bounded cache, and this table is what resolves a DOS name back to
// its host name.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <memory>

#include "dos/dos.h"
#include "dos/dos_internal.h"
#include "core/records.h"

namespace kivo::dos {
namespace {

constexpr size_t GETDENTS_BUFFER = 1 << 20;
constexpr size_t CACHED_TABLES = 8;
// Beyond this many cached entries the oldest tables are let go (the newest
// always stays).
constexpr size_t CACHED_ENTRIES = 400000;
constexpr size_t SEARCH_TABLES = 4;
constexpr size_t METADATA_CHUNK = 128;

int64_t directory_mtime(int fd) {
  struct statx sx {};
  if (statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_MTIME, &sx) != 0) return -1;
  return static_cast<int64_t>(sx.stx_mtime.tv_sec) * 1000000000LL + sx.stx_mtime.tv_nsec;
}

int64_t path_mtime(const char* path) {
  struct statx sx {};
  if (statx(AT_FDCWD, path, AT_STATX_DONT_SYNC, STATX_MTIME, &sx) != 0) return -1;
  return static_cast<int64_t>(sx.stx_mtime.tv_sec) * 1000000000LL + sx.stx_mtime.tv_nsec;
}

int64_t now_ns() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

struct LinuxDirent64 {
  uint64_t d_ino;
  int64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

std::vector<TablePtr> cache;           // oldest first
TablePtr searches[SEARCH_TABLES];      // tables of recent Find First calls
size_t next_search_slot = 0;
uint32_t next_table_id = 1;

uint32_t fcb_hash(const char* name) {
  uint32_t h = 2166136261u;
  for (int i = 0; i < 11; ++i) {
    h ^= static_cast<uint8_t>(name[i]);
    h *= 16777619u;
  }
  return h ^ (h >> 15);
}

struct MetadataJob {
  DirTable* table;
  int dirfd;
};

void read_metadata(void* context, size_t begin, size_t end) {
  auto* job = static_cast<MetadataJob*>(context);
  DirTable& t = *job->table;
  char path[PATH_MAX + NAME_MAX + 2];
  size_t dir_length = t.host_path.size();
  std::memcpy(path, t.host_path.data(), dir_length);
  if (dir_length == 0 || path[dir_length - 1] != '/') path[dir_length++] = '/';
  for (size_t i = begin; i < end; ++i) {
    DirEntry& e = t.entries[i];
    const char* name = t.names.data() + e.name_offset;
    bool dot_entry = e.name_length <= 2 && name[0] == '.' && (e.name_length == 1 || name[1] == '.');
    size_t length = e.name_length;
    if (dir_length + length >= sizeof path) {
      e.flags |= ENTRY_GONE;
      continue;
    }
    std::memcpy(path + dir_length, name, length + 1);
    EntryInfo info{};
    if (!read_entry_info(job->dirfd, name, path, !dot_entry && name[0] == '.', &info)) {
      e.flags |= ENTRY_GONE;
      continue;
    }
    e.attribute = info.attribute;
    e.time = info.time;
    e.date = info.date;
    e.size = info.size;
    if (dot_entry) {
      std::memset(e.dos_name, ' ', 11);
      std::memcpy(e.dos_name, name, length);
    } else {
      base_dos_name(std::string_view(name, length), e.dos_name);
    }
  }
}

// Collects every name but "." and ".." with one large getdents buffer.
bool collect_names(int fd, DirTable& t, int* err) {
  std::unique_ptr<char[]> buffer(new char[GETDENTS_BUFFER]);
  for (;;) {
    long n = syscall(SYS_getdents64, fd, buffer.get(), GETDENTS_BUFFER);
    if (n < 0) {
      *err = errno;
      return false;
    }
    if (n == 0) return true;
    for (long pos = 0; pos < n;) {
      auto* d = reinterpret_cast<LinuxDirent64*>(buffer.get() + pos);
      pos += d->d_reclen;
      const char* name = d->d_name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      size_t length = std::strlen(name);
      if (length == 0 || length > 255) continue;
      DirEntry e{};
      e.name_offset = static_cast<uint32_t>(t.names.size());
      e.name_length = static_cast<uint8_t>(length);
      t.names.insert(t.names.end(), name, name + length + 1);
      t.entries.push_back(e);
    }
  }
}

void add_dot_entry(DirTable& t, const char* name) {
  DirEntry e{};
  e.name_offset = static_cast<uint32_t>(t.names.size());
  e.name_length = static_cast<uint8_t>(std::strlen(name));
  t.names.insert(t.names.end(), name, name + e.name_length + 1);
  t.entries.push_back(e);
}

bool index_insert(std::vector<uint32_t>& index, const std::vector<DirEntry>& entries, uint32_t entry) {
  size_t mask = index.size() - 1;
  for (size_t slot = fcb_hash(entries[entry].dos_name) & mask;; slot = (slot + 1) & mask) {
    if (index[slot] == 0) {
      index[slot] = entry + 1;
      return true;
    }
    if (std::memcmp(entries[index[slot] - 1].dos_name, entries[entry].dos_name, 11) == 0) return false;
  }
}

// The ordered pass: each entry keeps its name unless an earlier one holds it.
void make_names_unique(DirTable& t) {
  size_t capacity = 16;
  while (capacity < t.entries.size() + t.entries.size() / 3 + 1) capacity <<= 1;
  t.index.assign(capacity, 0);
  for (uint32_t i = 0; i < t.entries.size(); ++i) {
    DirEntry& e = t.entries[i];
    if (index_insert(t.index, t.entries, i)) continue;
    char base[11];
    std::memcpy(base, e.dos_name, 11);
    for (uint32_t attempt = 0;; ++attempt) {
      alias_dos_name(t.host_name(e), attempt, e.dos_name);
      if (std::memcmp(base, e.dos_name, 11) == 0) continue;
      if (index_insert(t.index, t.entries, i)) break;
    }
  }
}

void remember(const TablePtr& table) {
  for (auto it = cache.begin(); it != cache.end(); ++it) {
    if ((*it)->host_path == table->host_path) {
      cache.erase(it);
      break;
    }
  }
  cache.push_back(table);
  size_t entries = 0;
  for (const auto& t : cache) entries += t->entries.size();
  while (cache.size() > 1 && (cache.size() > CACHED_TABLES || entries > CACHED_ENTRIES)) {
    entries -= cache.front()->entries.size();
    cache.erase(cache.begin());
  }
}

// Our own change moved the directory's time; the table is still current.
void refresh_mtime(DirTable& t) {
  t.mtime_ns = path_mtime(t.host_path.c_str());
  t.read_at_ns = now_ns();
}

}  // namespace

DirEntry* DirTable::find(const FcbName dos_name) {
  if (index.empty()) return nullptr;
  size_t mask = index.size() - 1;
  for (size_t slot = fcb_hash(dos_name) & mask; index[slot] != 0; slot = (slot + 1) & mask) {
    DirEntry& e = entries[index[slot] - 1];
    if (std::memcmp(e.dos_name, dos_name, 11) == 0) return (e.flags & ENTRY_GONE) ? nullptr : &e;
  }
  return nullptr;
}

const DirTable::Added* DirTable::find_added(const FcbName dos_name) const {
  if (added.empty()) return nullptr;
  auto it = added_index.find(std::string(dos_name, 11));
  return it == added_index.end() ? nullptr : &added[it->second];
}

size_t DirTable::bytes() const {
  size_t total = sizeof *this + host_path.capacity() + names.capacity() + entries.capacity() * sizeof(DirEntry) +
                 index.capacity() * sizeof(uint32_t);
  for (const auto& a : added) total += sizeof a + a.host_name.capacity() + 48;  // and its index node
  return total;
}

TablePtr read_directory(const std::string& host_path, bool is_root, uint16_t* error) {
  int fd = open(host_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    *error = error_from_errno(errno, DOS_PATH_NOT_FOUND);
    invalidate_directory(host_path);
    return nullptr;
  }
  auto table = std::make_shared<DirTable>();
  table->host_path = host_path;
  table->mtime_ns = directory_mtime(fd);
  table->read_at_ns = now_ns();
  table->is_root = is_root;
  if (!is_root) {
    add_dot_entry(*table, ".");
    add_dot_entry(*table, "..");
  }
  int err = 0;
  if (!collect_names(fd, *table, &err)) {
    close(fd);
    *error = error_from_errno(err, DOS_PATH_NOT_FOUND);
    return nullptr;
  }
  size_t first = is_root ? 0 : 2;
  const char* names = table->names.data();
  std::sort(table->entries.begin() + static_cast<ptrdiff_t>(first), table->entries.end(),
            [names](const DirEntry& a, const DirEntry& b) {
              int c = std::memcmp(names + a.name_offset, names + b.name_offset,
                                  std::min(a.name_length, b.name_length));
              return c != 0 ? c < 0 : a.name_length < b.name_length;
            });
  MetadataJob job{table.get(), fd};
  parallel_for(table->entries.size(), METADATA_CHUNK, read_metadata, &job);
  close(fd);
  // Entries that vanished while being read are not part of the directory.
  table->entries.erase(std::remove_if(table->entries.begin(), table->entries.end(),
                                      [](const DirEntry& e) { return (e.flags & ENTRY_GONE) != 0; }),
                       table->entries.end());
  table->entries.shrink_to_fit();
  table->names.shrink_to_fit();
  make_names_unique(*table);
  table->id = next_table_id++;
  if (next_table_id == 0) next_table_id = 1;
  remember(table);
  *error = DOS_OK;
  return table;
}

void hold_for_search(const TablePtr& table) {
  searches[next_search_slot] = table;
  next_search_slot = (next_search_slot + 1) % SEARCH_TABLES;
}

TablePtr directory_table(const std::string& host_path, bool is_root, uint16_t* error) {
  for (auto it = cache.begin(); it != cache.end(); ++it) {
    if ((*it)->host_path == host_path) {
      TablePtr t = *it;
      int64_t mtime = path_mtime(host_path.c_str());
      // Changed behind our back (a command ran, another program): read again.
      if (mtime != t->mtime_ns || t->is_root != is_root) break;
      cache.erase(it);
      cache.push_back(t);
      *error = DOS_OK;
      return t;
    }
  }
  return read_directory(host_path, is_root, error);
}

TablePtr recheck_directory(const TablePtr& table, uint16_t* error) {
  // Directory times move in coarse clock ticks; a change made within the
  // tick of the read may not show in them.
  if (table->read_at_ns - table->mtime_ns > 1000000000LL) return nullptr;
  return read_directory(table->host_path, table->is_root, error);
}

TablePtr table_by_id(uint32_t id) {
  for (const auto& t : searches)
    if (t && t->id == id) return t;
  for (const auto& t : cache)
    if (t->id == id) return t;
  return nullptr;
}

void release_search_table(uint32_t id) {
  for (auto& t : searches)
    if (t && t->id == id) t.reset();
}

void invalidate_directory(const std::string& host_path) {
  for (auto it = cache.begin(); it != cache.end(); ++it) {
    if ((*it)->host_path == host_path) {
      cache.erase(it);
      return;
    }
  }
}

void note_added(const std::string& host_dir, const FcbName dos_name, const std::string& host_name) {
  for (auto& t : cache) {
    if (t->host_path != host_dir) continue;
    if (t->find(dos_name) != nullptr || t->find_added(dos_name) != nullptr) return;
    DirTable::Added a;
    std::memcpy(a.dos_name, dos_name, 11);
    a.host_name = host_name;
    t->added_index.emplace(std::string(dos_name, 11), static_cast<uint32_t>(t->added.size()));
    t->added.push_back(std::move(a));
    refresh_mtime(*t);
    // Far more new names than the read held: a fresh read is smaller.
    if (t->added.size() > t->entries.size() + 64) invalidate_directory(host_dir);
    return;
  }
}

void note_removed(const std::string& host_dir, const FcbName dos_name) {
  for (auto& t : cache) {
    if (t->host_path != host_dir) continue;
    if (DirEntry* e = t->find(dos_name)) e->flags |= ENTRY_GONE;
    refresh_mtime(*t);
    auto it = t->added_index.find(std::string(dos_name, 11));
    if (it != t->added_index.end()) {
      // The last one takes the removed one's place.
      const uint32_t place = it->second;
      t->added_index.erase(it);
      if (place + 1 != t->added.size()) {
        t->added[place] = std::move(t->added.back());
        t->added_index[std::string(t->added[place].dos_name, 11)] = place;
      }
      t->added.pop_back();
    }
    return;
  }
}

void clear_directory_cache() {
  cache.clear();
  for (auto& t : searches) t.reset();
  next_search_slot = 0;
}

size_t cached_table_bytes(size_t* entries) {
  size_t bytes = 0;
  size_t count = 0;
  for (const auto& t : cache) {
    bytes += t->bytes();
    count += t->entries.size();
  }
  if (entries != nullptr) *entries = count;
  return bytes;
}

}  // namespace kivo::dos
