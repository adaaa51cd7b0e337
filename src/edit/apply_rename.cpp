// The rename step of applying changes: the edited name and extension, each
// one word (leading blanks dropped), upper-cased, become the file's new name.
// The line shows the normalised new name before the file system is asked,
// so that after a refusal the user sees what was tried; the flags stay set
// and the next x tries again from the same old name.  A name left all blank
// is refused like a name the file system refuses, and so is one that holds a
// path character: the file system would take it for a move into another
// directory, and the line would show a file that is no longer there.
#include <cstring>
#include <string>

#include "core/char_class.h"
#include "core/message_codes.h"
#include "dos/dos.h"
#include "edit/apply_changes.h"
#include "edit/entry_names.h"
#include "lists/descriptions.h"
#include "lists/group_paths.h"
#include "core/entries.h"
#include "core/host_names.h"
#include "core/state.h"

namespace kivo {
namespace {

// One word of a fixed field: leading blanks skipped, up to the next blank;
// false when anything but blanks follows that blank.
bool take_word(const char* field, size_t width, char* out) {
  size_t i = 0;
  while (i < width && is_blank(static_cast<uint8_t>(field[i]))) ++i;
  size_t n = 0;
  while (i < width && !is_blank(static_cast<uint8_t>(field[i]))) {
    out[n++] = ascii_upper(field[i++]);
  }
  out[n] = '\0';
  for (; i < width; ++i)
    if (!is_blank(static_cast<uint8_t>(field[i]))) return false;
  return true;
}

// "NAME.EXT" as the zero-filled name and extension fields.
void split_dos_name(const char* text, char* name, char* ext) {
  std::memset(name, 0, NAME_LENGTH);
  std::memset(ext, 0, EXT_LENGTH);
  const char* dot = std::strchr(text, '.');
  size_t stem = dot != nullptr ? static_cast<size_t>(dot - text) : std::strlen(text);
  std::memcpy(name, text, stem < NAME_LENGTH ? stem : NAME_LENGTH);
  if (dot != nullptr) {
    size_t extension = std::strlen(dot + 1);
    std::memcpy(ext, dot + 1, extension < EXT_LENGTH ? extension : EXT_LENGTH);
  }
}

bool holds_path_character(const char* text) { return std::strpbrk(text, "\\/:") != nullptr; }

// The names a file has on disk before its rename, for the line of
// DESCRIPT.ION that bears one of them.
struct OldNames {
  char disk_name[sizeof FileEntry::disk_name];
  char disk_ext[sizeof FileEntry::disk_ext];
  std::string host;  // handed back by the rename
};

void keep_old_names(const FileEntry& entry, OldNames* old) {
  std::memcpy(old->disk_name, entry.disk_name, sizeof old->disk_name);
  std::memcpy(old->disk_ext, entry.disk_ext, sizeof old->disk_ext);
}

// A directory's rename and the groups that list it or a directory under
// it, in this level or another: they follow it to its new name at once, so
// that the steps after it in this Enter, and later Enters, act on the files
// the lists show.  old_dir is the directory's DOS path from the root, set
// for a directory only.
struct DirectoryRename {
  char drive = 0;
  std::string old_dir;
};

// The longest DOS name a rename can leave: 8 + "." + 3.
constexpr size_t LONGEST_DOS_NAME = 12;

// Before a rename: a directory whose groups could not all hold their path
// under the new name is not renamed (a group left on the old path would
// list nothing, or the directory that takes the old name).
bool directory_rename_begins(const FileEntry& entry, const char* old_name, DirectoryRename* out) {
  if (!is_directory_size(entry)) return true;
  out->drive = old_name[0];
  out->old_dir = dos_path_from_root(out->drive, old_name + 2) + "\\";
  return groups_can_follow(out->drive, out->old_dir, LONGEST_DOS_NAME);
}

void directory_rename_taken(const DirectoryRename& d, const char* final_name) {
  if (d.old_dir.empty() || final_name[0] == '\0') return;
  const size_t parent = d.old_dir.rfind('\\', d.old_dir.size() - 2);
  const std::string new_dir = d.old_dir.substr(0, parent + 1) + final_name + "\\";
  // Every line again, and the headers with them (repaint_all would take the
  // list for a command's output and hold it).
  if (groups_follow(d.drive, d.old_dir, new_dir) > 0) view.painted_top_entry = 0;
}

// A rename the file system refused: the edit stays for another try.
int rename_refused(Handle handle) {
  set_entry_message(handle, ERR_INVALID_RENAME);
  return ERR_INVALID_RENAME;
}

// A rename the file system took.  The line shows the name the file has now:
// the new one, or the alias of a host name that kept its long stem or
// extension.  Its DESCRIPT.ION line follows when description_follows.
int rename_taken(Handle handle, const char* final_name, const OldNames& old, bool description_follows) {
  FileEntry& entry = entry_at(handle);
  split_dos_name(final_name, entry.name, entry.ext);
  std::memcpy(entry.disk_name, entry.name, NAME_LENGTH);
  std::memcpy(entry.disk_ext, entry.ext, EXT_LENGTH);
  if (description_follows) {
    entry.description_changed = 1;
    note_renamed(handle, old.disk_name, old.disk_ext, old.host);
  }
  entry.name_changed = 0;
  entry.ext_changed = 0;
  entry.repaint = 1;
  return 0;
}

// The long-name view: the edited host name, as typed, becomes the file's
// name in its directory.  An empty name, "." or "..", one holding '/' or
// NUL, or one past 255 bytes is refused as a name the file system refuses;
// the edit stays for another try.
int apply_long_rename(Handle handle) {
  FileEntry& entry = entry_at(handle);
  const std::string wanted(host_name_of(entry));
  char old_name[FULL_NAME_ROOM];
  build_disk_name(entry, old_name);
  OldNames old;
  keep_old_names(entry, &old);
  char final_name[13] = {};
  DirectoryRename directory;
  if (!valid_host_name(wanted) || !directory_rename_begins(entry, old_name, &directory) ||
      dos_rename_to_host_name(old_name, wanted, final_name, &old.host) != DOS_OK)
    return rename_refused(handle);
  directory_rename_taken(directory, final_name);
  host_name_settled(entry, wanted);
  return rename_taken(handle, final_name, old, !old.host.empty());
}

}  // namespace

int apply_rename(Handle handle) {
  if (profile.options.longnames && entry_at(handle).host_name != 0) return apply_long_rename(handle);
  FileEntry& entry = entry_at(handle);
  char name[NAME_LENGTH + 1];
  char ext[EXT_LENGTH + 1];
  if (!take_word(entry.name, NAME_LENGTH, name) || !take_word(entry.ext, EXT_LENGTH, ext)) {
    set_entry_message(handle, ERR_INVALID_NAME);
    return ERR_INVALID_NAME;
  }
  char old_name[FULL_NAME_ROOM];
  char new_name[FULL_NAME_ROOM];
  build_disk_name(entry, old_name);
  build_full_name(entry, name, ext, new_name);

  std::memset(entry.name, 0, sizeof entry.name);
  std::memset(entry.ext, 0, sizeof entry.ext);
  std::memcpy(entry.name, name, std::strlen(name));
  std::memcpy(entry.ext, ext, std::strlen(ext));

  OldNames old;
  keep_old_names(entry, &old);
  char final_name[13] = {};
  DirectoryRename directory;
  if (name[0] == '\0' || holds_path_character(name) || holds_path_character(ext) ||
      !directory_rename_begins(entry, old_name, &directory) ||
      dos_rename(old_name, new_name, final_name, &old.host) != DOS_OK)
    return rename_refused(handle);
  directory_rename_taken(directory, final_name);
  return rename_taken(handle, final_name, old, true);
}

}  // namespace kivo
