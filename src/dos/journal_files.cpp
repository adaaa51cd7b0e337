// The journal file's place (the user's private state directory), its owner
// (this process, by pid, start time and boot), and its replacement or
// removal as a whole (see journal_files.h).
#include "dos/journal_files.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>

namespace kivo::dos::journal_files {
namespace {

std::string first_line(const char* path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// A process's start in clock ticks after boot (field 22 of its stat); 0
// when it cannot be read.
uint64_t process_start(uint64_t pid) {
  const std::string stat = first_line(("/proc/" + std::to_string(pid) + "/stat").c_str());
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  size_t at = close + 2;  // field 3, the state
  for (int field = 3; field < 22 && at != std::string::npos; ++field) at = stat.find(' ', at) + 1;
  if (at == 0 || at >= stat.size()) return 0;
  return std::strtoull(stat.c_str() + at, nullptr, 10);
}

std::string boot_id() {
  static const std::string id = first_line("/proc/sys/kernel/random/boot_id");
  return id;
}

}  // namespace

// Set when a journal that is not the last Enter's could neither be removed
// nor emptied: no undo in this process trusts the file any more.
bool journal_distrusted = false;
// This process has made a change in an Enter (or taken a journal over):
// another kivo's journal is not its last Enter.
bool enter_made = false;

std::string base_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int64_t now_ns() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// This process as a journal's owner (computed again after a fork).
const JournalOwner& self() {
  static JournalOwner owner;
  const uint64_t pid = static_cast<uint64_t>(getpid());
  if (owner.pid != pid) {
    owner.pid = pid;
    owner.start = process_start(pid);
    owner.boot_id = boot_id();
  }
  return owner;
}

// Whether the kivo that wrote a journal is still running.
bool owner_alive(const JournalOwner& owner) {
  if (owner.pid == 0 || owner.boot_id != boot_id()) return false;
  if (kill(static_cast<pid_t>(owner.pid), 0) != 0 && errno == ESRCH) return false;
  const uint64_t start = process_start(owner.pid);
  return start == 0 || owner.start == 0 || start == owner.start;
}

std::string state_directory() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return std::string(state) + "/kivo";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/state/kivo";
  return {};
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

}  // namespace kivo::dos::journal_files

namespace kivo {

using namespace dos::journal_files;

std::string journal_path() {
  const std::string dir = state_directory();
  if (dir.empty()) return {};
  const JournalOwner& owner = self();
  return dir + "/" + JOURNAL_PREFIX + std::to_string(owner.pid) + "-" + std::to_string(owner.start);
}

void reset_journal_state() {
  enter_made = false;
  journal_distrusted = false;
}

}  // namespace kivo
