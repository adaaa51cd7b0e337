// Safe replacement of a whole file: the new contents are written to a
// temporary file in the same directory (so the rename cannot cross file
// systems), given their attributes and permissions, flushed, and only then
// renamed over the old file.  Until the rename the old file is untouched;
// after a failure the temporary file is removed.  Also the two test seams
// that make a chosen write come out short or the rename fail.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/dos_internal.h"
#include "dos/journal.h"
#include "core/char_class.h"
#include "core/records.h"

namespace kivo::dos {
namespace {

constexpr int REPLACEMENT_SLOTS = 4;

struct Replacement {
  uint16_t handle = 0;  // 0: slot free
  std::string temporary;
  std::string target;    // host path the new file takes
  std::string host_dir;  // directory of both
  std::string host_name;
  char fcb[11] = {};
  bool existed = false;
  mode_t mode = 0666;
  uid_t owner = static_cast<uid_t>(-1);
  gid_t group = static_cast<gid_t>(-1);
  uint16_t attributes = 0;
};

Replacement replacements[REPLACEMENT_SLOTS];
uint32_t writes_until_fault = 0;  // 0: no fault armed
bool rename_fault = false;

Replacement* find_replacement(uint16_t handle) {
  if (handle == 0) return nullptr;
  for (Replacement& r : replacements)
    if (r.handle == handle) return &r;
  return nullptr;
}

void release(Replacement& r) { r = Replacement(); }

// Closes the descriptor and removes the temporary file.
void discard(Replacement& r) {
  int fd = host_fd_of(r.handle);
  forget_handle(r.handle);
  if (fd >= 0) close(fd);
  unlink(r.temporary.c_str());
  release(r);
}

// A DESCRIPT.ION that is a link is replaced where the link points, so the
// link and the file it shares stay; but only a link that the user or the
// file's own owner made.  A link someone else left in a shared directory
// must not make kivo rewrite a file of the user's (run by root, any file):
// false, and the replacement is refused.  A link that leads nowhere is
// itself replaced.
bool link_target(const std::string& path, std::string* target) {
  *target = path;
  struct stat link {};
  if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return true;
  char resolved[PATH_MAX];
  struct stat file {};
  if (realpath(path.c_str(), resolved) == nullptr || stat(resolved, &file) != 0) return true;
  if (link.st_uid != geteuid() && link.st_uid != file.st_uid) return false;
  *target = resolved;
  return true;
}

// The new file's A, S and H where its store keeps them: the store's own
// word, or user.DOSATTRIB as the attribute code writes it.  A store that
// can hold neither still gets its file.
void store_attributes(const Replacement& r, int fd) {
  constexpr uint16_t STORED = ATTR_ARCHIVE | ATTR_SYSTEM | ATTR_HIDDEN;
  const Store store = store_of_directory(-1, parent_of(r.temporary).c_str());
  if (store != Store::Plain) {
    const long word = read_store_attributes(store, r.temporary.c_str());
    if (word >= 0)
      write_store_attributes(store, r.temporary.c_str(),
                             (static_cast<uint32_t>(word) & ~uint32_t{STORED}) | (r.attributes & STORED));
    return;
  }
  // The same value the attribute code writes: its text and a NUL.
  std::vector<uint8_t> value = dosattrib_encode(nullptr, 0, r.attributes & STORED);
  fsetxattr(fd, DOSATTRIB_NAME, value.data(), value.size(), 0);
}

// A file system that keeps no modes (FAT under FUSE) refuses to set one;
// the file is still written.
bool mode_not_kept(int error) { return error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP; }

// Everything up to the rename; false leaves errno set.
bool finish_contents(const Replacement& r, int fd) {
  store_attributes(r, fd);
  if (r.owner != static_cast<uid_t>(-1)) {
    // Only a privileged process may give the file away; failing is harmless.
    if (fchown(fd, r.owner, r.group) != 0) errno = 0;
  }
  mode_t mode = r.mode;
  if ((r.attributes & ATTR_READ_ONLY) != 0) mode &= ~static_cast<mode_t>(0222);
  if (fchmod(fd, mode) != 0 && !mode_not_kept(errno)) return false;
  return fsync(fd) == 0 || mode_not_kept(errno);
}

// Who makes a temporary file is in its name, so that a later rewrite can
// tell one that a killed process left from one being written now: the
// machine (a hash of its name: a shared directory may be written from
// several), this boot of it, and the process.
//   .kivo-new-MMMMMMMM-BBBBBBBB-PID-XXXXXX
// The writer also holds a lock on the file while it writes, for processes
// whose numbers this one cannot see (another PID namespace).
uint32_t text_hash(const std::string& text) {
  uint32_t h = 2166136261u;
  for (unsigned char c : text) h = (h ^ c) * 16777619u;
  return h;
}

const ReplacementMaker& this_maker() {
  static const ReplacementMaker maker = [] {
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    std::string boot;
    std::ifstream("/proc/sys/kernel/random/boot_id") >> boot;
    return ReplacementMaker{text_hash(host), boot.empty() ? 0u : text_hash(boot), 0};
  }();
  return maker;
}

std::string temporary_name() {
  const ReplacementMaker& m = this_maker();
  char text[64];
  std::snprintf(text, sizeof text, "%s%08x-%08x-%ld-XXXXXX", REPLACEMENT_PREFIX, m.machine, m.boot,
                static_cast<long>(getpid()));
  return text;
}

// Whether the process that made the file is gone for sure: it ran on this
// machine, and either in an earlier boot or as a process that no longer
// exists.  A file of another machine, or in the old form without a maker,
// is never taken for a leftover.
bool maker_gone(const ReplacementMaker& maker) {
  const ReplacementMaker& me = this_maker();
  if (maker.machine != me.machine) return false;
  if (maker.boot != me.boot) return true;
  if (maker.pid == static_cast<long>(getpid())) return false;
  if (kill(static_cast<pid_t>(maker.pid), 0) != 0) return errno == ESRCH;
  // A killed process whose parent has not reaped it (a container's first
  // process may never do so) is gone all the same.
  char path[32];
  std::snprintf(path, sizeof path, "/proc/%ld/stat", maker.pid);
  std::ifstream stat_file(path);
  std::string line;
  std::getline(stat_file, line);
  const size_t end = line.rfind(')');
  return end != std::string::npos && end + 2 < line.size() && (line[end + 2] == 'Z' || line[end + 2] == 'X');
}

// Removes what killed rewrites left in the directory.  The table lists the
// temporary files it saw when it was read.
void remove_leftovers(const std::string& host_dir, bool is_root) {
  uint16_t error = 0;
  TablePtr table = directory_table(host_dir, is_root, &error);
  if (!table) return;
  for (const std::string& name : table->replacement_files) {
    ReplacementMaker maker{};
    if (!parse_replacement_name(name, &maker) || !maker_gone(maker)) continue;
    const std::string path = host_join(host_dir, name);
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    // A writer this process cannot see as a process still holds its lock.
    struct stat st {};
    const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0 || (errno != EWOULDBLOCK && errno != EINTR);
    if (free && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) unlink(path.c_str());
    close(fd);
  }
  table->replacement_files.clear();
}

void sync_directory(const std::string& dir) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

bool parse_replacement_name(std::string_view name, ReplacementMaker* out) {
  constexpr size_t PREFIX = sizeof REPLACEMENT_PREFIX - 1;
  constexpr size_t SUFFIX = 6;  // mkstemp's letters
  if (name.size() <= PREFIX + SUFFIX + 1 || name.substr(0, PREFIX) != REPLACEMENT_PREFIX) return false;
  // The maker's fields, each a run of hex or decimal digits and its dash.
  std::string_view rest = name.substr(PREFIX, name.size() - PREFIX - SUFFIX);
  uint64_t fields[3] = {};
  const int bases[3] = {16, 16, 10};
  const size_t widths[3] = {8, 8, 10};
  for (int f = 0; f < 3; ++f) {
    size_t digits = 0;
    while (digits < rest.size() && rest[digits] != '-') {
      const int value = bases[f] == 16 ? hex_digit_value(static_cast<uint8_t>(rest[digits]))
                                       : (rest[digits] >= '0' && rest[digits] <= '9' ? rest[digits] - '0' : -1);
      if (value < 0 || digits >= widths[f]) return false;
      fields[f] = fields[f] * static_cast<uint64_t>(bases[f]) + static_cast<uint64_t>(value);
      ++digits;
    }
    if (digits == 0 || digits >= rest.size()) return false;
    rest.remove_prefix(digits + 1);
  }
  if (!rest.empty() || fields[2] == 0 || fields[2] > 0x7FFFFFFF) return false;
  *out = ReplacementMaker{static_cast<uint32_t>(fields[0]), static_cast<uint32_t>(fields[1]),
                          static_cast<long>(fields[2])};
  return true;
}

size_t replacement_write_allowance(uint16_t handle, size_t count) {
  if (writes_until_fault == 0 || find_replacement(handle) == nullptr) return count;
  if (--writes_until_fault != 0) return count;
  return count / 2;
}

// The seams stay armed: a test arms them before the program starts.
void reset_replacements() {
  for (Replacement& r : replacements)
    if (r.handle != 0) discard(r);
}

}  // namespace kivo::dos

namespace kivo {

using namespace dos;

uint16_t dos_create_replacement(const char* path, uint16_t attributes, uint16_t* handle) {
  Resolved resolved;
  FcbName fcb;
  uint16_t e = resolve_new_file(path, attributes, &resolved, fcb);
  if (e != DOS_OK) return fail(e);
  Replacement* slot = nullptr;
  for (Replacement& r : replacements)
    if (r.handle == 0 && slot == nullptr) slot = &r;
  if (slot == nullptr) return fail(DOS_TOO_MANY_OPEN_FILES);

  Replacement r;
  std::memcpy(r.fcb, fcb, sizeof r.fcb);
  r.attributes = attributes;
  r.existed = resolved.found;
  if (resolved.found) {
    if ((resolved.attribute & ATTR_DIRECTORY) != 0 || resolved.host_name.empty()) return fail(DOS_ACCESS_DENIED);
    r.host_name = resolved.host_name;
    if (!link_target(resolved.host_path, &r.target)) return fail(DOS_ACCESS_DENIED);
    struct stat st {};
    if (stat(r.target.c_str(), &st) == 0) {
      // The old file's permissions and owner carry over; the new file is
      // writable by its owner, as a file without R is.
      r.mode = (st.st_mode & 07777) | S_IWUSR;
      r.owner = st.st_uid;
      r.group = st.st_gid;
    }
  } else {
    r.host_name = host_name_for(fcb);
    r.target = host_join(resolved.host_dir, r.host_name);
    mode_t mask = umask(0);
    umask(mask);
    r.mode = 0666 & ~mask;
  }
  r.host_dir = resolved.host_dir;
  remove_leftovers(resolved.host_dir, resolved.dir_is_root);
  r.temporary = host_join(parent_of(r.target), temporary_name());
  std::vector<char> name(r.temporary.begin(), r.temporary.end());
  name.push_back('\0');
  int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return fail(error_from_errno(errno, DOS_PATH_NOT_FOUND));
  // Held until the descriptor closes; a file system without locks has the
  // name alone to go by.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) errno = 0;
  r.temporary = name.data();
  e = adopt_host_fd(fd, handle);
  if (e != DOS_OK) {
    close(fd);
    unlink(r.temporary.c_str());
    return fail(e);
  }
  r.handle = *handle;
  *slot = std::move(r);
  return ok();
}

uint16_t dos_commit_replacement(uint16_t handle) {
  Replacement* r = find_replacement(handle);
  if (r == nullptr) return fail(DOS_INVALID_HANDLE);
  int fd = host_fd_of(handle);
  if (fd < 0 || !finish_contents(*r, fd)) {
    uint16_t e = error_from_errno(errno, DOS_ACCESS_DENIED);
    discard(*r);
    return fail(e == DOS_OK ? DOS_GENERAL_FAILURE : e);
  }
  forget_handle(handle);
  if (close(fd) != 0 && errno != EINTR) {
    uint16_t e = error_from_errno(errno, DOS_ACCESS_DENIED);
    unlink(r->temporary.c_str());
    release(*r);
    return fail(e);
  }
  // The journal keeps the old file and the new one whole: an undo puts the
  // old one back only while the file still holds exactly what was written.
  const bool recording = journal_recording();
  FileBefore before;
  std::string old_bytes;
  std::string new_bytes;
  bool readable = true;
  JournalMark mark = NO_MARK;
  if (recording) {
    before = capture_file(r->target, true);
    bool exists = false;
    readable = journal_read_file(r->target, &old_bytes, &exists) && exists == before.found &&
               journal_read_file(r->temporary, &new_bytes, &exists);
    if (readable) mark = journal_file_intent(r->target, before, std::move(old_bytes), std::move(new_bytes));
  }
  const bool renamed = !rename_fault && rename(r->temporary.c_str(), r->target.c_str()) == 0;
  const int error = errno;
  // Not readable, the change is made without its record: the journal says
  // it is incomplete.
  if (recording) journal_file_outcome(mark, renamed);
  if (!renamed) {
    uint16_t e = rename_fault ? DOS_ACCESS_DENIED : error_from_errno(error, DOS_ACCESS_DENIED);
    unlink(r->temporary.c_str());
    release(*r);
    return fail(e);
  }
  sync_directory(parent_of(r->target));
  // Keep the cached table in step: a new name is noted; a replaced file's
  // cached size and attributes are stale, so the table is read again.
  if (r->existed) {
    invalidate_directory(r->host_dir);
  } else {
    note_added(r->host_dir, r->fcb, r->host_name);
  }
  release(*r);
  return ok();
}

void dos_abandon_replacement(uint16_t handle) {
  Replacement* r = find_replacement(handle);
  if (r != nullptr) discard(*r);
}

#ifdef KIVO_TEST_SEAMS  // test builds only (CMakeLists.txt)
void dos_fail_replacement_write(uint32_t nth) { writes_until_fault = nth; }
void dos_fail_replacement_rename(bool fail) { rename_fault = fail; }
#endif

}  // namespace kivo
