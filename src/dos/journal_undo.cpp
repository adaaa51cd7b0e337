// Putting one journal record back.  A record is applied only to the file it
// names and only while it is as the change left it: a rename goes back only
// when its new name still holds the same file (device, inode, birth time)
// and the old name is free (and never over a file: the no-replace rename);
// attributes and times only while the file's mode, stored value or time are
// still those the change left; a whole file only when it still holds
// exactly what kivo wrote.  A journal of the release before, which kept no
// outcome, is compared with when it was written, as that release did.
// Every change invalidates the directory's cached table, so the next
// look-up reads it again.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

#include "core/descriptor_io.h"
#include "dos/dos_internal.h"
#include "dos/journal.h"

namespace kivo::dos {
namespace {

bool after(const statx_timestamp& t, const timespec& limit) {
  return t.tv_sec > limit.tv_sec || (t.tv_sec == limit.tv_sec && static_cast<long>(t.tv_nsec) > limit.tv_nsec);
}

// A journal of the release before: the file at path is still the record's
// when it has the same inode, on directory's device when the entry itself
// is looked at, and was not born after the journal was written.
// unchanged: nor changed since (its change time), for a record that puts
// back a mode or time over what kivo set, and for every record where the
// file system keeps no birth time.  *id: the file.
UndoStep same_file_legacy(const std::string& path, const JournalRecord& record, bool follow, uint32_t directory,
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

// The file at path is the one the record names: the inode the change left
// it with, on directory's device when the entry itself is looked at, born
// when it was (where the file system keeps birth times).  *now: the file.
struct Identity {
  uint64_t inode = 0;
  bool birth_known = false;
  int64_t birth_seconds = 0;
  uint32_t birth_nanoseconds = 0;
};

// What names the record's file: a rename's from its outcome (taken from
// the new name), the others' from before the change.
Identity identity_of(const JournalRecord& record) {
  Identity id;
  const JournalOutcome& o = record.outcome;
  if (record.kind == JournalKind::RENAME && o.inode != 0) {
    id.inode = o.inode;
    id.birth_known = o.birth_known;
    id.birth_seconds = o.birth_seconds;
    id.birth_nanoseconds = o.birth_nanoseconds;
    return id;
  }
  id.inode = record.inode;
  id.birth_known = record.birth_known;
  id.birth_seconds = record.birth_seconds;
  id.birth_nanoseconds = record.birth_nanoseconds;
  return id;
}

UndoStep same_file(const std::string& path, const Identity& record, bool follow, uint32_t directory,
                   const UndoContext& context, FileBefore* now) {
  const uint64_t inode = record.inode;
  *now = follow ? capture_file(path, true) : capture_identity(path);
  if (!now->found) return UndoStep::GONE;
  if (now->inode != inode) return UndoStep::REPLACED;
  if (!follow && directory < context.devices.size()) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || st.st_dev != context.devices[directory]) return UndoStep::REPLACED;
  }
  if (record.birth_known && now->birth_known &&
      (now->birth_seconds != record.birth_seconds || now->birth_nanoseconds != record.birth_nanoseconds))
    return UndoStep::REPLACED;
  return UndoStep::DONE;
}

// The file as the change left it: its mode and stored attributes (for an
// attribute change), its modification time (for a date change).
bool attributes_as_left(const FileBefore& now, const JournalOutcome& o) {
  return now.mode == o.mode && now.had_dosattrib == o.had_dosattrib &&
         now.dosattrib.size() == o.dosattrib_length && journal_hash(now.dosattrib) == o.dosattrib_hash;
}
bool time_as_left(const FileBefore& now, const JournalOutcome& o) {
  return now.mtime_seconds == o.mtime_seconds && now.mtime_nanoseconds == o.mtime_nanoseconds;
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

// Every directory path at or below from now at or below to.
void move_paths(std::vector<std::string>& dirs, const std::string& from, const std::string& to) {
  for (std::string& d : dirs)
    if (d == from || (d.size() > from.size() && d.compare(0, from.size(), from) == 0 && d[from.size()] == '/'))
      d = to + d.substr(from.size());
}

UndoStep rename_back(const std::string& from, const std::string& to) {
  // The old name taken: by another file, or (a store that compares names
  // without case, the change one of case alone) by this one.
  auto taken = [&] {
    const int e = change_name_case(AT_FDCWD, to.c_str(), from.c_str());
    return e == 0 ? UndoStep::DONE : e == EEXIST ? UndoStep::NAME_TAKEN : UndoStep::FAILED;
  };
  if (renameat2(AT_FDCWD, to.c_str(), AT_FDCWD, from.c_str(), RENAME_NOREPLACE) == 0) return UndoStep::DONE;
  if (errno == EEXIST) return taken();
  if (errno != EINVAL && errno != ENOSYS) return UndoStep::FAILED;
  // No no-replace form here: a link cannot replace either.
  struct stat st {};
  if (lstat(from.c_str(), &st) == 0) return taken();
  if (link(to.c_str(), from.c_str()) == 0) {
    unlink(to.c_str());
  } else if (errno == EEXIST) {
    return taken();
  } else if (rename(to.c_str(), from.c_str()) != 0) {
    return UndoStep::FAILED;
  }
  return UndoStep::DONE;
}

UndoStep undo_rename(const JournalRecord& record, UndoContext& context) {
  std::vector<std::string>& dirs = context.dirs;
  const std::string from = host_join(dirs[record.directory], record.path);
  const std::string to = host_join(dirs[record.to_directory], record.new_name);
  bool back = false;  // already under its old name (an undo cut short before it could store what was left)
  if (record.legacy) {
    std::pair<uint64_t, uint64_t> id;
    const UndoStep same = same_file_legacy(to, record, false, record.to_directory, false, context, &id);
    if (same == UndoStep::GONE &&
        same_file_legacy(from, record, false, record.directory, false, context, &id) == UndoStep::DONE)
      back = true;
    else if (same != UndoStep::DONE)
      return same;
    context.touched.insert(id);
  } else {
    FileBefore now;
    const Identity id = identity_of(record);
    const UndoStep same = same_file(to, id, false, record.to_directory, context, &now);
    if (same == UndoStep::GONE) {
      if (same_file(from, id, false, record.directory, context, &now) != UndoStep::DONE) return same;
      back = true;
    } else if (same != UndoStep::DONE) {
      return same;
    }
  }
  if (!back) {
    const UndoStep step = rename_back(from, to);
    if (step != UndoStep::DONE) return step;
  }
  // Back under its old name: the records of a directory find it there.
  move_paths(dirs, to, from);
  invalidate_directory(dirs[record.directory]);
  invalidate_directory(dirs[record.to_directory]);
  return UndoStep::DONE;
}

// The file an attribute or time record names, when it is still as the
// change left it.
UndoStep claim_recorded_file(const JournalRecord& record, UndoContext& context, std::string* path) {
  *path = host_join(context.dirs[record.directory], record.path);
  if (record.legacy) {
    std::pair<uint64_t, uint64_t> id;
    const UndoStep same = same_file_legacy(*path, record, true, record.directory, true, context, &id);
    if (same == UndoStep::DONE) context.touched.insert(id);
    return same;
  }
  FileBefore now;
  const UndoStep same = same_file(*path, identity_of(record), true, record.directory, context, &now);
  if (same != UndoStep::DONE) return same;
  const bool as_left = record.kind == JournalKind::ATTRIBUTES ? attributes_as_left(now, record.outcome)
                                                              : time_as_left(now, record.outcome);
  return as_left ? UndoStep::DONE : UndoStep::CHANGED;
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

// The file's modification time is the one set, as the store keeps it (FAT
// in steps of two seconds, from a time that came from it).
bool time_kept(const struct stat& st, const timespec& set) {
  const int64_t off = static_cast<int64_t>(st.st_mtim.tv_sec) - static_cast<int64_t>(set.tv_sec);
  return off >= -1 && off <= 1;
}

// The DOS bits of a store's word; the others are the store's own.
constexpr uint32_t STORE_SHOWN_BITS = 0x27;  // R H S A

UndoStep undo_store(const JournalRecord& record, UndoContext& context) {
  const std::string path = host_join(context.dirs[record.directory], record.path);
  FileBefore now;
  const UndoStep same = same_file(path, identity_of(record), true, record.directory, context, &now);
  if (same != UndoStep::DONE) return same;
  const Store store = static_cast<Store>(record.store);
  if (store_of_parent(path.c_str()) != store) return UndoStep::FAILED;
  const long word = read_store_attributes(store, path.c_str());
  if (word < 0) return UndoStep::FAILED;
  if ((static_cast<uint32_t>(word) & STORE_SHOWN_BITS) != (record.new_word & STORE_SHOWN_BITS))
    return UndoStep::CHANGED;
  const uint32_t back = (static_cast<uint32_t>(word) & ~STORE_SHOWN_BITS) | (record.old_word & STORE_SHOWN_BITS);
  if (!write_store_attributes(store, path.c_str(), back)) return UndoStep::FAILED;
  invalidate_directory(context.dirs[record.directory]);
  // A driver may say yes and keep nothing.
  const long after = read_store_attributes(store, path.c_str());
  if (after < 0 || (static_cast<uint32_t>(after) & STORE_SHOWN_BITS) != (record.old_word & STORE_SHOWN_BITS))
    return UndoStep::FAILED;
  return UndoStep::DONE;
}

UndoStep undo_times(const JournalRecord& record, UndoContext& context) {
  const std::vector<std::string>& dirs = context.dirs;
  std::string path;
  const UndoStep same = claim_recorded_file(record, context, &path);
  if (same != UndoStep::DONE) return same;
  // The access time as it was: FAT and exFAT drivers under FUSE drop a
  // change that leaves it out, and say it was made; so the time is read
  // back too.
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return UndoStep::FAILED;
  timespec times[2];
  times[0] = st.st_atim;
  times[1] = old_mtime(record);
  if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) return UndoStep::FAILED;
  invalidate_directory(dirs[record.directory]);
  return stat(path.c_str(), &st) == 0 && time_kept(st, times[1]) ? UndoStep::DONE : UndoStep::FAILED;
}

// A temporary file beside path holding bytes, with mode and the stored
// attributes of record (or of the file it replaces), renamed over path.
bool replace_whole(const std::string& path, const std::string& bytes, const JournalRecord& record,
                   bool restore_time) {
  std::string temporary = host_join(parent_of(path), ".kivo-undo-XXXXXX");
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool good = write_all(fd, bytes);
  // The stored value before the mode: the kernel lets only a writer set it,
  // and the old mode may be read-only.
  if (good && record.had_dosattrib)
    good = fsetxattr(fd, DOSATTRIB_NAME, record.dosattrib.data(), record.dosattrib.size(), 0) == 0 ||
           errno == ENOTSUP;
  // A file system that keeps no modes (fusefat) has no fchmod at all.
  if (good && fchmod(fd, static_cast<mode_t>(record.mode)) != 0) good = errno == ENOSYS;
  if (good && restore_time) {
    // The access time as it was, and the time read back (see undo_times).
    struct stat st {};
    good = fstat(fd, &st) == 0;
    timespec times[2];
    times[0] = st.st_atim;
    times[1] = old_mtime(record);
    good = good && futimens(fd, times) == 0 && fstat(fd, &st) == 0 && time_kept(st, times[1]);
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

namespace {

bool directory_matches(const std::string& path, const JournalRecord& directory) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_dev == directory.device &&
         st.st_ino == directory.inode;
}

// A change in flight when its writer ended: made or not, by what the disk
// holds.  Attributes that differ from before are taken as made (kivo ended
// between the host's answer and its outcome, a moment in which no other
// program is likely to have changed the same file).
void settle_in_flight(JournalRecord& r, const std::vector<std::string>& dirs) {
  if (r.state != JournalState::IN_FLIGHT) return;
  const std::string path = host_join(dirs[r.directory], r.path);
  r.outcome = JournalOutcome();
  r.state = JournalState::MADE;
  switch (r.kind) {
    case JournalKind::RENAME: {
      // Made when the new name is there and the old one not; anything
      // else is taken as not made, so that no file another program put
      // under either name is ever moved.
      const FileBefore old_name = capture_identity(path);
      const FileBefore new_name = capture_identity(host_join(dirs[r.to_directory], r.new_name));
      if (old_name.found || !new_name.found) {
        r.state = JournalState::NOT_MADE;
      } else {
        r.outcome.inode = new_name.inode;
        r.outcome.birth_known = new_name.birth_known;
        r.outcome.birth_seconds = new_name.birth_seconds;
        r.outcome.birth_nanoseconds = new_name.birth_nanoseconds;
      }
      break;
    }
    case JournalKind::ATTRIBUTES: {
      const FileBefore now = capture_file(path, true);
      if (now.found && now.mode == r.mode && now.had_dosattrib == r.had_dosattrib &&
          now.dosattrib == r.dosattrib) {
        r.state = JournalState::NOT_MADE;
      } else {
        r.outcome.inode = now.inode;
        r.outcome.mode = now.mode;
        r.outcome.had_dosattrib = now.had_dosattrib;
        r.outcome.dosattrib_length = static_cast<uint32_t>(now.dosattrib.size());
        r.outcome.dosattrib_hash = journal_hash(now.dosattrib);
      }
      break;
    }
    case JournalKind::STORE: {
      const FileBefore now = capture_file(path, true);
      const long word = read_store_attributes(static_cast<Store>(r.store), path.c_str());
      if (!now.found ||
          (word >= 0 && (static_cast<uint32_t>(word) & STORE_SHOWN_BITS) == (r.old_word & STORE_SHOWN_BITS))) {
        r.state = JournalState::NOT_MADE;
      } else {
        r.outcome.inode = now.inode;
      }
      break;
    }
    case JournalKind::TIMES: {
      const FileBefore now = capture_file(path, true);
      if (now.found && now.mtime_seconds == r.mtime_seconds && now.mtime_nanoseconds == r.mtime_nanoseconds) {
        r.state = JournalState::NOT_MADE;
      } else {
        // The time asked for, as the file system keeps it (FAT: in steps
        // of two seconds); any other is another program's.
        const int64_t off = now.mtime_seconds - r.new_mtime_seconds;
        const bool asked = now.found && off >= -2 && off <= 2;
        r.outcome.mtime_seconds = asked ? now.mtime_seconds : r.new_mtime_seconds;
        r.outcome.mtime_nanoseconds = asked ? now.mtime_nanoseconds : r.new_mtime_nanoseconds;
      }
      break;
    }
    case JournalKind::FILE: {
      std::string bytes;
      bool exists = false;
      const bool read = journal_read_file(path, &bytes, &exists);
      if (read && exists == r.existed && (!exists || bytes == r.old_bytes)) r.state = JournalState::NOT_MADE;
      break;
    }
    case JournalKind::OWNER:
    case JournalKind::DIRECTORY:
    case JournalKind::COMMAND: break;
  }
}

}  // namespace

bool journal_settle(std::vector<JournalRecord>& records, UndoContext& context) {
  // The Enter's walk again, on paths: each directory where the renames of
  // the directories above it left it.
  std::vector<std::string>& dirs = context.dirs;
  dirs.clear();
  context.devices.clear();
  std::vector<const JournalRecord*> directories;
  for (JournalRecord& r : records) {
    if (r.kind == JournalKind::DIRECTORY) {
      dirs.push_back(r.path);
      context.devices.push_back(r.device);
      directories.push_back(&r);
      continue;
    }
    if (r.kind == JournalKind::COMMAND) continue;
    settle_in_flight(r, dirs);
    if (r.kind == JournalKind::RENAME && r.state == JournalState::MADE)
      move_paths(dirs, host_join(dirs[r.directory], r.path), host_join(dirs[r.to_directory], r.new_name));
  }
  for (size_t i = 0; i < dirs.size(); ++i)
    if (!directory_matches(dirs[i], *directories[i])) return false;
  return true;
}

UndoStep undo_journal_record(const JournalRecord& record, UndoContext& context) {
  if (record.state == JournalState::NOT_MADE) return UndoStep::NOT_MADE;
  switch (record.kind) {
    case JournalKind::RENAME: return undo_rename(record, context);
    case JournalKind::ATTRIBUTES: return undo_attributes(record, context);
    case JournalKind::STORE: return undo_store(record, context);
    case JournalKind::TIMES: return undo_times(record, context);
    case JournalKind::FILE: return undo_file(record, context.dirs);
    case JournalKind::OWNER:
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
  const bool read = read_all(fd, bytes);
  close(fd);
  return read;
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
