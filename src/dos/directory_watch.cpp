// inotify behind the directory watch.  Only the events that change what a
// list shows are asked for: entries made, removed or renamed, a file
// closed after writing (its size and date), attributes changed, and the
// directory itself removed or moved.  A file being written is not followed
// write by write (IN_MODIFY), which would wake kivo for every block; its
// close is enough.  The descriptor is non-blocking: reading it never waits.
//
// Adding a watch makes the kernel step over every entry of the directory it
// holds in its cache: a tenth of a second for a million files just read.
// New watches are therefore added on a thread of their own, so that neither
// the first screen nor the keys after it wait; the main thread takes the
// descriptors as they come, and an event of a watch it has not taken yet is
// kept until it has.
#include "dos/directory_watch.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "core/threads.h"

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

// The watches being added: the thread, and what it has added so far.
struct Adding {
  std::thread thread;
  std::atomic<bool> running{false};
  std::mutex lock;
  // What the thread added, each with the generation of the descriptor it
  // added to: a thread left running past a close adds to a closed one.
  struct Added {
    std::string dir;
    int descriptor;
    uint64_t generation;
  };
  std::vector<Added> added;
  uint64_t generation = 0;
  std::set<int> early;  // descriptors of events read before their watch was taken
  // A set of directories asked for while the thread was still adding.
  bool has_next = false;
  std::vector<std::string> next;
};
// Never destroyed: a thread still adding when the program ends is ended with
// it, and a joinable std::thread must not meet its destructor.
Adding& adding = *new Adding;

void take_watch(const std::string& dir, int descriptor) {
  if (descriptor < 0) return;
  // Two paths to one directory (a link) share its descriptor: the later
  // path stands for it.
  const auto old = watch.by_descriptor.find(descriptor);
  if (old != watch.by_descriptor.end()) watch.by_directory.erase(old->second);
  watch.by_descriptor[descriptor] = dir;
  watch.by_directory[dir] = descriptor;
  if (adding.early.erase(descriptor) != 0) watch.changed.insert(dir);
}

// Takes the watches added so far; true once the thread is done with them.
bool take_added() {
  std::vector<Adding::Added> added;
  {
    const std::lock_guard<std::mutex> hold(adding.lock);
    added.swap(adding.added);
  }
  for (const Adding::Added& a : added)
    if (a.generation == adding.generation) take_watch(a.dir, a.descriptor);
  if (adding.running.load(std::memory_order_acquire)) return false;
  if (adding.thread.joinable()) {
    adding.thread.join();
    take_added();
    adding.early.clear();
  }
  return true;
}

// Waits for the adding thread and takes all it added.
void finish_adding() {
  if (adding.thread.joinable()) adding.thread.join();
  adding.running.store(false, std::memory_order_relaxed);
  take_added();
}

void watch_only(const std::vector<std::string>& dirs, bool on_thread);

// The set asked for while the thread was adding, once it is done.
void take_next() {
  if (!adding.has_next || !take_added()) return;
  adding.has_next = false;
  watch_only(std::exchange(adding.next, {}), true);
}

// Reads every event waiting; each names its directory by descriptor.
void read_events(bool keep) {
  take_added();
  take_next();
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
      if (found == watch.by_descriptor.end()) {
        if (keep && adding.thread.joinable()) adding.early.insert(event->wd);
        continue;
      }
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
  // Leaving need not wait for the kernel's walk: a thread still adding is
  // let go, and what it adds to the closed descriptor is never taken.
  if (adding.running.load(std::memory_order_acquire)) {
    adding.thread.detach();
  } else if (adding.thread.joinable()) {
    adding.thread.join();
  }
  {
    const std::lock_guard<std::mutex> hold(adding.lock);
    adding.added.clear();
  }
  ++adding.generation;
  adding.early.clear();
  adding.has_next = false;
  adding.next.clear();
  if (watch.fd >= 0) close(watch.fd);
  watch = WatchState{};
}

bool watch_is_open() { return watch.fd >= 0; }

int watch_wait_handle() { return watch.fd; }

namespace {

// Watches dirs and no other directory; the new watches on a thread when
// on_thread (the kernel's walk of a large directory then holds nobody).
void watch_only(const std::vector<std::string>& dirs, bool on_thread) {
  finish_adding();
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
  std::vector<std::string> fresh;
  for (const std::string& dir : wanted)
    if (watch.by_directory.count(dir) == 0) fresh.push_back(dir);
  if (fresh.empty()) return;
  const int fd = watch.fd;
  const uint64_t generation = adding.generation;
  adding.running.store(true, std::memory_order_relaxed);
  const bool started = on_thread && try_start_thread(adding.thread, [fd, fresh, generation] {
                         for (const std::string& dir : fresh) {
                           const int descriptor = inotify_add_watch(fd, dir.c_str(), WATCH_MASK);
                           const std::lock_guard<std::mutex> hold(adding.lock);
                           adding.added.push_back({dir, descriptor, generation});
                         }
                         adding.running.store(false, std::memory_order_release);
                       });
  if (!started) adding.running.store(false, std::memory_order_relaxed);
  if (!started)
    for (const std::string& dir : fresh) take_watch(dir, inotify_add_watch(fd, dir.c_str(), WATCH_MASK));
}

}  // namespace

void watch_directories(const std::vector<std::string>& dirs) {
  if (watch.fd < 0) return;
  // While the thread still adds, the set waits for it: keys do not.
  if (adding.running.load(std::memory_order_acquire)) {
    adding.has_next = true;
    adding.next = dirs;
    return;
  }
  adding.has_next = false;
  watch_only(dirs, true);
}

void watch_collect() {
  if (watch.fd >= 0) read_events(true);
}

void watch_discard() {
  if (watch.fd >= 0) read_events(false);
}

void watch_settle() {
  if (watch.fd < 0) return;
  finish_adding();
  if (adding.has_next) {
    adding.has_next = false;
    watch_only(std::exchange(adding.next, {}), false);
  }
}

void watch_pause() {
  if (watch.fd < 0 || watch.is_paused) return;
  watch_settle();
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
  // Back at once: a change made by another program from here on is seen.
  watch_only(watch.paused, false);
  watch.paused.clear();
}

std::vector<std::string> watch_take_changed() {
  std::vector<std::string> out(watch.changed.begin(), watch.changed.end());
  watch.changed.clear();
  return out;
}

}  // namespace kivo
