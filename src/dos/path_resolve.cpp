// DOS paths resolved one component at a time, each by its 8.3 name in its
// parent's directory table; "." and ".." walk within the drive (never above
// its root).  Also the way back: a host path under a drive's root in DOS form.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/char_class.h"
#include "dos/dos.h"
#include "dos/dos_internal.h"
#include "core/records.h"

namespace kivo::dos {
namespace {

// Turns DOS paths into host paths, and host paths back into DOS names, by matching one component
// at a time against directory tables. split_path picks the drive and lists the components, putting
// the drive's current directory in front of a relative path. step then moves a Walk down or up for
// each of them, and the public functions read their results from where the Walk ends. resolve_path
// also looks up a final component, which need not exist. dos_form_of_host goes the other way and
// compares exact host names.
bool is_separator(char c) { return c == '\\' || c == '/'; }

// hosts and doses grow and shrink together. Both empty means the drive's root, which is also how
// callers get the is_root flag for the table.
struct Walk {
  int drive;
  std::vector<std::string> hosts;  // host path after each component
  std::vector<std::string> doses;  // DOS name of each component

  const std::string& host() const { return hosts.empty() ? drive_root(drive) : hosts.back(); }
};

// Empty pieces are dropped, so an empty string gives no components. "GAMES\DOOM" is cut at 0-5 and
// 6-10.
std::vector<std::string> split_dos(const std::string& dos_dir) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start < dos_dir.size()) {
    size_t end = dos_dir.find('\\', start);
    if (end == std::string::npos) end = dos_dir.size();
    if (end > start) parts.push_back(dos_dir.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

struct Lookup {
  bool found = false;
  std::string host_name;
  uint32_t table_id = 0;  // where it was found among the records
  uint32_t record = NO_RECORD;
};

// The host name of a DOS name in a directory, through its table.
uint16_t lookup(const std::string& dir, bool is_root, const FcbName fcb, Lookup* out, bool recheck_miss = true) {
  uint16_t e = DOS_OK;
  TablePtr t = directory_table(dir, is_root, &e);
  if (!t) return e;
  for (int pass = 0; pass < 2; ++pass) {
    if (uint32_t record = t->find(fcb); record != NO_RECORD) {
      out->found = true;
      NameRoom room;
      out->host_name = std::string(t->host_name(record, room));
      out->table_id = t->id;
      out->record = record;
      return DOS_OK;
    }
    if (const DirTable::Added* a = t->find_added(fcb)) {
      out->found = true;
      out->host_name = a->host_name;
      return DOS_OK;
    }
    if (pass == 0) {
      if (!recheck_miss) break;
      t = recheck_directory(t, &e);
      if (!t) return e;
    }
  }
  out->found = false;
  return DOS_OK;
}

// stat follows links, so a link to a directory counts as one. A failed stat counts as no
// directory.
bool is_directory(const std::string& host) {
  struct stat st {};
  return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// One directory component: ".", "..", or a name that must be a directory.
uint16_t step(Walk& w, const std::string& component) {
  if (component == ".") return DOS_OK;
  if (component == "..") {
    // At the root ".." is an error, not a no-op: "C:\.." gives path not found.
    if (w.hosts.empty()) return DOS_PATH_NOT_FOUND;
    w.hosts.pop_back();
    w.doses.pop_back();
    return DOS_OK;
  }
  std::string name;
  for (char c : component) name += ascii_upper(c);
  FcbName fcb;
  if (!text_to_fcb(name, fcb)) return DOS_PATH_NOT_FOUND;
  Lookup found;
  uint16_t e = lookup(w.host(), w.hosts.empty(), fcb, &found);
  // The missing thing here is a directory on the way, so file-not-found becomes path-not-found;
  // other errors pass unchanged.
  if (e != DOS_OK) return e == DOS_FILE_NOT_FOUND ? DOS_PATH_NOT_FOUND : e;
  if (!found.found) return DOS_PATH_NOT_FOUND;
  std::string host = host_join(w.host(), found.host_name);
  if (!is_directory(host)) return DOS_PATH_NOT_FOUND;
  // Room for 8 characters, a dot, 3 characters and the NUL. The text comes from the FCB form, so
  // doses holds the normalised name and not the typed one.
  char text[13];
  fcb_to_text(fcb, text);
  // Both lists change only after every check has passed, so a failed step leaves the Walk as it
  // was.
  w.hosts.push_back(host);
  w.doses.emplace_back(text);
  return DOS_OK;
}

// The result has no drive and no leading backslash; the root gives an empty string.
std::string join_dos(const std::vector<std::string>& parts) {
  std::string s;
  for (const auto& p : parts) {
    if (!s.empty()) s += '\\';
    s += p;
  }
  return s;
}

// Drive part and the components of a DOS path; the final one is split off
// when want_last is set and the path does not end with a separator.
uint16_t split_path(const char* dos_path, int* drive, std::vector<std::string>* dirs, std::string* last,
                    bool want_last) {
  if (dos_path == nullptr) return DOS_PATH_NOT_FOUND;
  size_t length = std::strlen(dos_path);
  if (length > DOS_PATH_LIMIT) return DOS_PATH_NOT_FOUND;
  const char* rest = dos_path;
  *drive = current_drive();
  if (length >= 2 && dos_path[1] == ':') {
    char letter = ascii_upper(dos_path[0]);
    // The letter range is tested first, so drive_root never gets an index outside 0 to 25 from
    // here.
    if (letter < 'A' || letter > 'Z' || drive_root(letter - 'A').empty()) return DOS_INVALID_DRIVE;
    *drive = letter - 'A';
    rest += 2;
  }
  if (drive_root(*drive).empty()) return DOS_INVALID_DRIVE;
  std::string text(rest);
  // "C:FOO" starts from drive C's own current directory, and "C:" alone names that directory.
  if (text.empty() || !is_separator(text[0])) *dirs = split_dos(drive_directory(*drive));
  std::vector<std::string> given;
  size_t start = (!text.empty() && is_separator(text[0])) ? 1 : 0;
  while (start <= text.size()) {
    size_t end = start;
    while (end < text.size() && !is_separator(text[end])) ++end;
    std::string part = text.substr(start, end - start);
    if (end == text.size()) {
      // A trailing separator leaves no final component.
      if (!part.empty()) given.push_back(part);
      break;
    }
    // Only one leading separator is skipped, so a doubled one, at the start or later, is refused.
    if (part.empty()) return DOS_PATH_NOT_FOUND;
    given.push_back(part);
    start = end + 1;
  }
  // "A\B" gives dirs A and last B, while "A\B\" leaves both in dirs, so B must then be a
  // directory. Components from the current directory never become last.
  if (want_last && !given.empty() && !text.empty() && !is_separator(text.back())) {
    *last = given.back();
    given.pop_back();
  }
  dirs->insert(dirs->end(), given.begin(), given.end());
  return DOS_OK;
}

// A batch's directories, by the DOS text that named them ("C:\\A\\B\\"):
// the walk is made once per batch, and each later look-up only checks that
// the host path still leads to the directory the walk found.  Only what
// this program changes runs between a batch's look-ups, and it renames
// directories in place; so a directory found at the path again is the one
// the list shows, and one replaced or moved away behind the program's back
// is an error, not a walk into another directory.
struct BatchDirectory {
  std::string key;
  int drive = 0;
  std::string host_dir;
  std::string dos_dir;
  bool dir_is_root = false;
  int fd = -1;  // the directory the walk found, for changes relative to it
  dev_t device = 0;
  ino_t inode = 0;
};

bool batch_walks = false;
std::vector<BatchDirectory> batch_directories;

void forget_batch_directories() {
  for (const BatchDirectory& d : batch_directories) close(d.fd);
  batch_directories.clear();
}

// The part of an absolute DOS path ("X:\\...\\NAME") up to its last
// separator, or "" where the walk depends on more than the text (a
// relative path, a final "." or "..").
std::string_view batch_key(const char* dos_path) {
  const std::string_view path(dos_path);
  if (path.size() < 3 || path.size() > DOS_PATH_LIMIT || path[1] != ':' || !is_separator(path[2])) return {};
  size_t last = path.size();
  while (last > 0 && !is_separator(path[last - 1])) --last;
  const std::string_view name = path.substr(last);
  if (name.empty() || name == "." || name == "..") return {};
  return path.substr(0, last);
}

BatchDirectory* batch_directory(std::string_view key) {
  for (BatchDirectory& d : batch_directories)
    if (d.key == key) return &d;
  return nullptr;
}

bool same_directory(const std::string& host, dev_t device, ino_t inode) {
  struct stat st {};
  return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_dev == device && st.st_ino == inode;
}

}  // namespace

void begin_batch_walks() {
  forget_batch_directories();
  batch_walks = true;
}

void end_batch_walks() {
  forget_batch_directories();
  batch_walks = false;
}

std::string host_join(const std::string& dir, std::string_view name) {
  std::string s = dir;
  if (s.empty() || s.back() != '/') s += '/';
  s.append(name.data(), name.size());
  return s;
}

namespace {

// The directory walk of resolve_path: out's directory, and the final
// component in *last.
uint16_t walk_directory(const char* dos_path, bool want_last, Resolved* out, std::string* last) {
  std::vector<std::string> dirs;
  int drive = 0;
  uint16_t e = split_path(dos_path, &drive, &dirs, last, want_last);
  if (e != DOS_OK) return e;
  Walk w{drive, {}, {}};
  for (const auto& d : dirs) {
    e = step(w, d);
    if (e != DOS_OK) return e;
  }
  // "." and ".." as the final component name directories.
  if (*last == "." || *last == "..") {
    e = step(w, *last);
    if (e != DOS_OK) return e;
    last->clear();
    out->found = true;
    out->host_path = w.host();
    out->attribute = ATTR_DIRECTORY;
  }
  out->drive = drive;
  out->host_dir = w.host();
  out->dos_dir = join_dos(w.doses);
  out->dir_is_root = w.hosts.empty();
  return DOS_OK;
}

void take_batch_directory(const BatchDirectory& d, Resolved* out) {
  out->drive = d.drive;
  out->host_dir = d.host_dir;
  out->dos_dir = d.dos_dir;
  out->dir_is_root = d.dir_is_root;
  out->dir_fd = d.fd;
}

// walk_directory within a batch: a directory the batch has walked to is
// taken again while its host path still leads to it.
uint16_t walk_in_batch(const char* dos_path, bool want_last, Resolved* out, std::string* last) {
  const std::string_view key = batch_key(dos_path);
  if (key.empty()) return walk_directory(dos_path, want_last, out, last);
  BatchDirectory* known = batch_directory(key);
  if (known != nullptr && same_directory(known->host_dir, known->device, known->inode)) {
    take_batch_directory(*known, out);
    *last = std::string(dos_path + key.size());
    return DOS_OK;
  }
  // The first walk of the batch, or its directory is no longer at the
  // path: the walk tells what is there now.
  const uint16_t e = walk_directory(dos_path, want_last, out, last);
  if (e != DOS_OK) return e;
  if (known != nullptr) {
    if (!same_directory(out->host_dir, known->device, known->inode)) return DOS_PATH_NOT_FOUND;
    known->host_dir = out->host_dir;
    known->dos_dir = out->dos_dir;
    out->dir_fd = known->fd;
    return DOS_OK;
  }
  BatchDirectory d;
  d.fd = open(out->host_dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  struct stat st {};
  if (d.fd < 0 || fstat(d.fd, &st) != 0) {
    if (d.fd >= 0) close(d.fd);
    return DOS_OK;  // walked again next time
  }
  d.key = std::string(key);
  d.drive = out->drive;
  d.host_dir = out->host_dir;
  d.dos_dir = out->dos_dir;
  d.dir_is_root = out->dir_is_root;
  d.device = st.st_dev;
  d.inode = st.st_ino;
  out->dir_fd = d.fd;
  batch_directories.push_back(std::move(d));
  return DOS_OK;
}

}  // namespace

uint16_t resolve_path(const char* dos_path, bool want_last, Resolved* out, bool recheck_miss, bool table_only) {
  std::string last;
  uint16_t e = batch_walks && want_last ? walk_in_batch(dos_path, want_last, out, &last)
                                        : walk_directory(dos_path, want_last, out, &last);
  if (e != DOS_OK) return e;
  for (char& c : last) c = ascii_upper(c);
  out->last = last;
  if (last.empty()) return DOS_OK;
  FcbName fcb;
  if (!text_to_fcb(last, fcb)) return DOS_OK;
  Lookup found;
  e = lookup(out->host_dir, out->dir_is_root, fcb, &found, recheck_miss);
  if (e != DOS_OK) return e;
  if (!found.found) return DOS_OK;
  std::string full = host_join(out->host_dir, found.host_name);
  EntryInfo info{};
  if (table_only) {
    // The caller asks the host itself when it needs to.
    info.attribute = 0;
  } else if (!read_entry_info(AT_FDCWD, full.c_str(), full.c_str(), found.host_name[0] == '.', &info)) {
    return DOS_OK;
  }
  out->found = true;
  out->host_name = found.host_name;
  out->host_path = full;
  out->attribute = info.attribute;
  out->table_id = found.table_id;
  out->record = found.record;
  return DOS_OK;
}

// Every component must be a directory, the last included. *drive may be written even on failure;
// host and dos_form are set only on success.
uint16_t resolve_directory(const char* dos_path, int* drive, std::string* host, std::string* dos_form) {
  std::vector<std::string> dirs;
  std::string last;
  uint16_t e = split_path(dos_path, drive, &dirs, &last, false);
  if (e != DOS_OK) return e;
  Walk w{*drive, {}, {}};
  for (const auto& d : dirs) {
    e = step(w, d);
    if (e != DOS_OK) return e;
  }
  *host = w.host();
  *dos_form = join_dos(w.doses);
  return DOS_OK;
}

// Walks the directory again from the root, so one that has since gone gives an error instead of an
// old host path.
uint16_t host_of_dos_directory(int drive, const std::string& dos_dir, std::string* host) {
  Walk w{drive, {}, {}};
  for (const auto& d : split_dos(dos_dir)) {
    uint16_t e = step(w, d);
    if (e != DOS_OK) return e;
  }
  *host = w.host();
  return DOS_OK;
}

// The DOS form of an absolute, canonical host path: the drive whose root
// holds it (longest root wins) and its components' DOS names.
bool dos_form_of_host(const std::string& host, int* drive, std::vector<std::string>* parts) {
  int best = -1;
  size_t best_length = 0;
  for (int d = 0; d < DRIVE_COUNT; ++d) {
    const std::string& root = drive_root(d);
    if (root.empty()) continue;
    bool holds =
        root == "/" || host == root ||
        (host.size() > root.size() && host.compare(0, root.size(), root) == 0 && host[root.size()] == '/');
    if (holds && (best < 0 || root.size() > best_length)) {
      best = d;
      best_length = root.size();
    }
  }
  if (best < 0) return false;
  *drive = best;
  parts->clear();
  std::string dir = drive_root(best);
  size_t start = best_length == 1 ? 1 : best_length + 1;
  while (start < host.size()) {
    size_t end = host.find('/', start);
    if (end == std::string::npos) end = host.size();
    std::string name = host.substr(start, end - start);
    start = end + 1;
    if (name.empty()) continue;
    uint16_t e = DOS_OK;
    TablePtr t = directory_table(dir, parts->empty(), &e);
    if (!t) return false;
    uint32_t match = NO_RECORD;
    NameRoom room;
    for (int pass = 0; pass < 2 && match == NO_RECORD; ++pass) {
      for (uint32_t i = 0, record = 0; i < t->count; ++i, record = t->next_record(record))
        if (!t->gone(record) && t->host_name(record, room) == name) match = record;
      if (match == NO_RECORD && pass == 0) {
        t = read_directory(dir, parts->empty(), &e);
        if (!t) return false;
      }
    }
    if (match == NO_RECORD) return false;
    FcbName fcb;
    t->dos_name(match, fcb);
    char text[13];
    fcb_to_text(fcb, text);
    parts->push_back(text);
    dir = host_join(dir, name);
  }
  return true;
}

}  // namespace kivo::dos
