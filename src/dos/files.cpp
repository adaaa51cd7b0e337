// File handles and the calls that create, change or remove directory
// entries: Open, Create, Create Unique, Read, Write, Close, Delete, Rename,
// Set File Date and Time.  New names are created on the host in lower case;
// a renamed dot file keeps its leading dot.  Each change is noted in the
// directory's cached table so that the next look-up needs no re-read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/char_class.h"
#include "dos/dos.h"
#include "dos/dos_internal.h"
#include "dos/journal.h"
#include "core/records.h"
#include "core/state.h"

namespace kivo::dos {
namespace {

// Handles 0-4 are the standard devices on DOS; files start at 5.
constexpr int FIRST_HANDLE = 5;
constexpr int HANDLE_COUNT = 40;
int host_fds[HANDLE_COUNT] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                              -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
// The host path each handle was opened by, for the undo journal.
std::string host_paths[HANDLE_COUNT];

int host_fd(uint16_t handle) {
  int i = handle - FIRST_HANDLE;
  return (i >= 0 && i < HANDLE_COUNT) ? host_fds[i] : -1;
}

uint16_t open_host(const std::string& path, int flags, mode_t mode, uint16_t* handle) {
  int slot = 0;
  while (slot < HANDLE_COUNT && host_fds[slot] >= 0) ++slot;
  if (slot == HANDLE_COUNT) return DOS_TOO_MANY_OPEN_FILES;
  // Not blocking: a FIFO without a writer would hold the open for ever.
  int fd = open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
  if (fd < 0) return error_from_errno(errno, DOS_FILE_NOT_FOUND);
  // Only regular files: reading a FIFO, socket or device may never end.
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, 0) != 0) {
    close(fd);
    return DOS_ACCESS_DENIED;
  }
  host_fds[slot] = fd;
  host_paths[slot] = path;
  *handle = static_cast<uint16_t>(FIRST_HANDLE + slot);
  return DOS_OK;
}

std::string dos_full(int drive, const std::string& dos_dir, const FcbName fcb) {
  char text[13];
  fcb_to_text(fcb, text);
  std::string s(1, static_cast<char>('A' + drive));
  s += ":\\";
  s += dos_dir;
  if (!dos_dir.empty()) s += '\\';
  s += text;
  return s;
}

// The attribute bits a created file is given.  A file system that cannot
// keep A, S or H still gets its file.
void give_attributes(const std::string& dos_path, uint16_t attributes) {
  dos_set_file_attributes(dos_path.c_str(),
                          attributes & (ATTR_READ_ONLY | ATTR_HIDDEN | ATTR_SYSTEM | ATTR_ARCHIVE));
}

uint16_t create_new(int drive, const std::string& host_dir, const std::string& dos_dir, const FcbName fcb,
                    uint16_t attributes, uint16_t* handle) {
  std::string host_name = host_name_for(fcb);
  mode_t mode = (attributes & ATTR_READ_ONLY) ? 0444 : 0666;
  uint16_t e = open_host(host_join(host_dir, host_name), O_RDWR | O_CREAT | O_EXCL, mode, handle);
  if (e != DOS_OK) return e;
  note_added(host_dir, fcb, host_name);
  if ((attributes & (ATTR_HIDDEN | ATTR_SYSTEM)) != 0 || (attributes & ATTR_ARCHIVE) == 0)
    give_attributes(dos_full(drive, dos_dir, fcb), attributes);
  return DOS_OK;
}

// A host name as its stem and last extension; leading dots stay with the
// stem, as the 8.3 view reads them.
void split_host_name(const std::string& host, std::string* stem, std::string* ext) {
  size_t lead = host.find_first_not_of('.');
  size_t dot = lead == std::string::npos ? std::string::npos : host.rfind('.');
  if (dot == std::string::npos || dot < lead) {
    *stem = host;
    ext->clear();
    return;
  }
  *stem = host.substr(0, dot);
  *ext = host.substr(dot + 1);
}

// lead: a "." the part starts with (a dot file keeps its dot).  Built in
// one string, since joining two trips a false -Wrestrict in GCC 12.
std::string lower_part(const char* part, size_t n, bool lead = false) {
  std::string s(lead ? "." : "");
  for (size_t i = 0; i < n && part[i] != ' '; ++i) s += ascii_lower(part[i]);
  return s;
}

// The host name a rename gives.  A new DOS name is created in lower case and
// a dot file keeps its dot; but where the old name was shown under an alias
// and the user kept the alias's stem (or extension), the host's own stem (or
// extension) is kept, so that editing one half never loses the long other.
std::string renamed_host_name(const std::string& old_host, const FcbName old_fcb, const FcbName new_fcb) {
  // Shown under an alias: the host name is no DOS name of its own (neither
  // the name nor, for a dot file, the name without its dots is one), or
  // another entry took that name first.
  const size_t lead = old_host.find_first_not_of('.');
  const bool own_name = is_dos_name(old_host) || (lead != 0 && lead != std::string::npos &&
                                                  is_dos_name(std::string_view(old_host).substr(lead)));
  FcbName own;
  base_dos_name(old_host, own);
  const bool aliased = !own_name || std::memcmp(own, old_fcb, 11) != 0;
  const bool stem_kept = std::memcmp(old_fcb, new_fcb, 8) == 0;
  const bool ext_kept = std::memcmp(old_fcb + 8, new_fcb + 8, 3) == 0;
  if (aliased && stem_kept != ext_kept) {
    std::string stem;
    std::string ext;
    split_host_name(old_host, &stem, &ext);
    if (stem_kept) {
      ext = lower_part(new_fcb + 8, 3);
    } else {
      stem = lower_part(new_fcb, 8, old_host[0] == '.');
    }
    return ext.empty() ? stem : stem + "." + ext;
  }
  std::string name = host_name_for(new_fcb);
  return old_host[0] == '.' ? "." + name : name;
}

// The DOS name a re-read of dir would give the new host name: its own name
// (as base_dos_name gives it) when that is free, else the first free alias.  The entry's
// old name counts as free, since it goes with the rename.  Returns the id
// of the table that found it free (0 when there was none).
uint32_t renamed_dos_name(const Resolved& to, const std::string& host_name, const FcbName old_fcb, bool same_dir,
                          FcbName out) {
  uint16_t e = DOS_OK;
  TablePtr table = directory_table(to.host_dir, to.dir_is_root, &e);
  auto taken = [&](const FcbName f) {
    if (!table || (same_dir && std::memcmp(f, old_fcb, 11) == 0)) return false;
    return table->find(f) != NO_RECORD || table->find_added(f) != nullptr;
  };
  base_dos_name(host_name, out);
  uint32_t attempt = 0;
  for (; taken(out) && attempt < 1000; ++attempt) alias_dos_name(host_name, attempt, out);
  return table && attempt < 1000 ? table->id : 0;
}

bool is_dir(uint8_t attribute) { return (attribute & ATTR_DIRECTORY) != 0; }
// A link counts as what it leads to; a dangling or looping one as a file.
bool is_directory(const std::string& host) {
  struct stat st {};
  return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
bool source_exists(const std::string& host) {
  struct stat st {};
  return lstat(host.c_str(), &st) == 0;
}
bool is_read_only(uint8_t attribute) { return (attribute & ATTR_READ_ONLY) != 0; }

// Renames the host file, never over an existing one, whatever its DOS name.
// Each name is relative to its directory's descriptor (AT_FDCWD: a whole
// host path).  same_dir: both are in one directory, where a name taken may
// be the file's own in another case (a store that compares without case).
template <typename IsDir>
uint16_t rename_no_replace(int from_dir, const char* from, int to_dir, const char* target, bool same_dir,
                           IsDir source_is_dir) {
  auto taken = [&] {
    const int e = same_dir ? change_name_case(from_dir, from, target) : EEXIST;
    return e == 0 ? DOS_OK : e == EEXIST ? DOS_ACCESS_DENIED : error_from_errno(e, DOS_FILE_NOT_FOUND);
  };
  if (renameat2(from_dir, from, to_dir, target, RENAME_NOREPLACE) == 0) return DOS_OK;
  if (errno == EEXIST) return taken();
  if (errno != EINVAL && errno != ENOSYS) return error_from_errno(errno, DOS_FILE_NOT_FOUND);
  // A file system without the no-replace form: link, then unlink, which
  // cannot replace either (directories: check, then rename).
  if (!source_is_dir() && linkat(from_dir, from, to_dir, target, 0) == 0) {
    unlinkat(from_dir, from, 0);
  } else if (!source_is_dir() && errno != EPERM && errno != EXDEV && errno != ENOTSUP) {
    return errno == EEXIST ? taken() : error_from_errno(errno, DOS_FILE_NOT_FOUND);
  } else {
    if (faccessat(to_dir, target, F_OK, 0) == 0) return taken();
    if (renameat(from_dir, from, to_dir, target) != 0) return error_from_errno(errno, DOS_FILE_NOT_FOUND);
  }
  return DOS_OK;
}

// The tail both renames share, once the new host name is known: the host
// rename, journalled, then the directory tables and the caller told of it.
// In a batch the rename is made inside the directories the look-ups found
// (their descriptors), so that it cannot land in another directory put at
// their paths since.
template <typename IsDir>
uint16_t rename_resolved(const Resolved& from, const Resolved& to, const std::string& host_name,
                         const FcbName old_fcb, IsDir source_is_dir, char* final_name,
                         std::string* old_host_name) {
  FcbName final_fcb;
  const uint32_t free_in = renamed_dos_name(to, host_name, old_fcb, to.host_dir == from.host_dir, final_fcb);
  const bool relative = from.dir_fd != AT_FDCWD && to.dir_fd != AT_FDCWD;
  const std::string target = relative ? host_name : host_join(to.host_dir, host_name);
  const std::string& source = relative ? from.host_name : from.host_path;
  const JournalMark mark = journal_rename_intent(from.host_dir, from.host_name, to.host_dir, host_name);
  uint16_t e = rename_no_replace(from.dir_fd, source.c_str(), to.dir_fd, target.c_str(),
                                 to.host_dir == from.host_dir, source_is_dir);
  journal_rename_outcome(mark, to.host_dir, host_name, e == DOS_OK);
  if (e != DOS_OK) return fail(e);
  note_removed(from.host_dir, old_fcb, to.host_dir != from.host_dir, from.table_id, from.record);
  note_added(to.host_dir, final_fcb, host_name, free_in);
  if (final_name != nullptr) fcb_to_text(final_fcb, final_name);
  if (old_host_name != nullptr) *old_host_name = from.host_name;
  return ok();
}

}  // namespace

uint16_t adopt_host_fd(int fd, uint16_t* handle) {
  int slot = 0;
  while (slot < HANDLE_COUNT && host_fds[slot] >= 0) ++slot;
  if (slot == HANDLE_COUNT) return DOS_TOO_MANY_OPEN_FILES;
  host_fds[slot] = fd;
  host_paths[slot].clear();
  *handle = static_cast<uint16_t>(FIRST_HANDLE + slot);
  return DOS_OK;
}

int host_fd_of(uint16_t handle) { return host_fd(handle); }

uint16_t resolve_new_file(const char* path, uint16_t attributes, Resolved* r, FcbName fcb) {
  uint16_t e = resolve_path(path, true, r);
  if (e != DOS_OK) return e;
  if (r->last.empty() || !text_to_fcb(r->last, fcb) || fcb[0] == '.') return DOS_PATH_NOT_FOUND;
  if ((attributes & (ATTR_DIRECTORY | ATTR_VOLUME)) != 0) return DOS_ACCESS_DENIED;
  return DOS_OK;
}

void forget_handle(uint16_t handle) {
  int i = handle - FIRST_HANDLE;
  if (i >= 0 && i < HANDLE_COUNT) {
    host_fds[i] = -1;
    host_paths[i].clear();
  }
}

void reset_file_handles() {
  for (int& fd : host_fds) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

}  // namespace kivo::dos

namespace kivo {

using namespace dos;

uint16_t dos_open(const char* path, uint8_t mode, uint16_t* handle) {
  // The sharing bits (40h and the like) mean nothing here.
  uint8_t access = mode & 0x07;
  if (access > 2) return fail(DOS_INVALID_FUNCTION);
  Resolved r;
  uint16_t e = resolve_path(path, true, &r);
  if (e != DOS_OK) return fail(e);
  if (!r.found) return fail(DOS_FILE_NOT_FOUND);
  if (r.host_name.empty() || is_dir(r.attribute)) return fail(DOS_ACCESS_DENIED);
  // Checked here as well, since the host's root user may write anything.
  if (access != 0 && is_read_only(r.attribute)) return fail(DOS_ACCESS_DENIED);
  const int flags[3] = {O_RDONLY, O_WRONLY, O_RDWR};
  return fail(open_host(r.host_path, flags[access], 0, handle));
}

uint16_t dos_open_host_read(const char* host_path, uint16_t* handle) {
  if (host_path == nullptr || host_path[0] == '\0') return fail(DOS_FILE_NOT_FOUND);
  return fail(open_host(host_path, O_RDONLY, 0, handle));
}

bool dos_file_is_trusted(uint16_t handle) {
  struct stat st {};
  int fd = host_fd(handle);
  if (fd < 0 || fstat(fd, &st) != 0) return false;
  if (st.st_uid != geteuid() && st.st_uid != 0) return false;
  if ((st.st_mode & S_IWOTH) != 0) return false;
  return (st.st_mode & S_IWGRP) == 0 || st.st_gid == getegid();
}

uint16_t dos_create(const char* path, uint16_t attributes, uint16_t* handle) {
  Resolved r;
  FcbName fcb;
  uint16_t e = resolve_new_file(path, attributes, &r, fcb);
  if (e != DOS_OK) return fail(e);
  if (!r.found) return fail(create_new(r.drive, r.host_dir, r.dos_dir, fcb, attributes, handle));
  if (is_dir(r.attribute) || is_read_only(r.attribute)) return fail(DOS_ACCESS_DENIED);
  e = open_host(r.host_path, O_RDWR | O_TRUNC, 0, handle);
  if (e != DOS_OK) return fail(e);
  uint16_t wanted = attributes;
  if (!r.host_name.empty() && r.host_name[0] == '.') wanted |= ATTR_HIDDEN;  // a dot file stays hidden
  if ((r.attribute & 0x27) != wanted) give_attributes(path, wanted);
  return ok();
}

uint16_t dos_create_unique(char* path, uint16_t attributes, uint16_t* handle) {
  if (path == nullptr) return fail(DOS_PATH_NOT_FOUND);
  int drive = 0;
  std::string host;
  std::string dos_dir;
  uint16_t e = resolve_directory(path, &drive, &host, &dos_dir);
  if (e != DOS_OK) return fail(e);
  static uint32_t counter = 0;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    uint32_t value = static_cast<uint32_t>(ts.tv_nsec) ^ (static_cast<uint32_t>(ts.tv_sec) << 12) ^
                     (static_cast<uint32_t>(getpid()) << 20) ^ (++counter * 2654435761u);
    char name[9];
    std::snprintf(name, sizeof name, "%08X", value);
    FcbName fcb;
    text_to_fcb(name, fcb);
    std::string full = dos_full(drive, dos_dir, fcb);
    Resolved r;
    if (resolve_path(full.c_str(), true, &r) != DOS_OK) return fail(DOS_PATH_NOT_FOUND);
    if (r.found) continue;
    e = create_new(drive, host, dos_dir, fcb, attributes, handle);
    if (e == DOS_ACCESS_DENIED && access(host_join(host, host_name_for(fcb)).c_str(), F_OK) == 0) continue;
    if (e != DOS_OK) return fail(e);
    std::strcat(path, name);
    return ok();
  }
  return fail(DOS_ACCESS_DENIED);
}

uint16_t dos_read(uint16_t handle, void* buffer, uint16_t count, uint16_t* done) {
  *done = 0;
  int fd = host_fd(handle);
  if (fd < 0) return fail(DOS_INVALID_HANDLE);
  size_t total = 0;
  while (total < count) {
    ssize_t n = read(fd, static_cast<char*>(buffer) + total, count - total);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(error_from_errno(errno, DOS_ACCESS_DENIED));
    if (n == 0) break;
    total += static_cast<size_t>(n);
  }
  *done = static_cast<uint16_t>(total);
  return ok();
}

uint16_t dos_write(uint16_t handle, const void* buffer, uint16_t count, uint16_t* done) {
  *done = 0;
  int fd = host_fd(handle);
  if (fd < 0) return fail(DOS_INVALID_HANDLE);
  if (count == 0) {
    // As on DOS, a write of nothing ends the file at the file pointer.
    off_t at = lseek(fd, 0, SEEK_CUR);
    if (at < 0 || ftruncate(fd, at) != 0) return fail(error_from_errno(errno, DOS_ACCESS_DENIED));
    return ok();
  }
  size_t allowed = replacement_write_allowance(handle, count);
  size_t total = 0;
  while (total < allowed) {
    ssize_t n = write(fd, static_cast<const char*>(buffer) + total, allowed - total);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *done = static_cast<uint16_t>(total);
      return fail(n < 0 ? error_from_errno(errno, DOS_ACCESS_DENIED) : DOS_GENERAL_FAILURE);
    }
    total += static_cast<size_t>(n);
  }
  *done = static_cast<uint16_t>(total);
  return ok();
}

uint16_t dos_close(uint16_t handle) {
  int fd = host_fd(handle);
  if (fd < 0) return fail(DOS_INVALID_HANDLE);
  host_fds[handle - FIRST_HANDLE] = -1;
  host_paths[handle - FIRST_HANDLE].clear();
  if (close(fd) != 0 && errno != EINTR) return fail(error_from_errno(errno, DOS_ACCESS_DENIED));
  return ok();
}

uint16_t dos_delete(const char* path) {
  Resolved r;
  uint16_t e = resolve_path(path, true, &r);
  if (e != DOS_OK) return fail(e);
  if (!r.found) return fail(DOS_FILE_NOT_FOUND);
  if (r.host_name.empty() || is_dir(r.attribute) || is_read_only(r.attribute)) return fail(DOS_ACCESS_DENIED);
  if (unlink(r.host_path.c_str()) != 0) return fail(error_from_errno(errno, DOS_FILE_NOT_FOUND));
  FcbName fcb;
  if (text_to_fcb(r.last, fcb)) note_removed(r.host_dir, fcb);
  return ok();
}

uint16_t dos_rename(const char* old_path, const char* new_path, char* final_name, std::string* old_host_name) {
  OneOperation operation;
  // The host is asked about the file only where the rename needs it: the
  // rename itself says when the file has gone.
  Resolved from;
  uint16_t e = resolve_path(old_path, true, &from, true, true);
  int from_is_dir = -1;
  auto source_is_dir = [&] {
    if (from_is_dir < 0) from_is_dir = is_directory(from.host_path) ? 1 : 0;
    return from_is_dir == 1;
  };
  if (e != DOS_OK) return fail(e);
  if (!from.found) return fail(DOS_FILE_NOT_FOUND);
  if (from.host_name.empty()) return fail(DOS_ACCESS_DENIED);
  // A miss here needs no fresh read: the host refuses to replace a file
  // that the table has not seen yet.
  Resolved to;
  e = resolve_path(new_path, true, &to, false);
  if (e != DOS_OK) return fail(e);
  if (to.drive != from.drive) return fail(DOS_NOT_SAME_DEVICE);
  FcbName new_fcb;
  FcbName old_fcb;
  if (to.last.empty() || !text_to_fcb(to.last, new_fcb) || new_fcb[0] == '.') return fail(DOS_ACCESS_DENIED);
  text_to_fcb(from.last, old_fcb);
  if (to.found) {
    // The same entry under the same name: nothing to do.
    if (to.host_path == from.host_path) {
      if (final_name != nullptr) fcb_to_text(new_fcb, final_name);
      return ok();
    }
    if (!source_exists(from.host_path)) return fail(DOS_FILE_NOT_FOUND);
    return fail(DOS_ACCESS_DENIED);
  }
  // Directories are renamed in place, never moved.
  if (to.host_dir != from.host_dir && source_is_dir()) return fail(DOS_ACCESS_DENIED);
  std::string host_name = renamed_host_name(from.host_name, old_fcb, new_fcb);
  return rename_resolved(from, to, host_name, old_fcb, source_is_dir, final_name, old_host_name);
}

uint16_t dos_rename_to_host_name(const char* old_path, std::string_view new_host_name, char* final_name,
                                 std::string* old_host_name) {
  OneOperation operation;
  // Refused before the host is asked: a name the host cannot hold, or one
  // that would move the file or stand for a directory itself.
  if (!valid_host_name(new_host_name)) return fail(DOS_ACCESS_DENIED);
  Resolved from;
  uint16_t e = resolve_path(old_path, true, &from, true, true);
  if (e != DOS_OK) return fail(e);
  if (!from.found) return fail(DOS_FILE_NOT_FOUND);
  if (from.host_name.empty()) return fail(DOS_ACCESS_DENIED);
  FcbName old_fcb;
  text_to_fcb(from.last, old_fcb);
  const std::string host_name(new_host_name);
  if (host_name == from.host_name) {
    if (final_name != nullptr) fcb_to_text(old_fcb, final_name);
    return ok();
  }
  return rename_resolved(
      from, from, host_name, old_fcb, [&] { return is_directory(from.host_path); }, final_name, old_host_name);
}

bool valid_host_name(std::string_view name) {
  return !name.empty() && name.size() <= 255 && name != "." && name != ".." &&
         name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

uint16_t dos_set_file_date_time(uint16_t handle, uint16_t date, uint16_t time) {
  int fd = host_fd(handle);
  if (fd < 0) return fail(DOS_INVALID_HANDLE);
  if (!fat_date_exists(date, time)) return fail(DOS_INVALID_DATA);
  // The access time is given as it was: FAT and exFAT drivers under FUSE
  // drop a change that leaves it out, and say it was made.
  struct stat st {};
  if (fstat(fd, &st) != 0) return fail(error_from_errno(errno, DOS_ACCESS_DENIED));
  timespec times[2];
  times[0] = st.st_atim;
  times[1].tv_sec = static_cast<time_t>(host_time_from_fat(date, time));
  times[1].tv_nsec = 0;
  const bool recording = journal_recording();
  const std::string& host_path = host_paths[handle - FIRST_HANDLE];
  JournalMark mark = NO_MARK;
  if (recording) mark = journal_times_intent(host_path, capture_file(host_path, true), times[1].tv_sec);
  const bool made = futimens(fd, times) == 0;
  const int error = errno;
  if (recording) journal_times_outcome(mark, host_path, made);
  if (!made) return fail(error_from_errno(error, DOS_ACCESS_DENIED));
  // What the store kept (FAT keeps even seconds).
  if (fstat(fd, &st) != 0) return fail(error_from_errno(errno, DOS_ACCESS_DENIED));
  const int64_t kept = static_cast<int64_t>(st.st_mtim.tv_sec) - static_cast<int64_t>(times[1].tv_sec);
  return kept >= -1 && kept <= 1 ? ok() : fail(DOS_ACCESS_DENIED);
}

uint16_t dos_get_file_date_time(uint16_t handle, uint16_t* date, uint16_t* time) {
  int fd = host_fd(handle);
  if (fd < 0) return fail(DOS_INVALID_HANDLE);
  struct stat st {};
  if (fstat(fd, &st) != 0) return fail(error_from_errno(errno, DOS_ACCESS_DENIED));
  fat_date_time(st.st_mtim.tv_sec, date, time);
  return ok();
}

}  // namespace kivo
