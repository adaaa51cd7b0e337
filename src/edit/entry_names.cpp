// Full DOS names of list entries, from the group of the current level the
// entry belongs to.
#include "edit/entry_names.h"

#include <cstring>

#include "core/state.h"

namespace kivo {
namespace {

size_t part_length(const char* part, size_t limit) {
  size_t n = 0;
  while (n < limit && part[n] != '\0') ++n;
  return n;
}

}  // namespace

void build_full_name(const FileEntry& entry, const char* name, const char* ext, char* out) {
  const Group& group = level_stack.current_level->groups[entry.group < GROUP_LIMIT ? entry.group : 0];
  std::memset(out, 0, FULL_NAME_ROOM);
  size_t n = 0;
  out[n++] = group.drive[0];
  out[n++] = ':';
  const size_t path = part_length(group.path, sizeof group.path);
  std::memcpy(out + n, group.path, path);
  n += path;
  const size_t stem = part_length(name, NAME_LENGTH);
  std::memcpy(out + n, name, stem);
  n += stem;
  const size_t extension = part_length(ext, EXT_LENGTH);
  // Without an extension no dot: "NAME", which the file services read as DOS
  // reads "NAME.".
  if (extension > 0) {
    out[n++] = '.';
    std::memcpy(out + n, ext, extension);
  }
}

void build_disk_name(const FileEntry& entry, char* out) {
  char name[NAME_LENGTH + 1] = {};
  char ext[EXT_LENGTH + 1] = {};
  std::memcpy(name, entry.disk_name, NAME_LENGTH);
  std::memcpy(ext, entry.disk_ext, EXT_LENGTH);
  build_full_name(entry, name, ext, out);
}

}  // namespace kivo
