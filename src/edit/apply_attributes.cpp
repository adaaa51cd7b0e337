// The attribute step of applying changes: the entry's attribute byte is
// given to the file.  The file is named by its name on disk: after a refused
// rename the line holds the new name, which may belong to another file.
// After the change the line takes the attributes the file has on disk.
#include "core/message_codes.h"
#include "dos/dos.h"
#include "edit/apply_changes.h"
#include "edit/entry_names.h"
#include "core/entries.h"

namespace kivo {

int apply_attributes(Handle handle) {
  FileEntry& entry = entry_at(handle);
  char full_name[FULL_NAME_ROOM];
  build_disk_name(entry, full_name);
  const bool done = dos_set_file_attributes(full_name, entry.attribute) == DOS_OK;
  // The line shows what is on disk, refused or not: a store may have kept
  // part of the change, or none of it while saying yes.
  uint16_t on_disk = 0;
  if (dos_get_file_attributes(full_name, &on_disk) == DOS_OK) {
    entry.attribute = entry.disk_attribute = static_cast<uint8_t>(on_disk);
    entry.attribute_changed = 0;
    entry.repaint = 1;
  }
  if (!done) {
    set_entry_message(handle, ERR_INVALID_ATTRIBUTE_CHANGE);
    return ERR_INVALID_ATTRIBUTE_CHANGE;
  }
  entry.attribute_changed = 0;
  entry.repaint = 1;
  return 0;
}

}  // namespace kivo
