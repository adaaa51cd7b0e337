// The metadata a directory search reports (attributes, date, time, size and
// the final DOS name), read for one run of entries at a time when the search
// comes to it: the pool reads the run in parallel, since each statx or
// getxattr costs 15 us or more here, and only one run is held per table, so
// a search of a million entries never holds a million entries' metadata.
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "dos/dos_internal.h"

namespace kivo::dos {
namespace {

constexpr uint32_t RUN_LENGTH = 16384;
constexpr size_t METADATA_CHUNK = 128;

struct MetadataJob {
  DirTable* table;
  int dirfd;
  XattrShortcut shortcut;
};

void read_metadata(void* context, size_t begin, size_t end) {
  auto* job = static_cast<MetadataJob*>(context);
  DirTable& t = *job->table;
  for (size_t i = begin; i < end; ++i) {
    SearchEntry& e = t.run[i];
    EntryInfo info{};
    if (!read_record_info(t, job->dirfd, e.record, &info, &job->shortcut)) {
      e.vanished = true;
      continue;
    }
    e.attribute = info.attribute;
    e.time = info.time;
    e.date = info.date;
    e.size = info.size;
    if (t.read_dos_names) {
      std::memcpy(e.dos_name, t.read_dos_names.get() + static_cast<size_t>(t.run_first + i) * 11, 11);
    } else {
      t.dos_name(e.record, e.dos_name);
    }
  }
}

// Where entry n's record starts, walking from the nearest known point.
uint32_t record_of(const DirTable& t, uint32_t n) {
  uint32_t entry = 0;
  uint32_t record = 0;
  uint32_t run_end = t.run_first + static_cast<uint32_t>(t.run.size());
  if (!t.run.empty() && n >= run_end) {
    entry = run_end;
    record = t.run_end_offset;
  } else if (!t.run.empty() && n >= t.run_first) {
    return t.run[n - t.run_first].record;
  }
  for (; entry < n; ++entry) record = t.next_record(record);
  return record;
}

void read_run(DirTable& t, uint32_t first) {
  uint32_t length = std::min(RUN_LENGTH, t.count - first);
  uint32_t record = record_of(t, first);
  t.run.assign(length, SearchEntry{});
  t.run_first = first;
  t.run_offset = record;
  for (uint32_t i = 0; i < length; ++i) {
    t.run[i].record = record;
    record = t.next_record(record);
  }
  t.run_end_offset = record;
  MetadataJob job{&t, open(t.host_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), {}};
  parallel_for(length, METADATA_CHUNK, read_metadata, &job);
  if (job.dirfd >= 0) close(job.dirfd);
  // An entry that vanished while being read is not part of the directory.
  for (const SearchEntry& e : t.run)
    if (e.vanished) t.mark_gone(e.record);
}

}  // namespace

bool read_record_info(const DirTable& t, int dirfd, uint32_t record, EntryInfo* info, XattrShortcut* shortcut) {
  if (dirfd < 0) return false;
  NameRoom room;
  const std::string_view name = t.host_name(record, room);
  // The path form only for a kernel that cannot read an attribute relative
  // to the directory.
  char path[PATH_MAX + NAME_MAX + 2];
  size_t dir_length = t.host_path.size();
  if (dir_length + 1 + name.size() >= sizeof path) return false;
  std::memcpy(path, t.host_path.data(), dir_length);
  if (dir_length == 0 || path[dir_length - 1] != '/') path[dir_length++] = '/';
  std::memcpy(path + dir_length, name.data(), name.size());
  path[dir_length + name.size()] = '\0';
  const bool dot_entry = name == "." || name == "..";
  return read_entry_info(dirfd, path + dir_length, path, !dot_entry && name[0] == '.', info, shortcut);
}

const SearchEntry* DirTable::search_entry(uint32_t n) {
  if (n >= count) return nullptr;
  if (run.empty() || n < run_first || n >= run_first + run.size()) read_run(*this, n);
  return &run[n - run_first];
}

void DirTable::end_search() {
  std::vector<SearchEntry>().swap(run);
  run_first = run_offset = run_end_offset = 0;
}

}  // namespace kivo::dos
