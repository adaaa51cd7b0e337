// Recording the undo journal and keeping it on disk (see journal.h).  Each
// record reaches the kernel in one write() as soon as its change is made: no
// flush to the disk per change, which would cost more than the rename, yet
// nothing is lost when kivo itself ends without warning.
#include "dos/journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <unordered_map>

#include "dos/dos_internal.h"

namespace kivo::dos {
namespace {

constexpr const char* DOSATTRIB_NAME = "user.DOSATTRIB";
constexpr size_t DOSATTRIB_ROOM = 512;

struct Recorder {
  bool recording = false;
  bool opened = false;  // the file of this walk exists
  bool broken = false;  // it could not be made or written: record no more
  int fd = -1;
  uint32_t pending_commands = 0;  // run before the first change
  std::unordered_map<std::string, uint32_t> directories;
};

Recorder recorder;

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

bool make_state_directory(const std::string& path) {
  // Each missing component, private to the user as XDG wants it.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = slash == std::string::npos ? path : path.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

// A new file holding bytes, renamed over the journal; its descriptor is
// left open in *fd when fd is given.
bool replace_journal(const std::string& bytes, int* fd) {
  const std::string path = kivo::journal_path();
  if (path.empty() || !make_state_directory(parent_of(path))) return false;
  std::string temporary = path + ".XXXXXX";
  const int out = mkostemp(temporary.data(), O_CLOEXEC);
  if (out < 0) return false;
  if (fchmod(out, 0600) != 0 || !write_all(out, bytes) || rename(temporary.c_str(), path.c_str()) != 0) {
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

void append(const JournalRecord& record) {
  if (!recorder.opened || recorder.broken) return;
  if (!write_all(recorder.fd, encode_journal_record(record))) recorder.broken = true;
}

// The index of a directory's record, written first when it is new.
bool directory_index(const std::string& dir, uint32_t* index) {
  auto found = recorder.directories.find(dir);
  if (found != recorder.directories.end()) {
    *index = found->second;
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
  if (!replace_journal(JOURNAL_MAGIC, &recorder.fd)) {
    recorder.broken = true;
    return;
  }
  recorder.opened = true;
  JournalRecord command;
  for (; recorder.pending_commands > 0; --recorder.pending_commands) append(command);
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
  if (!journal_recording()) return;
  JournalRecord record;
  const std::string target = host_join(to_dir, new_name);
  struct stat st {};
  if (!file_record(JournalKind::RENAME, host_join(from_dir, old_name), &record) || !journal_name_valid(new_name) ||
      !directory_index(parent_of(target), &record.to_directory) || lstat(target.c_str(), &st) != 0)
    return;
  record.inode = st.st_ino;
  record.new_name = new_name;
  append(record);
}

void journal_attributes(const std::string& host_path, const FileBefore& before) {
  JournalRecord record;
  if (!journal_recording() || !before.found || !file_record(JournalKind::ATTRIBUTES, host_path, &record)) return;
  copy_before(before, &record);
  append(record);
}

void journal_times(const std::string& host_path, const FileBefore& before) {
  JournalRecord record;
  if (!journal_recording() || !before.found || !file_record(JournalKind::TIMES, host_path, &record)) return;
  copy_before(before, &record);
  append(record);
}

void journal_file(const std::string& host_path, const FileBefore& before, std::string old_bytes,
                  std::string new_bytes) {
  JournalRecord record;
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

void journal_end() {
  if (recorder.fd >= 0) close(recorder.fd);
  recorder = Recorder();
}

void journal_note_command() {
  if (!recorder.recording || recorder.broken) return;
  if (!recorder.opened) {
    ++recorder.pending_commands;
    return;
  }
  append(JournalRecord());
}

int journal_load(std::vector<JournalRecord>* records) {
  records->clear();
  const std::string path = journal_path();
  std::string bytes;
  bool exists = false;
  if (path.empty() || !journal_read_file(path, &bytes, &exists)) return exists ? -1 : 1;
  if (!exists) return 1;
  JournalParse parse = parse_journal(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  if (parse.error != JournalError::NONE && parse.error != JournalError::TRUNCATED) return -1;
  *records = std::move(parse.records);
  return 0;
}

bool journal_store(const std::vector<JournalRecord>& records) {
  bool changes = false;
  for (const JournalRecord& r : records)
    if (r.kind != JournalKind::DIRECTORY && r.kind != JournalKind::COMMAND) changes = true;
  if (!changes) {
    const std::string path = journal_path();
    return path.empty() || unlink(path.c_str()) == 0 || errno == ENOENT;
  }
  std::string bytes = JOURNAL_MAGIC;
  for (const JournalRecord& r : records) bytes += encode_journal_record(r);
  return replace_journal(bytes, nullptr);
}

}  // namespace kivo
