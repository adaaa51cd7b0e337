// Recording the undo journal and keeping it on disk (see journal.h).  The
// file is mapped shared and each record copied into the mapping as soon as
// its change is made: the pages are the kernel's at once, so nothing is lost
// when kivo itself ends without warning, and a record costs no system call
// (a write() per rename cost a sixth of the rename's own time).  No flush to
// the disk per change either.  The mapping runs ahead of the records in
// zero bytes; a record's kind byte is stored after the rest of it, so that
// a record cut short by a crash reads as the end of the journal.
#include "dos/journal.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "dos/dos_internal.h"

namespace kivo::dos {
namespace {

constexpr const char* DOSATTRIB_NAME = "user.DOSATTRIB";
constexpr size_t DOSATTRIB_ROOM = 512;
constexpr size_t FIRST_MAPPING = 1 << 20;

struct Recorder {
  bool recording = false;
  bool opened = false;         // the file of this walk stands at the journal's path
  bool changed = false;        // a change of this walk succeeded
  bool broken = false;         // it could not be made or written: record no more
  bool incomplete = false;     // a change of this walk is not in the journal
  bool previous_kept = false;  // the last Enter's journal is linked aside
  int fd = -1;
  char* map = nullptr;  // the file, shared
  size_t mapped = 0;
  size_t used = 0;
  uint32_t pending_commands = 0;  // run before the first change
  std::unordered_map<std::string, uint32_t> directories;
  std::string last_directory;  // a walk stays in one directory for long
  uint32_t last_index = 0;
  std::vector<int> directory_fds;  // by index, for look-ups inside them
  std::string buffer;              // one record's bytes
};

Recorder recorder;
void (*change_hook)() = nullptr;
// Set when a journal that is not the last Enter's could neither be removed
// nor emptied: no undo in this process trusts the file any more.
bool journal_distrusted = false;

std::string parent_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool write_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The journal's own directory is a directory (not a link) of the user's
// that no one else can write: another user could otherwise put a journal
// of theirs in its place.
bool state_directory_safe(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
         (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool make_state_directory(const std::string& path) {
  // Each missing component, private to the user as XDG wants it.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = slash == std::string::npos ? path : path.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return state_directory_safe(path);
  }
}

// A new file holding bytes, renamed over the journal; its descriptor is
// left open in *fd when fd is given.  ready, when given, runs on the new
// file before the rename and can refuse it.
template <typename Ready>
bool replace_journal(const std::string& bytes, int* fd, Ready ready) {
  const std::string path = kivo::journal_path();
  if (path.empty() || !make_state_directory(parent_of(path))) return false;
  std::string temporary = path + ".XXXXXX";
  const int out = mkostemp(temporary.data(), O_CLOEXEC);
  if (out < 0) return false;
  if (fchmod(out, 0600) != 0 || !write_all(out, bytes) || !ready(out) ||
      rename(temporary.c_str(), path.c_str()) != 0) {
    close(out);
    unlink(temporary.c_str());
    return false;
  }
  if (fd != nullptr) {
    *fd = out;
  } else {
    close(out);
  }
  return true;
}

std::string previous_path() { return kivo::journal_path() + ".previous"; }

// The journal at its path no longer tells what the last Enter did: removed,
// or emptied where its directory forbids that (an empty file is no journal
// of anything); failing both, distrusted.
void discard_journal() {
  const std::string path = kivo::journal_path();
  if (path.empty() || unlink(path.c_str()) == 0 || errno == ENOENT) return;
  const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd >= 0) {
    close(fd);
    return;
  }
  journal_distrusted = true;
}

// The walk's journal is short of a change: its header says so, written in
// place (no new room needed on a full disk).
void mark_incomplete() {
  recorder.incomplete = true;
  if (recorder.fd < 0) return;
  const char last = JOURNAL_PARTIAL_MAGIC[JOURNAL_MAGIC_LENGTH - 1];
  if (pwrite(recorder.fd, &last, 1, JOURNAL_MAGIC_LENGTH - 1) != 1) discard_journal();
}

// Allocates [from, to) of the journal file.  Blocks really allocated, not a
// sparse end: a store through the mapping into a page the file system
// cannot back would end kivo with SIGBUS.
bool allocate(off_t from, off_t to) {
  const int e = posix_fallocate(recorder.fd, from, to - from);
  if (e == 0) return true;
  if (e != EOPNOTSUPP && e != EINVAL) return false;
  // No allocation here: zero bytes written after the file's end.
  static const char zeros[4096] = {};
  struct stat st {};
  if (fstat(recorder.fd, &st) != 0) return false;
  for (off_t at = from > st.st_size ? from : st.st_size; at < to;) {
    const size_t n = static_cast<size_t>(to - at < off_t{sizeof zeros} ? to - at : off_t{sizeof zeros});
    const ssize_t done = pwrite(recorder.fd, zeros, n, at);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    at += done;
  }
  return true;
}

// Room for n more bytes: the file and its mapping grown by doubling.
bool make_room(size_t n) {
  if (recorder.used + n <= recorder.mapped) return true;
  size_t size = recorder.mapped == 0 ? FIRST_MAPPING : recorder.mapped;
  while (recorder.used + n > size) size *= 2;
  if (!allocate(static_cast<off_t>(recorder.mapped), static_cast<off_t>(size))) return false;
  void* map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, recorder.fd, 0);
  if (map == MAP_FAILED) return false;
  if (recorder.map != nullptr) munmap(recorder.map, recorder.mapped);
  recorder.map = static_cast<char*>(map);
  recorder.mapped = size;
  return true;
}

void append(const JournalRecord& record) {
  if (!recorder.opened || recorder.broken) return;
  std::string& bytes = recorder.buffer;
  encode_journal_record_to(record, &bytes);
  if (!make_room(bytes.size())) {
    recorder.broken = true;
    mark_incomplete();
    return;
  }
  char* at = recorder.map + recorder.used;
  std::memcpy(at + 1, bytes.data() + 1, bytes.size() - 1);
  __atomic_store_n(at, bytes[0], __ATOMIC_RELEASE);
  recorder.used += bytes.size();
}

// The index of a directory's record, written first when it is new.
bool directory_index(const std::string& dir, uint32_t* index) {
  if (!recorder.last_directory.empty() && dir == recorder.last_directory) {
    *index = recorder.last_index;
    return true;
  }
  auto found = recorder.directories.find(dir);
  if (found != recorder.directories.end()) {
    *index = found->second;
    recorder.last_directory = dir;
    recorder.last_index = *index;
    return true;
  }
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0 || dir.empty() || dir[0] != '/') return false;
  JournalRecord record;
  record.kind = JournalKind::DIRECTORY;
  record.device = st.st_dev;
  record.inode = st.st_ino;
  record.path = dir;
  append(record);
  *index = static_cast<uint32_t>(recorder.directories.size());
  recorder.directories.emplace(dir, *index);
  recorder.directory_fds.push_back(open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  recorder.last_directory = dir;
  recorder.last_index = *index;
  return true;
}

// A record for the file at host_path, its directory and name filled in;
// false when the name is none a record may carry.
bool file_record(JournalKind kind, const std::string& host_path, JournalRecord* record) {
  journal_prepare();
  if (!recorder.opened || recorder.broken) return false;
  record->kind = kind;
  record->path = base_of(host_path);
  return journal_name_valid(record->path) && directory_index(parent_of(host_path), &record->directory);
}

void copy_before(const FileBefore& before, JournalRecord* record) {
  record->inode = before.inode;
  record->mode = before.mode;
  record->mtime_seconds = before.mtime_seconds;
  record->mtime_nanoseconds = before.mtime_nanoseconds;
  record->had_dosattrib = before.had_dosattrib;
  record->dosattrib = before.dosattrib;
}

}  // namespace

bool journal_recording() { return recorder.recording && !recorder.broken; }

void journal_prepare() {
  if (!recorder.recording || recorder.opened || recorder.broken) return;
  // The last Enter's journal is linked aside first, so that it comes back
  // when this walk's change is refused and it changes nothing.
  const std::string path = kivo::journal_path();
  const std::string previous = previous_path();
  if (!path.empty() && state_directory_safe(parent_of(path))) {
    unlink(previous.c_str());
    recorder.previous_kept = link(path.c_str(), previous.c_str()) == 0;
  }
  const bool made = replace_journal(JOURNAL_MAGIC, &recorder.fd, [](int fd) {
    recorder.fd = fd;
    return make_room(JOURNAL_MAGIC_LENGTH);
  });
  if (!made) {
    if (recorder.map != nullptr) munmap(recorder.map, recorder.mapped);
    recorder.map = nullptr;
    recorder.mapped = 0;
    recorder.fd = -1;
    if (recorder.previous_kept) unlink(previous.c_str());
    recorder.previous_kept = false;
    recorder.broken = true;
    return;
  }
  recorder.opened = true;
  recorder.used = JOURNAL_MAGIC_LENGTH;
  JournalRecord command;
  for (; recorder.pending_commands > 0; --recorder.pending_commands) append(command);
}

// After a change of the walk succeeded: the last Enter's journal is gone
// for good, and when this walk's could not be started it goes too, since
// it does not hold this change.
void journal_changed() {
  if (!recorder.recording || recorder.changed) return;
  recorder.changed = true;
  if (recorder.opened) {
    if (recorder.previous_kept) unlink(previous_path().c_str());
    recorder.previous_kept = false;
    journal_distrusted = false;  // the file is this walk's journal now
  } else if (recorder.broken) {
    recorder.incomplete = true;
    discard_journal();
  }
}

FileBefore capture_file(const std::string& host_path, bool follow) {
  FileBefore before;
  struct stat st {};
  if ((follow ? stat(host_path.c_str(), &st) : lstat(host_path.c_str(), &st)) != 0) return before;
  before.found = true;
  before.inode = st.st_ino;
  before.mode = st.st_mode & 07777;
  before.mtime_seconds = st.st_mtim.tv_sec;
  before.mtime_nanoseconds = static_cast<uint32_t>(st.st_mtim.tv_nsec);
  char value[DOSATTRIB_ROOM];
  const ssize_t n = follow ? getxattr(host_path.c_str(), DOSATTRIB_NAME, value, sizeof value)
                           : lgetxattr(host_path.c_str(), DOSATTRIB_NAME, value, sizeof value);
  if (n >= 0) {
    before.had_dosattrib = true;
    before.dosattrib.assign(value, static_cast<size_t>(n));
  }
  return before;
}

void journal_rename(const std::string& from_dir, const std::string& old_name, const std::string& to_dir,
                    const std::string& new_name) {
  if (change_hook != nullptr) change_hook();
  journal_prepare();
  journal_changed();
  if (!journal_recording() || !recorder.opened || !journal_name_valid(old_name) || !journal_name_valid(new_name))
    return;
  JournalRecord record;
  record.kind = JournalKind::RENAME;
  struct stat st {};
  if (!directory_index(parent_of(host_join(from_dir, old_name)), &record.directory) ||
      !directory_index(parent_of(host_join(to_dir, new_name)), &record.to_directory) ||
      fstatat(recorder.directory_fds[record.to_directory], new_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return;
  record.inode = st.st_ino;
  record.path = old_name;
  record.new_name = new_name;
  append(record);
}

void journal_attributes(const std::string& host_path, const FileBefore& before) {
  JournalRecord record;
  journal_changed();
  if (!journal_recording() || !before.found || !file_record(JournalKind::ATTRIBUTES, host_path, &record)) return;
  copy_before(before, &record);
  append(record);
}

void journal_times(const std::string& host_path, const FileBefore& before) {
  JournalRecord record;
  journal_changed();
  if (!journal_recording() || !before.found || !file_record(JournalKind::TIMES, host_path, &record)) return;
  copy_before(before, &record);
  append(record);
}

void journal_file(const std::string& host_path, const FileBefore& before, std::string old_bytes,
                  std::string new_bytes) {
  JournalRecord record;
  journal_changed();
  if (!journal_recording() || !file_record(JournalKind::FILE, host_path, &record)) return;
  copy_before(before, &record);
  record.existed = before.found;
  record.old_bytes = std::move(old_bytes);
  record.new_bytes = std::move(new_bytes);
  append(record);
}

}  // namespace kivo::dos

namespace kivo {

using namespace dos;

std::string journal_path() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return std::string(state) + "/kivo/journal";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/state/kivo/journal";
  return {};
}

void journal_begin() {
  journal_end();
  recorder.recording = true;
}

bool journal_end() {
  for (int fd : recorder.directory_fds)
    if (fd >= 0) close(fd);
  if (recorder.map != nullptr) munmap(recorder.map, recorder.mapped);
  if (recorder.fd >= 0) {
    // The zero bytes the mapping ran ahead in go.
    if (ftruncate(recorder.fd, static_cast<off_t>(recorder.used)) != 0) mark_incomplete();
    close(recorder.fd);
  }
  if (recorder.opened && !recorder.changed) {
    // Nothing changed after all: the last Enter's journal stands again.
    const std::string path = journal_path();
    if (recorder.previous_kept) {
      if (rename(previous_path().c_str(), path.c_str()) != 0) discard_journal();
    } else {
      unlink(path.c_str());
    }
  }
  const bool whole = !recorder.incomplete;
  recorder = Recorder();
  return whole;
}

void journal_set_change_hook(void (*hook)()) { change_hook = hook; }

void journal_note_command() {
  if (!recorder.recording || recorder.broken) return;
  if (!recorder.opened) {
    ++recorder.pending_commands;
    return;
  }
  append(JournalRecord());
}

int journal_load(std::vector<JournalRecord>* records, bool* partial, timespec* written) {
  records->clear();
  *partial = false;
  *written = timespec{};
  if (journal_distrusted) return -1;
  const std::string path = journal_path();
  if (path.empty()) return 1;
  // Never through a link, and only the user's own private file.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return 1;
    return errno == ELOOP ? JOURNAL_UNSAFE : -1;
  }
  struct stat st {};
  const bool stated = fstat(fd, &st) == 0;
  if (!stated || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 0777) != 0600 ||
      !state_directory_safe(parent_of(path))) {
    close(fd);
    return stated ? JOURNAL_UNSAFE : -1;
  }
  std::string bytes;
  char chunk[65536];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return -1;
    }
    if (n == 0) break;
    bytes.append(chunk, static_cast<size_t>(n));
  }
  close(fd);
  if (bytes.empty()) return 1;
  *written = st.st_mtim;
  JournalParse parse = parse_journal(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  if (parse.error != JournalError::NONE && parse.error != JournalError::TRUNCATED) return -1;
  *records = std::move(parse.records);
  *partial = parse.partial;
  return 0;
}

bool journal_store(const std::vector<JournalRecord>& records, bool partial, const timespec& written) {
  bool changes = false;
  for (const JournalRecord& r : records)
    if (r.kind != JournalKind::DIRECTORY && r.kind != JournalKind::COMMAND) changes = true;
  if (!changes) {
    const std::string path = journal_path();
    return path.empty() || unlink(path.c_str()) == 0 || errno == ENOENT;
  }
  std::string bytes = partial ? JOURNAL_PARTIAL_MAGIC : JOURNAL_MAGIC;
  for (const JournalRecord& r : records) bytes += encode_journal_record(r);
  return replace_journal(bytes, nullptr, [&written](int fd) {
    const timespec times[2] = {written, written};
    return futimens(fd, times) == 0;
  });
}

void journal_discard() { discard_journal(); }

}  // namespace kivo
