// The cache of directory tables (see dir_table.cpp): which tables stay,
// when one is current and when it is read again, the tables searches hold,
// and what this program's own changes teach a table.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "dos/dir_table_parts.h"
#include "dos/dos.h"
#include "dos/dos_internal.h"

namespace kivo::dos {

using namespace table_parts;

namespace {

constexpr size_t CACHED_TABLES = 8;
// Beyond this many cached entries, not counting the largest table, the
// oldest tables are let go.
constexpr size_t CACHED_ENTRIES = 400000;
constexpr size_t SEARCH_TABLES = 4;

int64_t path_mtime(const char* path) {
  struct statx sx {};
  if (statx(AT_FDCWD, path, AT_STATX_DONT_SYNC, STATX_MTIME, &sx) != 0) return -1;
  return static_cast<int64_t>(sx.stx_mtime.tv_sec) * 1000000000LL + sx.stx_mtime.tv_nsec;
}

std::vector<TablePtr> cache;   // oldest first
uint64_t operation_scope = 0;  // the open OneOperation, 0 when none
uint64_t last_operation_scope = 0;
TablePtr searches[SEARCH_TABLES];  // tables of recent Find First calls
size_t next_search_slot = 0;

}  // namespace

namespace table_parts {

int64_t now_ns() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// The newest table and the largest always stay; the others are let go,
// oldest first, while there are too many or they hold too many entries.  A
// directory larger than the bound is thus never read again only because a
// small one was read after it, which would cost every file operation in it
// a whole re-read.
void remember(const TablePtr& table) {
  for (auto it = cache.begin(); it != cache.end(); ++it) {
    if ((*it)->host_path == table->host_path) {
      cache.erase(it);
      break;
    }
  }
  cache.push_back(table);
  auto largest = std::max_element(cache.begin(), cache.end(),
                                  [](const TablePtr& a, const TablePtr& b) { return a->count < b->count; });
  const DirTable* keep = largest->get();
  size_t entries = 0;
  for (const auto& t : cache)
    if (t.get() != keep) entries += t->count;
  for (auto it = cache.begin(); it != cache.end() && (cache.size() > CACHED_TABLES || entries > CACHED_ENTRIES);) {
    if (it->get() == keep || it->get() == table.get()) {
      ++it;
      continue;
    }
    entries -= (*it)->count;
    it = cache.erase(it);
  }
}

}  // namespace table_parts

namespace {

bool batch_open = false;

// Our own change moved the directory's time; the table is still current.
// In a batch the time is taken only when the table is next used, so that
// a run of renames asks for it once per rename, not twice.
void refresh_mtime(DirTable& t) {
  if (batch_open) {
    t.refresh_pending = true;
    return;
  }
  t.mtime_ns = path_mtime(t.host_path.c_str());
  t.read_at_ns = now_ns();
  t.refresh_pending = false;
}

// Takes the time a batch left pending; true when it did (the table is then
// current as of now).
bool settle(DirTable& t) {
  if (!t.refresh_pending) return false;
  t.mtime_ns = path_mtime(t.host_path.c_str());
  t.read_at_ns = now_ns();
  t.refresh_pending = false;
  return true;
}

}  // namespace

void hold_for_search(const TablePtr& table) {
  searches[next_search_slot] = table;
  next_search_slot = (next_search_slot + 1) % SEARCH_TABLES;
}

OneOperation::OneOperation() { operation_scope = ++last_operation_scope; }
OneOperation::~OneOperation() { operation_scope = 0; }

TablePtr directory_table(const std::string& host_path, bool is_root, uint16_t* error) {
  for (auto it = cache.begin(); it != cache.end(); ++it) {
    if ((*it)->host_path == host_path) {
      TablePtr t = *it;
      if (t->is_root != is_root) break;
      // In a batch, a table whose only changes since it was checked are
      // this program's own is current without asking the host again, until
      // the batch ends.
      if ((batch_open && t->refresh_pending) || settle(*t)) {
        t->checked_in = operation_scope;
      } else if (operation_scope == 0 || t->checked_in != operation_scope) {
        int64_t mtime = path_mtime(host_path.c_str());
        // Changed behind our back (a command ran, another program): read again.
        if (mtime != t->mtime_ns) break;
        t->checked_in = operation_scope;
      }
      if (cache.back() != t) {
        cache.erase(it);
        cache.push_back(t);
      }
      *error = DOS_OK;
      return t;
    }
  }
  TablePtr t = read_directory(host_path, is_root, error);
  if (t) t->checked_in = operation_scope;
  return t;
}

TablePtr search_table(const std::string& host_path, bool is_root, uint16_t* error) {
  for (const auto& t : cache) {
    if (t->host_path != host_path) continue;
    settle(*t);
    // Names the table learnt from our own changes are not in its records,
    // which is all a search walks; and a change made within the clock
    // tick of the read may not show in the directory's time.
    // A table whose names are not kept as the reader wants them (whole
    // for the long-name view, to share) is read again too.
    if (t->is_root != is_root || !t->added.empty() || t->read_at_ns - t->mtime_ns <= 1000000000LL ||
        t->whole_names != keeping_whole_names() || path_mtime(host_path.c_str()) != t->mtime_ns)
      break;
    // Metadata left by a search that stopped part way is not reused.
    t->end_search();
    *error = DOS_OK;
    return t;
  }
  return read_directory(host_path, is_root, error);
}

TablePtr recheck_directory(const TablePtr& table, uint16_t* error) {
  settle(*table);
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
  for (auto& t : searches) {
    if (t && t->id == id) {
      t->end_search();
      t->read_dos_names.reset();
      t.reset();
    }
  }
}

void invalidate_directory(const std::string& host_path) {
  for (auto it = cache.begin(); it != cache.end(); ++it) {
    if ((*it)->host_path == host_path) {
      cache.erase(it);
      return;
    }
  }
}

void note_added(const std::string& host_dir, const FcbName dos_name, const std::string& host_name,
                uint32_t free_in) {
  for (auto& t : cache) {
    if (t->host_path != host_dir) continue;
    if (t->id != free_in && (t->find(dos_name) != NO_RECORD || t->find_added(dos_name) != nullptr)) {
      refresh_mtime(*t);
      return;
    }
    DirTable::Added a;
    std::memcpy(a.dos_name, dos_name, 11);
    a.host_name = host_name;
    t->added_index.emplace(std::string(dos_name, 11), static_cast<uint32_t>(t->added.size()));
    t->added.push_back(std::move(a));
    refresh_mtime(*t);
    // Far more new names than the read held: a fresh read is smaller.
    if (t->added.size() > t->count + 64) invalidate_directory(host_dir);
    return;
  }
}

void note_removed(const std::string& host_dir, const FcbName dos_name, bool refresh, uint32_t table_id,
                  uint32_t record) {
  for (auto& t : cache) {
    if (t->host_path != host_dir) continue;
    if (t->id != table_id || table_id == 0) record = t->find(dos_name);
    if (record != NO_RECORD) t->mark_gone(record);
    if (refresh) refresh_mtime(*t);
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
    count += t->count;
  }
  if (entries != nullptr) *entries = count;
  return bytes;
}

}  // namespace kivo::dos

namespace kivo {

void dos_begin_batch() {
  dos::batch_open = true;
  dos::begin_batch_walks();
}

void dos_end_batch() {
  dos::batch_open = false;
  dos::end_batch_walks();
  for (const auto& t : dos::cache) dos::settle(*t);
}

}  // namespace kivo
