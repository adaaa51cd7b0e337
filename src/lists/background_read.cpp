// The background read of a large directory's metadata (background_read.h):
// the threads' runs of slots, their merge into the entries on the program's
// thread, and what a vanished file leaves behind.
#include "lists/background_read.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "core/edit_state.h"
#include "core/entries.h"
#include "core/state.h"
#include "core/threads.h"
#include "lists/file_list.h"

namespace kivo {

namespace {

// What a thread read for one entry; an attribute no entry has marks one
// that vanished.
struct Slot {
  uint64_t whole_size;
  uint16_t date;
  uint16_t time;
  uint8_t attribute;
};
constexpr uint8_t VANISHED = 0xFF;
static_assert(sizeof(Slot) == 16, "a run's slots fill one page");

// A run's slots are made by the thread that reads it and let go when the
// run is merged, so that only the runs read ahead of the merge are held.
struct Read {
  std::unique_ptr<EntryMetadataReader> reader;
  std::vector<uint32_t> host_records;  // by place in the read
  uint32_t runs = 0;
  std::unique_ptr<std::atomic<Slot*>[]> run_slots;  // set when the run is read
  std::atomic<uint32_t> next_run{0};
  // Program thread only: the next run to merge and its first entry on the
  // group's chain, which is in the order read.
  uint32_t merged_runs = 0;
  Handle merge_entry = 0;
  Level* level = nullptr;
  uint16_t group = 0;
  std::vector<Handle> dropped;  // left the list; still on the group's chain

  std::mutex mutex;
  std::condition_variable changed;  // a run done, the hold moved, stop
  uint32_t hold_from = UINT32_MAX;
  bool stop = false;
  // Set with stop and read without the lock between entries: leaving waits
  // for no more than one entry's read a thread, however slow the store.
  std::atomic<bool> stopping{false};
  bool launched = false;  // program thread only
  std::vector<std::thread> threads;
};

// Heap-held and never destroyed while a thread runs: a thread may outlive
// the program's own state only until stop_background_read joins it.
Read* current = nullptr;
uint32_t test_hold_from = UINT32_MAX;
ReadWait (*wait_hook)() = nullptr;
// How often a wait for the rest shows its progress (and the clock).
constexpr auto WAIT_HOOK_INTERVAL = std::chrono::milliseconds(100);

// One entry's metadata as a slot (VANISHED when it has gone).
Slot read_slot(const Read& r, uint32_t place) {
  EntryMetadata m{};
  if (!r.reader->read(r.host_records[place], &m)) return Slot{0, 0, 0, VANISHED};
  return Slot{m.whole_size, m.date, m.time, m.attribute};
}

// Whether the next run to merge has been read.
bool next_run_ready(const Read& r) {
  return r.merged_runs < r.runs && r.run_slots[r.merged_runs].load(std::memory_order_acquire) != nullptr;
}

void work(Read* r) {
  const uint32_t n = static_cast<uint32_t>(r->host_records.size());
  for (;;) {
    const uint32_t run = r->next_run.fetch_add(1);
    if (run >= r->runs) return;
    {
      std::unique_lock<std::mutex> lock(r->mutex);
      r->changed.wait(lock, [&] { return run < r->hold_from || r->stop; });
      if (r->stop) return;
    }
    const uint32_t first = run * BACKGROUND_CHUNK;
    const uint32_t end = std::min(n, first + BACKGROUND_CHUNK);
    auto* slots = new Slot[end - first];
    for (uint32_t i = first; i < end; ++i) {
      if (r->stopping.load(std::memory_order_relaxed)) {
        delete[] slots;
        return;
      }
      slots[i - first] = read_slot(*r, i);
    }
    r->run_slots[run].store(slots, std::memory_order_release);
    { std::lock_guard<std::mutex> lock(r->mutex); }
    r->changed.notify_all();
  }
}

void add_to_total(Level& level, const FileEntry& e) {
  if ((e.attribute & ATTR_DIRECTORY) != 0) return;
  if (__builtin_add_overflow(level.total_bytes, entry_size(e), &level.total_bytes)) level.total_bytes = UINT64_MAX;
}

// Whether h is on one of the list's rows as last drawn.
bool on_screen(Handle h) {
  Handle e = view.painted_top_entry;
  for (uint32_t i = 0; e != 0 && i < view.list_rows; ++i, e = entry_at(e).next)
    if (e == h) return true;
  return false;
}

// The entry's file is gone: out of the list now, off its group's chain when
// the read ends.  A view resting on it moves to its neighbour; the rows are
// drawn again only when it was on one.
void drop(Read& r, Handle h) {
  FileEntry& e = entry_at(h);
  Level& level = *r.level;
  if (&level == level_stack.current_level) {
    const Handle neighbour = e.next != 0 ? e.next : e.prev;
    const bool shown = on_screen(h);
    if (view.cursor_entry == h) view.cursor_entry = neighbour;
    if (view.top_entry == h) view.top_entry = neighbour;
    if (view.bottom_entry == h) view.bottom_entry = e.prev != 0 ? e.prev : neighbour;
    if (shown) {
      view.painted_top_entry = 0;
      ++display.repaint_all;
    }
  }
  if (editing.clipboard_entry == h) editing.clipboard_entry = 0;
  r.reader->forget(r.host_records[static_cast<uint32_t>(entry_size(e))]);
  e.year = 0;  // no longer pending
  // A pending entry was never shown or edited: an Enter that added this list
  // goes on with its walk and its description files.
  release_unheld_entries(h, h, level);
  --level.entry_count;
  r.dropped.push_back(h);
  ++read_progress.counted;
}

void settle(Read& r, Handle h, const Slot& s) {
  if (s.attribute == VANISHED) {
    drop(r, h);
    return;
  }
  FileEntry& e = entry_at(h);
  set_entry_metadata(e, s.attribute, s.date, s.time, s.whole_size);
  e.repaint = 1;
  add_to_total(*r.level, e);
  ++read_progress.counted;
}

// The group's chain without the dropped entries, the level never empty.
void close_chain(Read& r) {
  Level& level = *r.level;
  if (!r.dropped.empty()) {
    std::sort(r.dropped.begin(), r.dropped.end());
    Group& g = level.groups[r.group];
    Handle kept = 0;
    Handle first = 0;
    for (Handle h = g.first_entry; h != 0;) {
      const Handle next = entry_at(h).batch_next;
      if (!std::binary_search(r.dropped.begin(), r.dropped.end(), h)) {
        if (kept == 0) {
          first = h;
        } else {
          entry_at(kept).batch_next = h;
        }
        kept = h;
      }
      h = next;
    }
    if (kept != 0) entry_at(kept).batch_next = 0;
    g.first_entry = first;
    g.last_entry = kept;
    // A group added whose every file went is no group: as if nothing had
    // matched, which adds none.
    if (first == 0 && r.group > 0 && r.group + 1 == level.group_count) --level.group_count;
  }
  // Every file gone: the list keeps a line to type the next command on, as
  // a list that matched nothing does.
  if (level.first_entry == 0) {
    const Handle placeholder = allocate_entry(level);
    if (placeholder != 0) {
      FileEntry& e = entry_at(placeholder);
      std::memcpy(e.drive, level.groups[r.group].drive, sizeof e.drive);
      e.name[0] = '.';
      set_entry_size(e, DIRECTORY_SIZE_MARK);
      level.entry_count = 1;
    }
    if (&level == level_stack.current_level) {
      view.cursor_entry = view.top_entry = level.first_entry;
      view.bottom_entry = level.last_entry;
      view.painted_top_entry = 0;
    }
  }
}

void end_read() {
  Read* r = current;
  {
    std::lock_guard<std::mutex> lock(r->mutex);
    r->stop = true;
    r->stopping.store(true, std::memory_order_relaxed);
  }
  r->changed.notify_all();
  for (std::thread& t : r->threads) t.join();
  for (uint32_t run = r->merged_runs; run < r->runs; ++run) delete[] r->run_slots[run].load();
  current = nullptr;
  read_progress = ReadProgress{};
  delete r;
}

// The wait hook's answer; a read to end is ended here.
bool wait_on() {
  const ReadWait answer = wait_hook != nullptr ? wait_hook() : ReadWait::ON;
  if (answer == ReadWait::END) end_read();
  return answer == ReadWait::ON;
}

unsigned thread_count() {
  const unsigned hw = std::thread::hardware_concurrency();
  // The program's own thread is mostly idle once the first screen is shown.
  return std::clamp(hw <= 1 ? 1u : hw - 1, 1u, 8u);
}

// The threads start once the program first waits for a key or for the
// rest, so that they never compete with the drawing of the first screen.
void launch(Read* r) {
  if (r->launched) return;
  r->launched = true;
  const unsigned threads = std::min<unsigned>(thread_count(), std::max(r->runs, 1u));
  r->threads.reserve(threads);
  for (unsigned i = 0; i < threads; ++i) {
    std::thread thread;
    if (!try_start_thread(thread, [r] { work(r); })) break;
    r->threads.push_back(std::move(thread));
  }
  // Fewer threads than asked for (a process limit) read it more slowly; none
  // at all, and this thread reads it now, as a whole read would.
  if (r->threads.empty()) {
    {
      std::lock_guard<std::mutex> lock(r->mutex);
      r->hold_from = UINT32_MAX;
    }
    work(r);
  }
}

}  // namespace

void start_background_read(std::unique_ptr<EntryMetadataReader> reader, std::vector<uint32_t> host_records,
                           Level& level, uint16_t group) {
  finish_background_read();
  // The threads allocate only their slots, a page a run: from the program's
  // one arena, instead of an arena each that would keep its pages after.
  static const bool one_arena = mallopt(M_ARENA_MAX, 1) != 0;
  (void)one_arena;
  auto* r = new Read;
  r->reader = std::move(reader);
  r->host_records = std::move(host_records);
  const uint32_t n = static_cast<uint32_t>(r->host_records.size());
  r->runs = (n + BACKGROUND_CHUNK - 1) / BACKGROUND_CHUNK;
  r->run_slots = std::make_unique<std::atomic<Slot*>[]>(r->runs);
  r->level = &level;
  r->group = group;
  r->merge_entry = level.groups[group].first_entry;
  r->hold_from = test_hold_from;
  current = r;
  read_progress = ReadProgress{&level, n, 0};
}

bool background_read_running() { return current != nullptr; }

bool background_runs_ready() { return current != nullptr && next_run_ready(*current); }

bool merge_background_read(uint32_t most_runs) {
  Read* r = current;
  if (r == nullptr) return false;
  launch(r);
  const uint32_t n = static_cast<uint32_t>(r->host_records.size());
  const uint32_t first_run = r->merged_runs;
  for (;;) {
    if (r->merged_runs == r->runs || r->merged_runs - first_run == most_runs) break;
    Slot* slots = r->run_slots[r->merged_runs].load(std::memory_order_acquire);
    if (slots == nullptr) break;
    const uint32_t first = r->merged_runs * BACKGROUND_CHUNK;
    const uint32_t end = std::min(n, first + BACKGROUND_CHUNK);
    for (uint32_t i = first; i < end; ++i) {
      // A dropped entry stays on the chain until the read ends.
      const Handle h = r->merge_entry;
      r->merge_entry = entry_at(h).batch_next;
      if (metadata_pending(entry_at(h))) settle(*r, h, slots[i - first]);  // else read at once, or dropped
    }
    delete[] slots;
    r->run_slots[r->merged_runs].store(nullptr, std::memory_order_relaxed);
    ++r->merged_runs;
  }
  if (r->merged_runs == r->runs) {
    close_chain(*r);
    end_read();
    return true;
  }
  return r->merged_runs != first_run;
}

bool read_entries_now(Handle first, uint32_t count) {
  Read* r = current;
  if (r == nullptr) return false;
  const size_t dropped = r->dropped.size();
  for (Handle h = first; h != 0 && count > 0;) {
    FileEntry& e = entry_at(h);
    const Handle next = e.next;
    if (metadata_pending(e)) {
      const Slot s = read_slot(*r, static_cast<uint32_t>(entry_size(e)));
      settle(*r, h, s);
      if (s.attribute == VANISHED) {
        h = next;
        continue;
      }
    }
    --count;
    h = next;
  }
  const bool any_dropped = r->dropped.size() != dropped;
  // Every file gone, each read here: the read ends at once, so that the
  // level is never without a line.
  if (r->level->first_entry == 0) finish_background_read();
  return any_dropped;
}

bool finish_background_read() {
  Read* r = current;
  if (r == nullptr) return true;
  // Shown once before the wait begins, so that the screen says why it waits.
  if (!wait_on()) return false;
  {
    std::lock_guard<std::mutex> lock(r->mutex);
    r->hold_from = UINT32_MAX;
  }
  r->changed.notify_all();
  launch(r);
  auto shown = std::chrono::steady_clock::now();
  while (current != nullptr) {
    {
      std::unique_lock<std::mutex> lock(r->mutex);
      r->changed.wait_for(lock, std::chrono::milliseconds(20), [&] { return next_run_ready(*r); });
    }
    merge_background_read();
    if (current == nullptr || wait_hook == nullptr) continue;
    const auto now = std::chrono::steady_clock::now();
    if (now - shown < WAIT_HOOK_INTERVAL) continue;
    shown = now;
    if (!wait_on()) return false;
  }
  return true;
}

void set_background_wait_hook(ReadWait (*hook)()) { wait_hook = hook; }

const Level* background_read_level() { return current != nullptr ? current->level : nullptr; }

void stop_background_read() {
  if (current != nullptr) end_read();
}

#ifdef KIVO_TEST_SEAMS  // test builds only (CMakeLists.txt)
void hold_background_read(uint32_t from_run) {
  test_hold_from = from_run;
  if (current == nullptr) return;
  std::lock_guard<std::mutex> lock(current->mutex);
  current->hold_from = from_run;
}

void release_background_read() {
  test_hold_from = UINT32_MAX;
  if (current == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(current->mutex);
    current->hold_from = UINT32_MAX;
  }
  current->changed.notify_all();
}
#endif

}  // namespace kivo
