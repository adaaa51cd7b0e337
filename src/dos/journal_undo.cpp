// Putting one journal record back.  A record is applied only to the file it
// names: a rename goes back only when its new name still holds the same
// file (device, inode, born before the journal was written) and the old
// name is free (and never over a file: the no-replace rename); attributes
// and times only on the same file, unchanged since; a whole file only when
// it still holds exactly what kivo wrote.  Every change invalidates the
// directory's cached table, so the next look-up reads it again.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

#include "dos/dos_internal.h"
#include "dos/journal.h"

namespace kivo::dos {
namespace {

constexpr const char* DOSATTRIB_NAME = "user.DOSATTRIB";
constexpr size_t READ_CHUNK = 65536;

std::string parent_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool after(const statx_timestamp& t, const timespec& limit) {
  return t.tv_sec > limit.tv_sec || (t.tv_sec == limit.tv_sec && static_cast<long>(t.tv_nsec) > limit.tv_nsec);
}

// The file at path is still the record's: the same inode, on directory's
// device when the entry itself is looked at, and not born after the
// journal was written.  unchanged: nor changed since (its change time),
// for a record that puts back a mode or time over what kivo set, and for
// every record where the file system keeps no birth time.  *id: the file.
UndoStep same_file(const std::string& path, const JournalRecord& record, bool follow, uint32_t directory,
                   bool unchanged, UndoContext& context, std::pair<uint64_t, uint64_t>* id) {
  struct statx sx {};
  if (statx(AT_FDCWD, path.c_str(), follow ? 0 : AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME | STATX_CTIME,
            &sx) != 0)
    return UndoStep::GONE;
  const uint64_t device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  *id = {device, sx.stx_ino};
  if (sx.stx_ino != record.inode) return UndoStep::REPLACED;
  // Followed through a link, the file may live on another device.
  if (!follow && directory < context.devices.size() && device != context.devices[directory])
    return UndoStep::REPLACED;
  if (context.touched.count(*id) != 0) return UndoStep::DONE;
  const bool born = (sx.stx_mask & STATX_BTIME) != 0;
  if (born && after(sx.stx_btime, context.written)) return UndoStep::REPLACED;
  if ((unchanged || !born) && after(sx.stx_ctime, context.written))
    return unchanged ? UndoStep::CHANGED : UndoStep::REPLACED;
  return UndoStep::DONE;
}

bool put_dosattrib(const std::string& path, const JournalRecord& record) {
  if (record.had_dosattrib)
    return setxattr(path.c_str(), DOSATTRIB_NAME, record.dosattrib.data(), record.dosattrib.size(), 0) == 0;
  // Nothing stored before: none now.  A file system without them has none.
  return removexattr(path.c_str(), DOSATTRIB_NAME) == 0 || errno == ENODATA || errno == ENOTSUP;
}

timespec old_mtime(const JournalRecord& record) {
  timespec t{};
  t.tv_sec = static_cast<time_t>(record.mtime_seconds);
  t.tv_nsec = static_cast<long>(record.mtime_nanoseconds);
  return t;
}

UndoStep undo_rename(const JournalRecord& record, UndoContext& context) {
  const std::vector<std::string>& dirs = context.dirs;
  const std::string from = host_join(dirs[record.directory], record.path);
  const std::string to = host_join(dirs[record.to_directory], record.new_name);
  std::pair<uint64_t, uint64_t> id;
  const UndoStep same = same_file(to, record, false, record.to_directory, false, context, &id);
  if (same != UndoStep::DONE) {
    // Already back (an undo cut short before it could store what was left).
    if (same == UndoStep::GONE &&
        same_file(from, record, false, record.directory, false, context, &id) == UndoStep::DONE)
      return UndoStep::DONE;
    return same;
  }
  context.touched.insert(id);
  if (renameat2(AT_FDCWD, to.c_str(), AT_FDCWD, from.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno == EEXIST) return UndoStep::NAME_TAKEN;
    if (errno != EINVAL && errno != ENOSYS) return UndoStep::FAILED;
    // No no-replace form here: a link cannot replace either.
    struct stat st {};
    if (lstat(from.c_str(), &st) == 0) return UndoStep::NAME_TAKEN;
    if (link(to.c_str(), from.c_str()) == 0) {
      unlink(to.c_str());
    } else if (errno == EEXIST) {
      return UndoStep::NAME_TAKEN;
    } else if (rename(to.c_str(), from.c_str()) != 0) {
      return UndoStep::FAILED;
    }
  }
  invalidate_directory(dirs[record.directory]);
  invalidate_directory(dirs[record.to_directory]);
  return UndoStep::DONE;
}

// The file an attribute or time record names, when it is still the one the
// journal saw; it is then marked as touched by this undo.
UndoStep claim_recorded_file(const JournalRecord& record, UndoContext& context, std::string* path) {
  *path = host_join(context.dirs[record.directory], record.path);
  std::pair<uint64_t, uint64_t> id;
  const UndoStep same = same_file(*path, record, true, record.directory, true, context, &id);
  if (same == UndoStep::DONE) context.touched.insert(id);
  return same;
}

UndoStep undo_attributes(const JournalRecord& record, UndoContext& context) {
  const std::vector<std::string>& dirs = context.dirs;
  std::string path;
  const UndoStep same = claim_recorded_file(record, context, &path);
  if (same != UndoStep::DONE) return same;
  // The kernel lets only a writer change a user attribute: a read-only file
  // is made writable by its owner while the old value goes back, and a
  // failure leaves the mode it had.
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return UndoStep::FAILED;
  const mode_t mode_now = st.st_mode & 07777;
  const bool lent = (mode_now & S_IWUSR) == 0 && chmod(path.c_str(), mode_now | S_IWUSR) == 0;
  if (!put_dosattrib(path, record)) {
    if (lent) chmod(path.c_str(), mode_now);
    return UndoStep::FAILED;
  }
  if (chmod(path.c_str(), static_cast<mode_t>(record.mode)) != 0) return UndoStep::FAILED;
  invalidate_directory(dirs[record.directory]);
  return UndoStep::DONE;
}

UndoStep undo_times(const JournalRecord& record, UndoContext& context) {
  const std::vector<std::string>& dirs = context.dirs;
  std::string path;
  const UndoStep same = claim_recorded_file(record, context, &path);
  if (same != UndoStep::DONE) return same;
  timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1] = old_mtime(record);
  if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) return UndoStep::FAILED;
  invalidate_directory(dirs[record.directory]);
  return UndoStep::DONE;
}

// A temporary file beside path holding bytes, with mode and the stored
// attributes of record (or of the file it replaces), renamed over path.
bool replace_whole(const std::string& path, const std::string& bytes, const JournalRecord& record,
                   bool restore_time) {
  std::string temporary = host_join(parent_of(path), ".kivo-undo-XXXXXX");
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return false;
  size_t done = 0;
  bool good = true;
  while (good && done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    good = n > 0;
    if (good) done += static_cast<size_t>(n);
  }
  // The stored value before the mode: the kernel lets only a writer set it,
  // and the old mode may be read-only.
  if (good && record.had_dosattrib)
    good = fsetxattr(fd, DOSATTRIB_NAME, record.dosattrib.data(), record.dosattrib.size(), 0) == 0 ||
           errno == ENOTSUP;
  good = good && fchmod(fd, static_cast<mode_t>(record.mode)) == 0;
  if (good && restore_time) {
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = old_mtime(record);
    good = futimens(fd, times) == 0;
  }
  good = good && fsync(fd) == 0;
  if (close(fd) != 0) good = false;
  if (!good || rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  invalidate_directory(parent_of(path));
  return true;
}

UndoStep undo_file(const JournalRecord& record, const std::vector<std::string>& dirs) {
  const std::string path = host_join(dirs[record.directory], record.path);
  std::string now;
  bool exists = false;
  if (!journal_read_file(path, &now, &exists)) return UndoStep::FAILED;
  if (!exists || now != record.new_bytes) return UndoStep::CONFLICT;
  if (!record.existed) {
    if (unlink(path.c_str()) != 0) return UndoStep::FAILED;
    invalidate_directory(dirs[record.directory]);
    return UndoStep::DONE;
  }
  return replace_whole(path, record.old_bytes, record, true) ? UndoStep::DONE : UndoStep::FAILED;
}

}  // namespace
}  // namespace kivo::dos

namespace kivo {

using namespace dos;

bool journal_directory_matches(const JournalRecord& directory) {
  struct stat st {};
  return stat(directory.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_dev == directory.device &&
         st.st_ino == directory.inode;
}

UndoStep undo_journal_record(const JournalRecord& record, UndoContext& context) {
  switch (record.kind) {
    case JournalKind::RENAME: return undo_rename(record, context);
    case JournalKind::ATTRIBUTES: return undo_attributes(record, context);
    case JournalKind::TIMES: return undo_times(record, context);
    case JournalKind::FILE: return undo_file(record, context.dirs);
    case JournalKind::DIRECTORY:
    case JournalKind::COMMAND: break;
  }
  return UndoStep::DONE;
}

bool journal_read_file(const std::string& path, std::string* bytes, bool* exists) {
  bytes->clear();
  *exists = false;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR;
  *exists = true;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  char chunk[READ_CHUNK];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return false;
    }
    if (n == 0) break;
    bytes->append(chunk, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

bool journal_write_file(const std::string& path, const std::string& bytes, const JournalRecord& record) {
  JournalRecord now = record;
  const FileBefore before = capture_file(path, true);
  if (before.found) {
    now.mode = before.mode;
    now.had_dosattrib = before.had_dosattrib;
    now.dosattrib = before.dosattrib;
  }
  return replace_whole(path, bytes, now, false);
}

}  // namespace kivo
