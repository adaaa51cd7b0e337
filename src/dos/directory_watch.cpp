// inotify behind the directory watch.  Only the events that change what a
// list shows are asked for: entries made, removed or renamed, a file
// closed after writing (its size and date), attributes changed, and the
// directory itself removed or moved.  A file being written is not followed
// write by write (IN_MODIFY), which would wake kivo for every block; its
// close is enough.  The descriptor is non-blocking: reading it never waits.
#include "dos/directory_watch.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>

namespace kivo {
namespace {

constexpr uint32_t WATCH_MASK = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB |
                                IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

struct WatchState {
  int fd = -1;
  std::map<int, std::string> by_descriptor;
  std::map<std::string, int> by_directory;
  std::set<std::string> changed;
  std::vector<std::string> paused;  // the directories watched before watch_pause
  bool is_paused = false;
};
WatchState watch;

// Reads every event waiting; each names its directory by descriptor.
void read_events(bool keep) {
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    const ssize_t n = read(watch.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (event->mask & IN_Q_OVERFLOW) {
        if (keep)
          for (const auto& [descriptor, dir] : watch.by_descriptor) watch.changed.insert(dir);
        continue;
      }
      const auto found = watch.by_descriptor.find(event->wd);
      if (found == watch.by_descriptor.end()) continue;
      if (keep) watch.changed.insert(found->second);
      // The kernel has dropped a watch whose directory went away.
      if (event->mask & IN_IGNORED) {
        watch.by_directory.erase(found->second);
        watch.by_descriptor.erase(found);
      }
    }
  }
}

}  // namespace

bool watch_open() {
  if (watch.fd >= 0) return true;
  watch.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  return watch.fd >= 0;
}

void watch_close() {
  if (watch.fd >= 0) close(watch.fd);
  watch = WatchState{};
}

bool watch_is_open() { return watch.fd >= 0; }

int watch_wait_handle() { return watch.fd; }

void watch_directories(const std::vector<std::string>& dirs) {
  if (watch.fd < 0) return;
  const std::set<std::string> wanted(dirs.begin(), dirs.end());
  for (auto it = watch.by_directory.begin(); it != watch.by_directory.end();) {
    if (wanted.count(it->first) != 0) {
      ++it;
      continue;
    }
    inotify_rm_watch(watch.fd, it->second);
    watch.by_descriptor.erase(it->second);
    it = watch.by_directory.erase(it);
  }
  for (const std::string& dir : wanted) {
    if (watch.by_directory.count(dir) != 0) continue;
    const int descriptor = inotify_add_watch(watch.fd, dir.c_str(), WATCH_MASK);
    if (descriptor < 0) continue;
    // Two paths to one directory (a link) share its descriptor: the later
    // path stands for it.
    const auto old = watch.by_descriptor.find(descriptor);
    if (old != watch.by_descriptor.end()) watch.by_directory.erase(old->second);
    watch.by_descriptor[descriptor] = dir;
    watch.by_directory[dir] = descriptor;
  }
}

void watch_collect() {
  if (watch.fd >= 0) read_events(true);
}

void watch_discard() {
  if (watch.fd >= 0) read_events(false);
}

void watch_pause() {
  if (watch.fd < 0 || watch.is_paused) return;
  watch.paused.clear();
  for (const auto& [dir, descriptor] : watch.by_directory) {
    inotify_rm_watch(watch.fd, descriptor);
    watch.paused.push_back(dir);
  }
  watch.by_directory.clear();
  watch.by_descriptor.clear();
  watch.is_paused = true;
}

void watch_resume() {
  if (watch.fd < 0 || !watch.is_paused) return;
  watch.is_paused = false;
  read_events(false);  // the removed watches' last events
  watch_directories(watch.paused);
  watch.paused.clear();
}

std::vector<std::string> watch_take_changed() {
  std::vector<std::string> out(watch.changed.begin(), watch.changed.end());
  watch.changed.clear();
  return out;
}

}  // namespace kivo
