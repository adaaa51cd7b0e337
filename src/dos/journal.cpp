// Recording the undo journal and keeping it on disk (see journal.h).  The
// file is mapped shared and each record copied into the mapping: the pages
// are the kernel's at once, so nothing is lost when kivo itself ends without
// warning (kill -9 included), and a record costs no system call.  No flush
// to the disk per change either.  The mapping runs ahead of the records in
// zero bytes; a record's kind byte is stored after the rest of it, and its
// outcome's state after the outcome, so that a record cut short reads as
// the end of the journal and an outcome cut short as a change in flight.
// Nothing here compares with the journal file's own times: a killed writer
// leaves them behind its last records.  Where the file lives and whose it
// is: journal_files.cpp; loading it back for an undo: journal_load.cpp.
#include "dos/journal.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "dos/dos_internal.h"
#include "dos/journal_files.h"

namespace kivo::dos {

using namespace journal_files;

namespace {

constexpr size_t PAGE = 4096;
constexpr size_t FIRST_MAPPING_LIMIT = 1 << 20;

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
  size_t expected = 0;
  uint32_t pending_commands = 0;  // run before the first change
  std::unordered_map<std::string, uint32_t> directories;
  std::string last_directory;  // a walk stays in one directory for long
  uint32_t last_index = 0;
  std::vector<int> directory_fds;  // by index, for look-ups inside them
  std::string buffer;              // one record's bytes
};

Recorder recorder;
void (*change_hook)() = nullptr;

// The walk's journal is short of a change: its header says so, written in
// place (no new room needed on a full disk).
void mark_incomplete() {
  recorder.incomplete = true;
  if (recorder.fd < 0) return;
  const char mark = JOURNAL_PARTIAL_MAGIC[JOURNAL_PARTIAL_BYTE];
  if (pwrite(recorder.fd, &mark, 1, JOURNAL_PARTIAL_BYTE) != 1) discard_journal();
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

size_t round_up(size_t n) { return (n + PAGE - 1) / PAGE * PAGE; }

bool map_to(size_t size) {
  if (!allocate(static_cast<off_t>(recorder.mapped), static_cast<off_t>(size))) return false;
  void* map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, recorder.fd, 0);
  if (map == MAP_FAILED) return false;
  if (recorder.map != nullptr) munmap(recorder.map, recorder.mapped);
  recorder.map = static_cast<char*>(map);
  recorder.mapped = size;
  return true;
}

// Room for n more bytes.  The first room is what the walk expects to need
// (at most a MiB, as little as a page); then doubling, and where a full
// disk refuses that, just what the record needs.
bool make_room(size_t n) {
  if (recorder.used + n <= recorder.mapped) return true;
  size_t size = recorder.mapped;
  if (size == 0) {
    size = round_up(recorder.expected < FIRST_MAPPING_LIMIT ? recorder.expected : FIRST_MAPPING_LIMIT);
    if (size == 0) size = PAGE;
  }
  while (recorder.used + n > size) size *= 2;
  if (map_to(size)) return true;
  const size_t least = round_up(recorder.used + n);
  return least < size && map_to(least);
}

// Appends a record; its offset, or NO_MARK when it could not be written.
JournalMark append(const JournalRecord& record) {
  if (!recorder.opened || recorder.broken) return NO_MARK;
  std::string& bytes = recorder.buffer;
  encode_journal_record_to(record, &bytes);
  if (!make_room(bytes.size())) {
    recorder.broken = true;
    mark_incomplete();
    return NO_MARK;
  }
  const size_t offset = recorder.used;
  char* at = recorder.map + offset;
  std::memcpy(at + 1, bytes.data() + 1, bytes.size() - 1);
  __atomic_store_n(at, bytes[0], __ATOMIC_RELEASE);
  recorder.used += bytes.size();
  return offset;
}

// The record at mark's length, from its head.
size_t record_end(JournalMark mark) {
  uint32_t length = 0;
  std::memcpy(&length, recorder.map + mark + 1, 4);
  return mark + 5 + length;
}

// The outcome of the change whose intent is at mark.
void settle(JournalMark mark, const JournalOutcome* made) {
  if (mark == NO_MARK || recorder.map == nullptr || mark >= recorder.used) return;
  char* block = recorder.map + record_end(mark) - JOURNAL_OUTCOME_SIZE;
  if (made == nullptr) {
    __atomic_store_n(block, static_cast<char>(JournalState::NOT_MADE), __ATOMIC_RELEASE);
    return;
  }
  const std::string bytes = encode_journal_outcome(*made);
  std::memcpy(block + 1, bytes.data() + 1, bytes.size() - 1);
  __atomic_store_n(block, bytes[0], __ATOMIC_RELEASE);
}

// The index of a directory's record, written first when it is new.
bool directory_index(std::string_view dir_text, uint32_t* index) {
  if (!recorder.last_directory.empty() && dir_text == recorder.last_directory) {
    *index = recorder.last_index;
    return true;
  }
  const std::string dir(dir_text);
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
  if (append(record) == NO_MARK) return false;
  *index = static_cast<uint32_t>(recorder.directories.size());
  recorder.directories.emplace(dir, *index);
  recorder.directory_fds.push_back(open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  recorder.last_directory = dir;
  recorder.last_index = *index;
  return true;
}

// The directory that holds dir's entry name, as parent_of(host_join(dir,
// name)) gives it, without building either path (a rename asks three times).
std::string_view directory_of_entry(const std::string& dir) {
  if (dir.empty()) return "/";
  if (dir.size() > 1 && dir.back() == '/') return std::string_view(dir).substr(0, dir.size() - 1);
  return dir;
}

void copy_before(const FileBefore& before, JournalRecord* record) {
  record->inode = before.inode;
  record->birth_known = before.birth_known;
  record->birth_seconds = before.birth_seconds;
  record->birth_nanoseconds = before.birth_nanoseconds;
  record->mode = before.mode;
  record->mtime_seconds = before.mtime_seconds;
  record->mtime_nanoseconds = before.mtime_nanoseconds;
  record->had_dosattrib = before.had_dosattrib;
  record->dosattrib = before.dosattrib;
}

JournalOutcome outcome_of(const FileBefore& now) {
  JournalOutcome o;
  o.inode = now.inode;
  o.mode = now.mode;
  o.mtime_seconds = now.mtime_seconds;
  o.mtime_nanoseconds = now.mtime_nanoseconds;
  o.had_dosattrib = now.had_dosattrib;
  o.dosattrib_length = static_cast<uint32_t>(now.dosattrib.size());
  o.dosattrib_hash = journal_hash(now.dosattrib);
  return o;
}

void journal_prepare();

// A change's intent for the file at host_path, its directory and name
// filled in; NO_MARK when it cannot be written.
JournalMark file_intent(JournalRecord& record, const std::string& host_path) {
  journal_prepare();
  if (!recorder.opened || recorder.broken) return NO_MARK;
  record.path = base_of(host_path);
  record.state = JournalState::IN_FLIGHT;
  if (!journal_name_valid(record.path) || !directory_index(parent_of(host_path), &record.directory))
    return NO_MARK;
  return append(record);
}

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
  JournalOwner owner = self();
  owner.began = now_ns();
  const std::string head = std::string(JOURNAL_MAGIC) + encode_journal_owner(owner);
  const bool made = replace_journal(head, &recorder.fd, [&head](int fd) {
    recorder.fd = fd;
    return make_room(head.size());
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
  recorder.used = head.size();
  JournalRecord command;
  for (; recorder.pending_commands > 0; --recorder.pending_commands) append(command);
}

// After a change of the walk reached the disk: the last Enter's journal is
// gone for good, and when this walk's could not be started it goes too,
// since it does not hold this change.  mark: the change's intent.
void journal_changed(JournalMark mark) {
  if (!recorder.recording) return;
  if (change_hook != nullptr) change_hook();
  enter_made = true;
  if (mark == NO_MARK) recorder.incomplete = true;
  if (mark == NO_MARK && recorder.fd >= 0) mark_incomplete();
  if (recorder.changed) return;
  recorder.changed = true;
  if (recorder.opened) {
    if (recorder.previous_kept) unlink(previous_path().c_str());
    recorder.previous_kept = false;
    journal_distrusted = false;  // the file is this walk's journal now
  } else {
    discard_journal();
  }
}

}  // namespace

bool journal_recording() { return recorder.recording; }

FileBefore capture_identity(const std::string& host_path, bool follow) {
  FileBefore before;
  struct statx sx {};
  if (statx(AT_FDCWD, host_path.c_str(), follow ? 0 : AT_SYMLINK_NOFOLLOW,
            STATX_INO | STATX_MODE | STATX_MTIME | STATX_BTIME, &sx) != 0)
    return before;
  before.found = true;
  before.inode = sx.stx_ino;
  before.mode = sx.stx_mode & 07777;
  before.mtime_seconds = sx.stx_mtime.tv_sec;
  before.mtime_nanoseconds = sx.stx_mtime.tv_nsec;
  if ((sx.stx_mask & STATX_BTIME) != 0) {
    before.birth_known = true;
    before.birth_seconds = sx.stx_btime.tv_sec;
    before.birth_nanoseconds = sx.stx_btime.tv_nsec;
  }
  return before;
}

FileBefore capture_file(const std::string& host_path, bool follow) {
  FileBefore before = capture_identity(host_path, follow);
  if (!before.found) return before;
  char value[DOSATTRIB_ROOM];
  const ssize_t n = follow ? getxattr(host_path.c_str(), DOSATTRIB_NAME, value, sizeof value)
                           : lgetxattr(host_path.c_str(), DOSATTRIB_NAME, value, sizeof value);
  if (n >= 0) {
    before.had_dosattrib = true;
    before.dosattrib.assign(value, static_cast<size_t>(n));
  }
  return before;
}

JournalMark journal_rename_intent(const std::string& from_dir, const std::string& old_name,
                                  const std::string& to_dir, const std::string& new_name) {
  if (!recorder.recording) return NO_MARK;
  journal_prepare();
  if (!recorder.opened || recorder.broken || !journal_name_valid(old_name) || !journal_name_valid(new_name))
    return NO_MARK;
  JournalRecord record;
  record.kind = JournalKind::RENAME;
  record.state = JournalState::IN_FLIGHT;
  if (!directory_index(directory_of_entry(from_dir), &record.directory) ||
      !directory_index(directory_of_entry(to_dir), &record.to_directory))
    return NO_MARK;
  // The file's identity comes with the outcome, from its new name: no
  // look-up of its own before the rename.
  record.path = old_name;
  record.new_name = new_name;
  return append(record);
}

void journal_rename_outcome(JournalMark mark, const std::string& to_dir, const std::string& new_name, bool made) {
  if (!recorder.recording) return;
  if (!made) return settle(mark, nullptr);
  journal_changed(mark);
  // The file under its new name (some file systems number it anew).
  JournalOutcome outcome;
  struct statx sx {};
  if (mark != NO_MARK) {
    uint32_t to = 0;
    if (directory_index(directory_of_entry(to_dir), &to) &&
        statx(recorder.directory_fds[to], new_name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME, &sx) ==
            0) {
      outcome.inode = sx.stx_ino;
      outcome.birth_known = (sx.stx_mask & STATX_BTIME) != 0;
      outcome.birth_seconds = outcome.birth_known ? sx.stx_btime.tv_sec : 0;
      outcome.birth_nanoseconds = outcome.birth_known ? sx.stx_btime.tv_nsec : 0;
    }
  }
  settle(mark, &outcome);
}

JournalMark journal_attributes_intent(const std::string& host_path, const FileBefore& before) {
  if (!recorder.recording || !before.found) return NO_MARK;
  JournalRecord record;
  record.kind = JournalKind::ATTRIBUTES;
  copy_before(before, &record);
  return file_intent(record, host_path);
}

void journal_attributes_outcome(JournalMark mark, const std::string& host_path, const FileBefore& before) {
  if (!recorder.recording) return;
  const FileBefore after = capture_file(host_path, true);
  if (!after.found || after.inode != before.inode ||
      (after.mode == before.mode && after.had_dosattrib == before.had_dosattrib &&
       after.dosattrib == before.dosattrib))
    return settle(mark, nullptr);
  journal_changed(mark);
  const JournalOutcome outcome = outcome_of(after);
  settle(mark, &outcome);
}

JournalMark journal_store_intent(const std::string& host_path, const FileBefore& before, uint8_t store,
                                 uint32_t old_word, uint32_t new_word) {
  if (!recorder.recording || !before.found) return NO_MARK;
  JournalRecord record;
  record.kind = JournalKind::STORE;
  copy_before(before, &record);
  record.store = store;
  record.old_word = old_word;
  record.new_word = new_word;
  return file_intent(record, host_path);
}

void journal_store_outcome(JournalMark mark, const std::string& host_path, bool made) {
  if (!recorder.recording) return;
  if (!made) return settle(mark, nullptr);
  journal_changed(mark);
  const JournalOutcome outcome = outcome_of(capture_file(host_path, true));
  settle(mark, &outcome);
}

JournalMark journal_times_intent(const std::string& host_path, const FileBefore& before, int64_t new_seconds) {
  if (!recorder.recording || !before.found) return NO_MARK;
  JournalRecord record;
  record.kind = JournalKind::TIMES;
  copy_before(before, &record);
  record.new_mtime_seconds = new_seconds;
  return file_intent(record, host_path);
}

void journal_times_outcome(JournalMark mark, const std::string& host_path, bool made) {
  if (!recorder.recording) return;
  if (!made) return settle(mark, nullptr);
  journal_changed(mark);
  const JournalOutcome outcome = outcome_of(capture_file(host_path, true));
  settle(mark, &outcome);
}

JournalMark journal_file_intent(const std::string& host_path, const FileBefore& before, std::string old_bytes,
                                std::string new_bytes) {
  if (!recorder.recording) return NO_MARK;
  JournalRecord record;
  record.kind = JournalKind::FILE;
  copy_before(before, &record);
  record.existed = before.found;
  record.old_bytes = std::move(old_bytes);
  record.new_bytes = std::move(new_bytes);
  return file_intent(record, host_path);
}

void journal_file_outcome(JournalMark mark, bool made) {
  if (!recorder.recording) return;
  if (!made) return settle(mark, nullptr);
  journal_changed(mark);
  const JournalOutcome outcome;
  settle(mark, &outcome);
}

}  // namespace kivo::dos

namespace kivo {

using namespace dos;
using namespace dos::journal_files;

#ifdef KIVO_TEST_SEAMS  // test builds only (CMakeLists.txt)
void journal_set_change_hook(void (*hook)()) { change_hook = hook; }
#endif

void journal_begin(size_t expected) {
  journal_end();
  recorder.recording = true;
  recorder.expected = expected + JOURNAL_MAGIC_LENGTH + 128;
}

bool journal_active() { return recorder.recording; }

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

void journal_note_command() {
  if (!recorder.recording || recorder.broken) return;
  if (!recorder.opened) {
    ++recorder.pending_commands;
    return;
  }
  append(JournalRecord());
}

}  // namespace kivo
