// Directory tables: a host directory read whole into its 8.3 view.  One pass
// of getdents collects the names; they are sorted into host byte order and
// packed as records; the pool gives each its first DOS name; one ordered pass
// then makes the DOS names unique (the entry first in host byte order keeps a
// name, later ones take aliases) and notes in each record which alias it
// took.  A table keeps only the records and an index by DOS name, about 20
// bytes for a name of 14, so that a directory of a million files fits beside
// its list; DOS names are computed again from the host names when asked for,
// and metadata is read by search_runs.cpp only when a search needs it.
// Tables are cached per host directory in a small bounded cache, and this
// table is what resolves a DOS name back to its host name.
#include <fcntl.h>
#include <malloc.h>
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
// Beyond this many cached entries, not counting the largest table, the
// oldest tables are let go.
constexpr size_t CACHED_ENTRIES = 400000;
constexpr size_t SEARCH_TABLES = 4;
constexpr size_t NAME_CHUNK = 4096;
// Large blocks come straight from the kernel and go straight back, so that
// the buffers of one large read do not stay resident after it.
constexpr int MMAP_THRESHOLD = 256 * 1024;
// The most name room taken at once from a directory's size.
constexpr uint64_t MAX_NAME_ROOM = 512ULL << 20;

// The directory's time, and its size in bytes (0 when unknown), in one call.
int64_t directory_mtime(int fd, uint64_t* size) {
  struct statx sx {};
  *size = 0;
  if (statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_MTIME | STATX_SIZE, &sx) != 0) return -1;
  if ((sx.stx_mask & STATX_SIZE) != 0) *size = sx.stx_size;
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

std::vector<TablePtr> cache;   // oldest first
uint64_t operation_scope = 0;  // the open OneOperation, 0 when none
uint64_t last_operation_scope = 0;
TablePtr searches[SEARCH_TABLES];  // tables of recent Find First calls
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

// The index has room for a fifth more than its entries, and any size.
size_t home_slot(const char* dos_name, size_t slots) {
  return static_cast<size_t>((static_cast<uint64_t>(fcb_hash(dos_name)) * slots) >> 32);
}

bool is_dot_entry(std::string_view name) { return name == "." || name == ".."; }

void dot_fcb(std::string_view name, FcbName out) {
  std::memset(out, ' ', 11);
  std::memcpy(out, name.data(), name.size());
}

void append_record(std::vector<uint8_t>& records, const char* name, size_t length) {
  records.push_back(0);
  records.push_back(static_cast<uint8_t>(length));
  records.insert(records.end(), name, name + length);
}

// Collects every name but "." and ".." with one large getdents buffer: the
// records in the order read, and where each starts.
// The temporary files of rewrites (replace_file.cpp) are no entries: they
// are kept aside, for the next rewrite to clear away what a killed one left.
bool collect_names(int fd, std::vector<uint8_t>& records, std::vector<uint32_t>& starts,
                   std::vector<std::string>& replacements, int* err) {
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
      if (std::strncmp(name, REPLACEMENT_PREFIX, sizeof REPLACEMENT_PREFIX - 1) == 0) {
        replacements.emplace_back(name, length);
        continue;
      }
      starts.push_back(static_cast<uint32_t>(records.size()));
      append_record(records, name, length);
    }
  }
}

struct NameJob {
  const DirTable* table;
  const std::vector<uint32_t>* starts;
  char* dos_names;  // 11 bytes per entry
  // The store's own short names: NTFS's, asked for each name that is no
  // DOS name as it stands, or FAT's, read beforehand.
  ShortNameSource source;
  const ShortNameMap* fat_names;
  uint8_t* from_store;  // per entry: its name is the store's
  std::atomic<bool>* unreadable;
};

void first_dos_names(void* context, size_t begin, size_t end) {
  auto* job = static_cast<NameJob*>(context);
  std::string path;
  for (size_t i = begin; i < end; ++i) {
    std::string_view name = job->table->host_name((*job->starts)[i]);
    char* out = job->dos_names + i * 11;
    if (is_dot_entry(name)) {
      dot_fcb(name, out);
      continue;
    }
    base_dos_name(name, out);
    if (job->source == ShortNameSource::None || is_dos_name(name)) continue;
    if (job->source == ShortNameSource::Fat) {
      auto it = job->fat_names->find(std::string(name));
      if (it == job->fat_names->end()) continue;
      std::memcpy(out, it->second.fcb, 11);
      job->from_store[i] = 1;
    } else if (job->source == ShortNameSource::Ntfs) {
      path = host_join(job->table->host_path, name);
      FcbName fcb;
      int got = read_ntfs_short_name(path.c_str(), fcb);
      if (got < 0) job->unreadable->store(true, std::memory_order_relaxed);
      if (got <= 0) continue;
      std::memcpy(out, fcb, 11);
      job->from_store[i] = 1;
    }
  }
}

// NTFS keeps a short name only for files that Windows made where short
// names are on; ntfs-3g makes none.  Asking for each file of a large
// directory through FUSE costs seconds, so a large one is sampled first:
// when none of the sample has a short name, none is asked for (and the
// directory's short names count as unknown, so that no line under one is
// dropped).
constexpr uint32_t NTFS_SAMPLED_FROM = 4096;
constexpr uint32_t NTFS_SAMPLE = 256;

bool ntfs_short_names_likely(const DirTable& t, const std::vector<uint32_t>& starts) {
  if (t.count < NTFS_SAMPLED_FROM) return true;
  for (uint32_t k = 0; k < NTFS_SAMPLE; ++k) {
    std::string_view name = t.host_name(starts[static_cast<size_t>(k) * t.count / NTFS_SAMPLE]);
    if (is_dot_entry(name) || is_dos_name(name)) continue;
    FcbName fcb;
    if (read_ntfs_short_name(host_join(t.host_path, name).c_str(), fcb) != 0) return true;
  }
  return false;
}

// A host name that its DOS name writes exactly (upper case, 8.3).
bool written_as_own_dos_name(std::string_view host) {
  if (!is_dos_name(host)) return false;
  for (char c : host)
    if (c >= 'a' && c <= 'z') return false;
  return true;
}

// Slots hold entry + 1 while the names are settled, record + 1 afterwards.
bool index_insert(std::vector<uint32_t>& index, const char* dos_names, uint32_t entry) {
  const char* name = dos_names + static_cast<size_t>(entry) * 11;
  size_t slots = index.size();
  for (size_t slot = home_slot(name, slots);; slot = slot + 1 == slots ? 0 : slot + 1) {
    if (index[slot] == 0) {
      index[slot] = entry + 1;
      return true;
    }
    if (std::memcmp(dos_names + static_cast<size_t>(index[slot] - 1) * 11, name, 11) == 0) return false;
  }
}

// The ordered pass: each entry keeps its name unless an earlier one holds it.
void make_names_unique(DirTable& t, const std::vector<uint32_t>& starts, char* dos_names,
                       const uint8_t* from_store) {
  t.index.assign(t.count + t.count / 4 + 1, 0);
  for (uint32_t i = 0; i < t.count; ++i) {
    if (index_insert(t.index, dos_names, i)) {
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
    if (!t.own_name_taken) t.own_name_taken = written_as_own_dos_name(t.host_name(record));
    for (uint32_t attempt = 0;; ++attempt) {
      alias_dos_name(t.host_name(record), attempt, name);
      if (std::memcmp(base, name, 11) == 0) continue;
      if (!index_insert(t.index, dos_names, i)) continue;
      if (attempt + 1 < STORE_NAME) {
        t.records[record] = static_cast<uint8_t>(attempt + 1);
      } else {
        t.records[record] = LONG_ATTEMPT;
        t.long_attempts[record] = attempt;
      }
      break;
    }
  }
  for (uint32_t& slot : t.index)
    if (slot != 0) slot = starts[slot - 1] + 1;
}

// Eight bytes of a name from offset on as a number that orders as the bytes
// do (a shorter name is padded with zeros, which no name holds).
uint64_t name_bytes(const uint8_t* record, size_t offset) {
  const size_t length = record[1];
  uint64_t key = 0;
  for (size_t i = offset; i < offset + 8; ++i) key = key << 8 | (i < length ? record[RECORD_HEADER + i] : 0);
  return key;
}

// The first sixteen bytes: names that share a long start (a camera's
// IMG_20240101_...) still differ within them.
struct SortKey {
  uint64_t high;
  uint64_t low;
  uint32_t start;
};

constexpr size_t KEY_BYTES = 16;

struct KeyOrder {
  const uint8_t* data;
  bool operator()(const SortKey& a, const SortKey& b) const {
    if (a.high != b.high) return a.high < b.high;
    if (a.low != b.low) return a.low < b.low;
    // Equal keys: both names are longer than the key, or the same name.
    size_t la = data[a.start + 1];
    size_t lb = data[b.start + 1];
    if (la <= KEY_BYTES || lb <= KEY_BYTES) return la < lb;
    int c = std::memcmp(data + a.start + RECORD_HEADER + KEY_BYTES, data + b.start + RECORD_HEADER + KEY_BYTES,
                        std::min(la, lb) - KEY_BYTES);
    return c != 0 ? c < 0 : la < lb;
  }
};

// A large directory's keys are sorted in parts by the pool, and the parts
// merged pairwise, a round at a time, each round's merges in parallel too.
constexpr size_t PARALLEL_SORT_FROM = 1 << 15;
constexpr size_t SORT_PARTS = 8;

struct SortJob {
  SortKey* from;
  SortKey* to;
  size_t count;
  size_t width;  // parts per sorted run before this round
  KeyOrder less;
  size_t bound(size_t part) const { return std::min(part, SORT_PARTS) * count / SORT_PARTS; }
};

void sort_parts(void* context, size_t begin, size_t end) {
  auto* job = static_cast<SortJob*>(context);
  for (size_t part = begin; part < end; ++part)
    std::sort(job->from + job->bound(part), job->from + job->bound(part + 1), job->less);
}

void merge_runs(void* context, size_t begin, size_t end) {
  auto* job = static_cast<SortJob*>(context);
  for (size_t run = begin; run < end; ++run) {
    const size_t first = job->bound(run * 2 * job->width);
    const size_t middle = job->bound(run * 2 * job->width + job->width);
    const size_t last = job->bound((run + 1) * 2 * job->width);
    std::merge(job->from + first, job->from + middle, job->from + middle, job->from + last, job->to + first,
               job->less);
  }
}

void sort_keys(std::vector<SortKey>& keys, const uint8_t* data) {
  if (keys.size() < PARALLEL_SORT_FROM) {
    std::sort(keys.begin(), keys.end(), KeyOrder{data});
    return;
  }
  std::vector<SortKey> other(keys.size());
  SortJob job{keys.data(), other.data(), keys.size(), 1, KeyOrder{data}};
  parallel_for(SORT_PARTS, 1, sort_parts, &job);
  for (; job.width < SORT_PARTS; job.width *= 2) {
    parallel_for((SORT_PARTS + 2 * job.width - 1) / (2 * job.width), 1, merge_runs, &job);
    std::swap(job.from, job.to);
  }
  if (job.from != keys.data()) keys.swap(other);
}

// The records again in host byte order ("." and ".." stay first), packed
// into a block of their exact size; starts follows them.  The sort compares
// the keys' first bytes, and the rest of the names only when those tie, so
// that it seldom leaves the key array.
void sort_records(DirTable& t, std::vector<uint8_t>& unsorted, std::vector<uint32_t>& starts, size_t first) {
  const uint8_t* data = unsorted.data();
  {
    std::vector<SortKey> keys(starts.size() - first);
    for (size_t i = first; i < starts.size(); ++i) {
      const uint8_t* record = data + starts[i];
      keys[i - first] = {name_bytes(record, 0), name_bytes(record, 8), starts[i]};
    }
    sort_keys(keys, data);
    for (size_t i = first; i < starts.size(); ++i) starts[i] = keys[i - first].start;
  }
  t.records.resize(unsorted.size());
  uint32_t at = 0;
  // The records are taken in sorted order, that is from all over the block:
  // asking for each a few ahead hides the wait for memory.
  constexpr size_t AHEAD = 16;
  for (size_t i = 0; i < starts.size(); ++i) {
    if (i + AHEAD < starts.size()) __builtin_prefetch(data + starts[i + AHEAD]);
    uint32_t& start = starts[i];
    size_t size = RECORD_HEADER + data[start + 1];
    std::memcpy(t.records.data() + at, data + start, size);
    start = at;
    at += static_cast<uint32_t>(size);
  }
  std::vector<uint8_t>().swap(unsorted);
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

void DirTable::dos_name(uint32_t record, FcbName out) const {
  std::string_view name = host_name(record);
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
  size_t slots = index.size();
  for (size_t slot = home_slot(dos_name, slots); index[slot] != 0; slot = slot + 1 == slots ? 0 : slot + 1) {
    uint32_t record = index[slot] - 1;
    char name[11];
    this->dos_name(record, name);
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
  size_t total = sizeof *this + host_path.capacity() + records.capacity() + index.capacity() * sizeof(uint32_t) +
                 run.capacity() * sizeof(SearchEntry) + long_attempts.size() * 2 * sizeof(uint64_t) +
                 store_names.size() * (sizeof(ShortName) + 3 * sizeof(uint64_t));
  for (const auto& a : added) total += sizeof a + a.host_name.capacity() + 48;  // and its index node
  return total;
}

TablePtr read_directory(const std::string& host_path, bool is_root, uint16_t* error) {
  static const bool allocator_set = mallopt(M_MMAP_THRESHOLD, MMAP_THRESHOLD) != 0;
  (void)allocator_set;
  int fd = open(host_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    *error = error_from_errno(errno, DOS_PATH_NOT_FOUND);
    invalidate_directory(host_path);
    return nullptr;
  }
  auto table = std::make_shared<DirTable>();
  table->host_path = host_path;
  uint64_t size_hint = 0;
  table->mtime_ns = directory_mtime(fd, &size_hint);
  table->read_at_ns = now_ns();
  table->is_root = is_root;
  std::vector<uint8_t> unsorted;
  std::vector<uint32_t> starts;
  // Room for the names at once: growing by doubling would copy them and
  // fault in fresh pages at every step.  Most file systems give a directory
  // a size at least as large as its names; room not used costs nothing.
  if (size_hint > 0) {
    unsorted.reserve(std::min<uint64_t>(size_hint, MAX_NAME_ROOM));
    starts.reserve(std::min<uint64_t>(size_hint, MAX_NAME_ROOM) / 16);
  }
  if (!is_root) {
    starts = {0, 3};
    append_record(unsorted, ".", 1);
    append_record(unsorted, "..", 2);
  }
  int err = 0;
  bool read = collect_names(fd, unsorted, starts, table->replacement_files, &err);
  ShortNameSource source = read ? short_name_source(fd) : ShortNameSource::None;
  ShortNameMap fat_names;
  if (source == ShortNameSource::Fat && !read_fat_short_names(fd, &fat_names))
    table->short_names_unknowable = true;
  if (source == ShortNameSource::Unknowable) table->short_names_unknowable = true;
  close(fd);
  if (!read) {
    *error = error_from_errno(err, DOS_PATH_NOT_FOUND);
    return nullptr;
  }
  table->count = static_cast<uint32_t>(starts.size());
  sort_records(*table, unsorted, starts, is_root ? 0 : 2);
  {
    std::unique_ptr<char[]> dos_names(new char[static_cast<size_t>(table->count) * 11]);
    if (source == ShortNameSource::Ntfs && !ntfs_short_names_likely(*table, starts)) {
      source = ShortNameSource::None;
      table->short_names_unknowable = true;
    }
    const bool store_names = source == ShortNameSource::Ntfs || source == ShortNameSource::Fat;
    std::vector<uint8_t> from_store(store_names ? table->count : 0, 0);
    std::atomic<bool> unreadable{false};
    NameJob job{table.get(), &starts, dos_names.get(), source, &fat_names, from_store.data(), &unreadable};
    parallel_for(table->count, NAME_CHUNK, first_dos_names, &job);
    if (unreadable.load()) table->short_names_unknowable = true;
    make_names_unique(*table, starts, dos_names.get(), store_names ? from_store.data() : nullptr);
  }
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
    if (t->is_root != is_root || !t->added.empty() || t->read_at_ns - t->mtime_ns <= 1000000000LL ||
        path_mtime(host_path.c_str()) != t->mtime_ns)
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

void note_added(const std::string& host_dir, const FcbName dos_name, const std::string& host_name) {
  for (auto& t : cache) {
    if (t->host_path != host_dir) continue;
    if (t->find(dos_name) != NO_RECORD || t->find_added(dos_name) != nullptr) {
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

void note_removed(const std::string& host_dir, const FcbName dos_name, bool refresh) {
  for (auto& t : cache) {
    if (t->host_path != host_dir) continue;
    uint32_t record = t->find(dos_name);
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
