// Reading a host directory into its table (see dir_table.cpp): one pass of
// getdents, the sort into host byte order, each name's first DOS name (the
// store's own short name where it has one), then the DOS names made unique.
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "dos/dir_table_parts.h"
#include "dos/dos.h"
#include "dos/dos_internal.h"

namespace kivo::dos {

using namespace table_parts;

namespace {

constexpr size_t GETDENTS_BUFFER = 1 << 20;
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

struct LinuxDirent64 {
  uint64_t d_ino;
  int64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

uint32_t next_table_id = 1;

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
  NameRoom room;
  for (size_t i = begin; i < end; ++i) {
    std::string_view name = job->table->host_name((*job->starts)[i], room);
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
  NameRoom room;
  for (uint32_t k = 0; k < NTFS_SAMPLE; ++k) {
    std::string_view name = t.host_name(starts[static_cast<size_t>(k) * t.count / NTFS_SAMPLE], room);
    if (is_dot_entry(name) || is_dos_name(name)) continue;
    FcbName fcb;
    if (read_ntfs_short_name(host_join(t.host_path, name).c_str(), fcb) != 0) return true;
  }
  return false;
}

}  // namespace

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
    table->read_dos_names = std::move(dos_names);
  }
  table->id = next_table_id++;
  if (next_table_id == 0) next_table_id = 1;
  remember(table);
  *error = DOS_OK;
  return table;
}

}  // namespace kivo::dos
