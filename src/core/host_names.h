// The host names of the entries in the long-name view.  An entry names its
// record here by FileEntry::host_name (0: none kept, as in the 8.3 view).  A
// record holds the name as shown and edited and, once it was edited, the
// name it has on disk, so that undo and a refused rename can go back to it.
// Records live outside the arena, in one pool; a released entry's record is
// counted as garbage, and the pool is compacted when garbage outweighs it.
// A name just read need not be copied at all: it may refer to the names the
// directory's table keeps (share_host_name), which stay held while any entry
// refers to them, so that a large directory's names are kept once.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "core/records.h"

namespace kivo {

// A host name is at most 255 bytes; an edited one may grow past that (and is
// refused when applied) up to HOST_NAME_EDIT_LIMIT.
constexpr size_t HOST_NAME_EDIT_LIMIT = 1024;

// Keeps name (at most HOST_NAME_EDIT_LIMIT bytes, else cut) as the entry's host
// name, edited or not; on_disk stays what it was (or becomes name for an
// entry that had none).
void set_host_name(FileEntry& e, std::string_view name);
// Names another part of the program keeps: records of one length byte and
// that many bytes of name, within bytes[0, size), which stay unchanged while
// owner lives.
struct SharedNames {
  std::shared_ptr<const void> owner;
  const uint8_t* bytes = nullptr;
  size_t size = 0;
};
// The entry (which has no host name yet) takes the record at offset at of
// names as its host name, unedited, without a copy; names is held from now
// on until no entry refers to it.
void share_host_name(FileEntry& e, const SharedNames& names, uint32_t at);
// The name as shown and edited; empty when the entry has none.
std::string_view host_name_of(const FileEntry& e);
// The name the file has on disk.
std::string_view host_disk_name_of(const FileEntry& e);
// The rename went through (or the edit was undone): the name shown is the
// name on disk from now on.
void host_name_settled(FileEntry& e, std::string_view on_disk);
// The entry is released: its record is garbage.
void release_host_name(FileEntry& e);
// After releases: a fresh pool of the live records when garbage outweighs
// them, and shared names no entry refers to any more let go.  Every level's
// entries must be linked (none half released).
void compact_host_names();
// Every record dropped (tests; a program state reset).
void reset_host_names();
// Bytes the pool holds, and of those the live records' (measurements).
size_t host_name_pool_bytes(size_t* live);
// How many shared name blocks are held (tests, measurements).
size_t shared_host_name_blocks();

}  // namespace kivo
