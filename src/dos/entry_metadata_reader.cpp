// The metadata a names-only search left out, read later and from several
// threads at once: each reader keeps the directory open, so that every entry
// is read relative to it, and holds the table its search walked, whose
// records (the host names) no longer change once read.
#include <fcntl.h>
#include <unistd.h>

#include "dos/dos.h"
#include "dos/dos_internal.h"
#include "core/records.h"

namespace kivo {

using namespace dos;

struct EntryMetadataReader::Directory {
  TablePtr table;
  int fd = -1;
  mutable XattrShortcut shortcut;
};

EntryMetadataReader::EntryMetadataReader(const FindBuffer& search) : directory_(std::make_unique<Directory>()) {
  if (search.names_only == 0) return;
  directory_->table = table_by_id(search.host_table);
  if (directory_->table)
    directory_->fd = open(directory_->table->host_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

EntryMetadataReader::~EntryMetadataReader() {
  if (directory_->fd >= 0) close(directory_->fd);
}

bool EntryMetadataReader::valid() const { return directory_->table != nullptr && directory_->fd >= 0; }

uint32_t EntryMetadataReader::entries() const { return directory_->table->count; }

bool EntryMetadataReader::read(uint32_t host_record, EntryMetadata* out) const {
  EntryInfo info{};
  if (!read_record_info(*directory_->table, directory_->fd, host_record, &info, &directory_->shortcut))
    return false;
  out->attribute = info.attribute;
  out->date = info.date;
  out->time = info.time;
  out->whole_size = (info.attribute & ATTR_DIRECTORY) != 0 ? 0 : info.size;
  return true;
}

void EntryMetadataReader::forget(uint32_t host_record) { directory_->table->mark_gone(host_record); }

}  // namespace kivo
