// The metadata a names-only search left out, read later and from several
// threads at once: each reader keeps the directory open, so that every entry
// is read relative to it, and holds the table its search walked, whose
// records (the host names) no longer change once read.  Each thread reads
// through a descriptor of its own, opened from the first: threads sharing one
// open file would contend for its reference count on every call.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>

#include "dos/dos.h"
#include "dos/dos_internal.h"
#include "core/records.h"

namespace kivo {

using namespace dos;

namespace {

constexpr uint32_t THREAD_FDS = 16;
std::atomic<uint32_t> next_thread_slot{0};

}  // namespace

struct EntryMetadataReader::Directory {
  TablePtr table;
  int fd = -1;
  std::atomic<int> thread_fds[THREAD_FDS];
  mutable XattrShortcut shortcut;

  Directory() {
    for (auto& f : thread_fds) f.store(-1, std::memory_order_relaxed);
  }
  ~Directory() {
    for (auto& f : thread_fds)
      if (f.load() >= 0) close(f.load());
    if (fd >= 0) close(fd);
  }

  // This thread's descriptor of the same directory (the shared one when no
  // other can be had).
  int thread_fd() {
    thread_local const uint32_t slot = next_thread_slot.fetch_add(1, std::memory_order_relaxed) % THREAD_FDS;
    int f = thread_fds[slot].load(std::memory_order_acquire);
    if (f >= 0) return f;
    int opened = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0) return fd;
    int expected = -1;
    if (thread_fds[slot].compare_exchange_strong(expected, opened, std::memory_order_acq_rel)) return opened;
    close(opened);
    return expected;
  }
};

EntryMetadataReader::EntryMetadataReader(const FindBuffer& search) : directory_(std::make_unique<Directory>()) {
  if (search.names_only == 0) return;
  directory_->table = table_by_id(search.host_table);
  if (directory_->table)
    directory_->fd = open(directory_->table->host_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

EntryMetadataReader::~EntryMetadataReader() = default;

bool EntryMetadataReader::valid() const { return directory_->table != nullptr && directory_->fd >= 0; }

uint32_t EntryMetadataReader::entries() const { return directory_->table->count; }

bool EntryMetadataReader::read(uint32_t host_record, EntryMetadata* out) const {
  EntryInfo info{};
  if (!read_record_info(*directory_->table, directory_->thread_fd(), host_record, &info, &directory_->shortcut))
    return false;
  out->attribute = info.attribute;
  out->date = info.date;
  out->time = info.time;
  out->whole_size = (info.attribute & ATTR_DIRECTORY) != 0 ? 0 : info.size;
  return true;
}

void EntryMetadataReader::forget(uint32_t host_record) { directory_->table->mark_gone(host_record); }

}  // namespace kivo
