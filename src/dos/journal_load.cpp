// Loading the undo journal back for /u, taking over one that a kivo no
// longer running left, and storing what is left of it after an undo (see
// journal.h).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "core/descriptor_io.h"
#include "dos/journal.h"
#include "dos/journal_files.h"

namespace kivo {

using namespace dos;
using namespace dos::journal_files;

namespace {

// A journal of a kivo no longer running whose Enter is older than this is
// removed when another kivo looks for one to take over.
constexpr int64_t ORPHAN_LIFETIME_NS = 30LL * 24 * 3600 * 1000000000LL;

// A journal file named for its owner: "journal-PID-START", digits only.
bool owner_name(const std::string& name) {
  if (name.rfind(JOURNAL_PREFIX, 0) != 0) return false;
  const std::string rest = name.substr(std::strlen(JOURNAL_PREFIX));
  const size_t dash = rest.find('-');
  if (dash == 0 || dash == std::string::npos || dash + 1 == rest.size()) return false;
  for (size_t i = 0; i < rest.size(); ++i)
    if (i != dash && (rest[i] < '0' || rest[i] > '9')) return false;
  return true;
}

// Opens a journal file of the user's own, never through a link: its bytes,
// or the load status when it cannot be taken.
int read_private(const std::string& path, std::string* bytes, timespec* written) {
  bytes->clear();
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
  if (!read_all(fd, bytes)) {
    close(fd);
    return -1;
  }
  close(fd);
  *written = st.st_mtim;
  return bytes->empty() ? 1 : 0;
}

JournalParse parse_bytes(const std::string& bytes) {
  return parse_journal(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// A journal's owner and directories, for choosing one to take over.
struct Candidate {
  std::string path;
  JournalOwner owner;
  bool alive = false;
  bool here = false;
};

// The journals in the state directory other than this process's own:
// those of kivos still running, and those of kivos gone, of which the ones
// too old and stray temporary files are removed.  The release before kept
// one journal, "journal", without owner: it counts as one of a kivo gone.
std::vector<Candidate> other_journals(const std::vector<std::string>& here) {
  std::vector<Candidate> out;
  const std::string dir = state_directory();
  if (dir.empty() || !state_directory_safe(dir)) return out;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return out;
  const std::string own = base_of(journal_path());
  std::vector<std::string> names;
  while (const dirent* e = readdir(d)) names.emplace_back(e->d_name);
  closedir(d);
  const int64_t now = now_ns();
  for (const std::string& name : names) {
    if (name == own || (!owner_name(name) && name != "journal")) continue;
    std::string path = dir;
    path += '/';
    path += name;
    std::string bytes;
    timespec written{};
    if (read_private(path, &bytes, &written) != 0) continue;
    const JournalParse parse = parse_bytes(bytes);
    if (parse.error == JournalError::BAD_HEADER) continue;
    Candidate c;
    c.path = path;
    if (parse.has_owner) {
      c.owner = parse.owner;
      c.alive = owner_alive(parse.owner);
    } else {
      c.owner.began = static_cast<int64_t>(written.tv_sec) * 1000000000LL + written.tv_nsec;
    }
    if (!c.alive && now - c.owner.began > ORPHAN_LIFETIME_NS) {
      unlink(path.c_str());
      continue;
    }
    for (const JournalRecord& r : parse.records)
      if (r.kind == JournalKind::DIRECTORY)
        for (const std::string& h : here)
          if (r.path == h) c.here = true;
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace

JournalLoad journal_load(std::vector<JournalRecord>* records, const std::vector<std::string>& here) {
  records->clear();
  JournalLoad load;
  if (journal_distrusted) {
    load.status = -1;
    return load;
  }
  const std::string path = journal_path();
  if (path.empty()) return load;
  std::string bytes;
  load.status = read_private(path, &bytes, &load.written);
  if (load.status == 1) {
    // None of this kivo's own.  Another kivo's journal is never touched
    // while it runs; of those gone, the latest of the directories shown
    // becomes this one's (by a rename, which only one kivo wins).  One of
    // directories not shown is never undone from here: its files are not
    // on the screen to be seen going back.
    const std::vector<Candidate> others = other_journals(here);
    const Candidate* best = nullptr;
    const Candidate* running = nullptr;
    bool elsewhere = false;
    for (const Candidate& c : others) {
      if (c.alive) {
        if (running == nullptr || c.owner.began > running->owner.began) running = &c;
        continue;
      }
      if (!c.here) {
        elsewhere = true;
        continue;
      }
      if (best == nullptr || c.owner.began > best->owner.began) best = &c;
    }
    if (best != nullptr && !enter_made && make_state_directory(parent_of(path)) &&
        rename(best->path.c_str(), path.c_str()) == 0) {
      enter_made = true;
      load.status = read_private(path, &bytes, &load.written);
    } else if (running != nullptr && !enter_made) {
      load.other_pid = running->owner.pid;
      return load;
    } else if (elsewhere && !enter_made) {
      load.elsewhere = true;
      return load;
    }
  }
  if (load.status != 0) return load;
  JournalParse parse = parse_bytes(bytes);
  if (parse.error != JournalError::NONE && parse.error != JournalError::TRUNCATED) {
    load.status = -1;
    return load;
  }
  load.torn = parse.error == JournalError::TRUNCATED;
  if (parse.version == 2 && parse.has_owner) {
    load.written.tv_sec = static_cast<time_t>(parse.owner.began / 1000000000LL);
    load.written.tv_nsec = static_cast<long>(parse.owner.began % 1000000000LL);
  }
  *records = std::move(parse.records);
  load.partial = parse.partial;
  return load;
}

bool journal_store(const std::vector<JournalRecord>& records, const JournalLoad& load) {
  bool changes = false;
  for (const JournalRecord& r : records)
    if (r.kind != JournalKind::DIRECTORY && r.kind != JournalKind::COMMAND) changes = true;
  if (!changes) {
    const std::string path = journal_path();
    return path.empty() || unlink(path.c_str()) == 0 || errno == ENOENT;
  }
  // A journal of the release before stays one, its time kept: its undo
  // compares with when it was written.
  const bool legacy = records.front().legacy;
  std::string bytes;
  if (legacy) {
    bytes = load.partial ? JOURNAL_PARTIAL_MAGIC_V1 : JOURNAL_MAGIC_V1;
    for (const JournalRecord& r : records) bytes += encode_journal_record_v1(r);
  } else {
    JournalOwner owner = self();
    owner.began = static_cast<int64_t>(load.written.tv_sec) * 1000000000LL + load.written.tv_nsec;
    bytes = load.partial ? JOURNAL_PARTIAL_MAGIC : JOURNAL_MAGIC;
    bytes += encode_journal_owner(owner);
    for (const JournalRecord& r : records) bytes += encode_journal_record(r);
  }
  return replace_journal(bytes, nullptr, [&](int fd) {
    const timespec times[2] = {load.written, load.written};
    return !legacy || futimens(fd, times) == 0;
  });
}

void journal_discard() { discard_journal(); }

}  // namespace kivo
