// Free stacks: a released run of entries is pushed as one block linked through
// prev, so popping yields its last entry first, then its predecessors, then
// older runs.  Command records use the same scheme one at a time.
#include "core/entries.h"

#include <cstring>

#include "core/description_texts.h"
#include "core/message_codes.h"
#include "core/host_names.h"
#include "core/state.h"

namespace kivo {

FreeStacks free_stacks;

void reset_free_stacks() { free_stacks = FreeStacks{}; }

// The code comes back unchanged even when nothing is stored, which happens for entry 0 or while
// the current level's list is empty.
int set_entry_message(Handle entry, int code) {
  if (level_stack.current_level->first_entry != 0 && entry != 0) {
    FileEntry& e = entry_at(entry);
    e.message = static_cast<int16_t>(code);
    e.repaint = 1;
  }
  return code;
}

Handle next_entry(Handle entry) { return entry == 0 ? 0 : entry_at(entry).next; }
Handle prev_entry(Handle entry) { return entry == 0 ? 0 : entry_at(entry).prev; }
Handle next_command_record(Handle record) { return record == 0 ? 0 : command_at(record).next; }
Handle prev_command_record(Handle record) { return record == 0 ? 0 : command_at(record).prev; }

namespace {

// Pops the top of a free stack whose links run through prev (entries and
// command records both keep prev and next as their last two handles).
template <typename Record>
Handle pop_free(Handle& top) {
  // The new top's next still names the record just popped, so it is zeroed: the top of a free
  // stack has nothing after it.
  Handle t = top;
  if (t == 0) return 0;
  top = far_record<Record>(t).prev;
  if (top != 0) far_record<Record>(top).next = 0;
  return t;
}

}  // namespace

uint64_t entry_links_version = 0;

Handle allocate_entry(Level& level) {
  ++entry_links_version;
  Handle e = pop_free<FileEntry>(free_stacks.free_entries);
  if (e == 0) e = carve(DIR_PARA);
  if (e == 0) return 0;
  Handle old_last = level.last_entry;
  if (old_last == 0) {
    level.first_entry = e;
  } else {
    entry_at(old_last).next = e;
  }
  level.last_entry = e;
  std::memset(&entry_at(e), 0, FILE_ENTRY_CLEARED);
  forget_description_text(e);
  entry_at(e).prev = old_last;
  return e;
}

void release_entries(Handle first, Handle last, Level& level) {
  if (first == 0 || last == 0) return;
  // The generation index is a pointer difference, valid only for a level inside
  // level_stack.levels; for other levels nothing is counted.
  if (&level >= level_stack.levels && &level < level_stack.levels + LEVEL_COUNT)
    ++free_stacks.list_generation[&level - level_stack.levels];
  release_unheld_entries(first, last, level);
}

void release_unheld_entries(Handle first, Handle last, Level& level) {
  if (first == 0 || last == 0) return;
  ++entry_links_version;
  FileEntry& f = entry_at(first);
  FileEntry& l = entry_at(last);
  if (f.prev == 0) {
    level.first_entry = l.next;
  } else {
    entry_at(f.prev).next = l.next;
  }
  if (l.next == 0) {
    level.last_entry = f.prev;
  } else {
    entry_at(l.next).prev = f.prev;
    l.next = 0;
  }
  bool names_released = false;
  for (Handle e = first; e != 0; e = entry_at(e).next) {
    release_command_record(e, level);
    if (entry_at(e).host_name != 0) {
      release_host_name(entry_at(e));
      names_released = true;
    }
    if (e == last) break;
  }
  f.prev = free_stacks.free_entries;
  if (free_stacks.free_entries != 0) entry_at(free_stacks.free_entries).next = first;
  free_stacks.free_entries = last;
  if (names_released) compact_host_names();
}

// An entry that already has a record gets it back with its text intact. On failure the entry is
// given ERR_NO_MEMORY and the level's record list stays as it was.
Handle get_command_record(Handle entry, Level& level) {
  FileEntry& e = entry_at(entry);
  if (e.command_record != 0) return e.command_record;
  Handle r = pop_free<CommandRecord>(free_stacks.free_command_records);
  if (r == 0) r = carve(CMD_PARA);
  if (r == 0) {
    set_entry_message(entry, ERR_NO_MEMORY);
    return 0;
  }
  CommandRecord& c = command_at(r);
  c.next = 0;
  c.prev = level.last_command_record;
  if (level.last_command_record == 0) {
    level.first_command_record = r;
  } else {
    command_at(level.last_command_record).next = r;
  }
  level.last_command_record = r;
  e.command_record = r;
  c.marker = 1;
  // A reused record still holds its former text, so it is blanked in full.
  std::memset(c.text, ' ', sizeof c.text);
  c.terminator = 0;
  e.repaint = 1;
  return r;
}

void release_command_record(Handle entry, Level& level) {
  if (entry == 0) return;
  FileEntry& e = entry_at(entry);
  Handle r = e.command_record;
  if (r == 0) return;
  CommandRecord& c = command_at(r);
  if (c.prev == 0) {
    level.first_command_record = c.next;
  } else {
    command_at(c.prev).next = c.next;
  }
  if (c.next == 0) {
    level.last_command_record = c.prev;
  } else {
    command_at(c.next).prev = c.prev;
  }
  c.next = 0;
  c.prev = free_stacks.free_command_records;
  if (free_stacks.free_command_records != 0) command_at(free_stacks.free_command_records).next = r;
  free_stacks.free_command_records = r;
  // With the handle zeroed, a second release does nothing and the next get_command_record attaches
  // another record.
  e.command_record = 0;
  e.repaint = 1;
}

// Gives 0 when the list ends before n steps, and the entry itself for n 0.
Handle step_forward(Handle entry, uint32_t n) {
  while (entry != 0 && n-- > 0) entry = entry_at(entry).next;
  return entry;
}

Handle step_back(Handle entry, uint32_t n) {
  while (entry != 0 && n-- > 0) entry = entry_at(entry).prev;
  return entry;
}

namespace {

// A place found, valid while no link has changed since.
struct KnownPlace {
  Handle first = 0;
  Handle entry = 0;
  uint32_t place = 0;
  uint64_t version = 0;
};
// One for walks from a list's first entry, one for walks from the top of
// the screen, which the drawing asks for in turn.
KnownPlace known_places[2];
size_t next_known = 0;
// Steps taken each way from a known place before walking from the start.
constexpr uint32_t NEAR_STEPS = 64;

}  // namespace

uint32_t position_of(Handle first, Handle target) {
  if (first == 0 || target == 0) return 0;
  KnownPlace* known = nullptr;
  for (KnownPlace& k : known_places)
    if (k.first == first && k.version == entry_links_version && k.entry != 0) known = &k;
  if (known != nullptr) {
    Handle ahead = known->entry;
    Handle behind = known->entry;
    for (uint32_t step = 0; step <= NEAR_STEPS && (ahead != 0 || behind != 0); ++step) {
      if (ahead == target || behind == target) {
        known->place = ahead == target ? known->place + step : known->place - step;
        known->entry = target;
        return known->place;
      }
      if (ahead != 0) ahead = entry_at(ahead).next;
      // Never back past first: what lies before it is not on its chain.
      if (behind != 0) behind = behind == first ? 0 : entry_at(behind).prev;
    }
  }
  uint32_t count = 1;
  Handle e = first;
  for (; e != 0 && e != target; e = entry_at(e).next) ++count;
  if (e == target && count > NEAR_STEPS) {
    if (known == nullptr) {
      known = &known_places[next_known];
      next_known = (next_known + 1) % (sizeof known_places / sizeof known_places[0]);
    }
    *known = KnownPlace{first, target, count, entry_links_version};
  }
  return count;
}

}  // namespace kivo
