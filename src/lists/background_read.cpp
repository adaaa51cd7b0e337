#include "lists/background_read.h"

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
#include "lists/file_list.h"

namespace kivo {

namespace {

// What a thread read for one entry.
struct Slot {
  EntryMetadata metadata;
  bool vanished;
};

struct Read {
  std::unique_ptr<EntryMetadataReader> reader;
  std::vector<Handle> handles;
  std::vector<uint32_t> host_records;
  std::unique_ptr<Slot[]> slots;
  uint32_t runs = 0;
  std::unique_ptr<std::atomic<bool>[]> run_done;
  std::atomic<uint32_t> next_run{0};
  uint32_t merged_runs = 0;  // program thread only
  Level* level = nullptr;
  uint16_t group = 0;
  std::vector<Handle> dropped;  // left the list; still on the group's chain

  std::mutex mutex;
  std::condition_variable changed;  // a run done, the hold moved, stop
  uint32_t hold_from = UINT32_MAX;
  bool stop = false;
  std::vector<std::thread> threads;
};

// Heap-held and never destroyed while a thread runs: a thread may outlive
// the program's own state only until stop_background_read joins it.
Read* current = nullptr;
uint32_t test_hold_from = UINT32_MAX;

void work(Read* r) {
  const uint32_t n = static_cast<uint32_t>(r->handles.size());
  for (;;) {
    const uint32_t run = r->next_run.fetch_add(1);
    if (run >= r->runs) return;
    {
      std::unique_lock<std::mutex> lock(r->mutex);
      r->changed.wait(lock, [&] { return run < r->hold_from || r->stop; });
      if (r->stop) return;
    }
    const uint32_t end = std::min(n, (run + 1) * BACKGROUND_CHUNK);
    for (uint32_t i = run * BACKGROUND_CHUNK; i < end; ++i) {
      Slot& s = r->slots[i];
      s.vanished = !r->reader->read(r->host_records[i], &s.metadata);
    }
    r->run_done[run].store(true, std::memory_order_release);
    { std::lock_guard<std::mutex> lock(r->mutex); }
    r->changed.notify_all();
  }
}

void add_to_total(Level& level, const FileEntry& e) {
  if ((e.attribute & ATTR_DIRECTORY) != 0) return;
  if (__builtin_add_overflow(level.total_bytes, entry_size(e), &level.total_bytes)) level.total_bytes = UINT64_MAX;
}

// The entry's file is gone: out of the list now, off its group's chain when
// the read ends.  A view resting on it moves to its neighbour.
void drop(Read& r, Handle h) {
  FileEntry& e = entry_at(h);
  Level& level = *r.level;
  if (&level == level_stack.current_level) {
    const Handle neighbour = e.next != 0 ? e.next : e.prev;
    if (view.cursor_entry == h) view.cursor_entry = neighbour;
    if (view.top_entry == h) view.top_entry = neighbour;
    if (view.bottom_entry == h) view.bottom_entry = e.prev != 0 ? e.prev : neighbour;
    view.painted_top_entry = 0;
    ++display.repaint_all;
  }
  if (editing.clipboard_entry == h) editing.clipboard_entry = 0;
  r.reader->forget(r.host_records[static_cast<uint32_t>(entry_size(e))]);
  e.year = 0;  // no longer pending
  release_entries(h, h, level);
  --level.entry_count;
  r.dropped.push_back(h);
}

void settle(Read& r, Handle h, const EntryMetadata* metadata) {
  if (metadata == nullptr) {
    drop(r, h);
    return;
  }
  FileEntry& e = entry_at(h);
  set_entry_metadata(e, metadata->attribute, metadata->date, metadata->time, metadata->whole_size);
  add_to_total(*r.level, e);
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
  }
  r->changed.notify_all();
  for (std::thread& t : r->threads) t.join();
  current = nullptr;
  delete r;
}

unsigned thread_count() {
  const unsigned hw = std::thread::hardware_concurrency();
  // The program's own thread is mostly idle once the first screen is shown.
  return std::clamp(hw <= 1 ? 1u : hw - 1, 1u, 8u);
}

}  // namespace

void start_background_read(std::unique_ptr<EntryMetadataReader> reader, std::vector<Handle> handles,
                           std::vector<uint32_t> host_records, Level& level, uint16_t group) {
  if (current != nullptr) finish_background_read();
  auto* r = new Read;
  r->reader = std::move(reader);
  r->handles = std::move(handles);
  r->host_records = std::move(host_records);
  const uint32_t n = static_cast<uint32_t>(r->handles.size());
  r->slots = std::make_unique<Slot[]>(n);
  r->runs = (n + BACKGROUND_CHUNK - 1) / BACKGROUND_CHUNK;
  r->run_done = std::make_unique<std::atomic<bool>[]>(r->runs);
  r->level = &level;
  r->group = group;
  r->hold_from = test_hold_from;
  current = r;
  const unsigned threads = std::min<unsigned>(thread_count(), std::max(r->runs, 1u));
  for (unsigned i = 0; i < threads; ++i) r->threads.emplace_back(work, r);
}

bool background_read_running() { return current != nullptr; }

bool merge_background_read() {
  Read* r = current;
  if (r == nullptr) return false;
  const uint32_t n = static_cast<uint32_t>(r->handles.size());
  const uint32_t first_run = r->merged_runs;
  while (r->merged_runs < r->runs && r->run_done[r->merged_runs].load(std::memory_order_acquire)) {
    const uint32_t end = std::min(n, (r->merged_runs + 1) * BACKGROUND_CHUNK);
    for (uint32_t i = r->merged_runs * BACKGROUND_CHUNK; i < end; ++i) {
      const Handle h = r->handles[i];
      if (!metadata_pending(entry_at(h))) continue;  // read at once, or dropped
      const Slot& s = r->slots[i];
      settle(*r, h, s.vanished ? nullptr : &s.metadata);
    }
    ++r->merged_runs;
  }
  if (r->merged_runs == r->runs) {
    close_chain(*r);
    end_read();
    return true;
  }
  return r->merged_runs != first_run;
}

void read_entries_now(Handle first, uint32_t count) {
  Read* r = current;
  if (r == nullptr) return;
  for (Handle h = first; h != 0 && count > 0;) {
    FileEntry& e = entry_at(h);
    const Handle next = e.next;
    if (metadata_pending(e)) {
      EntryMetadata metadata;
      const uint32_t place = static_cast<uint32_t>(entry_size(e));
      if (!r->reader->read(r->host_records[place], &metadata)) {
        drop(*r, h);
        h = next;
        continue;
      }
      settle(*r, h, &metadata);
    }
    --count;
    h = next;
  }
}

void read_entries_a_move_may_show() {
  if (current == nullptr) return;
  const uint32_t rows = std::max<uint32_t>(display.screen_rows, 1);
  Handle from = view.top_entry != 0 ? view.top_entry : level_stack.current_level->first_entry;
  for (uint32_t i = 0; i < rows && from != 0 && entry_at(from).prev != 0; ++i) from = entry_at(from).prev;
  read_entries_now(from, 4 * rows);
  Handle last = level_stack.current_level->last_entry;
  for (uint32_t i = 1; i < rows && last != 0 && entry_at(last).prev != 0; ++i) last = entry_at(last).prev;
  read_entries_now(last, rows);
}

void finish_background_read() {
  Read* r = current;
  if (r == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(r->mutex);
    r->hold_from = UINT32_MAX;
  }
  r->changed.notify_all();
  while (current != nullptr) {
    {
      std::unique_lock<std::mutex> lock(r->mutex);
      r->changed.wait_for(lock, std::chrono::milliseconds(20), [&] {
        return r->merged_runs < r->runs && r->run_done[r->merged_runs].load(std::memory_order_acquire);
      });
    }
    merge_background_read();
  }
}

void stop_background_read() {
  if (current != nullptr) end_read();
}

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

}  // namespace kivo
