// The small operations every Part uses on file entries and command records:
// walking a list, allocating and releasing records through the two free
// stacks, and attaching messages to entries.
#pragma once

#include <cstdint>

#include "core/records.h"

namespace kivo {

// The records given back, for reuse, and how often each level gave its
// entries back.
struct FreeStacks {
  Handle free_entries = 0;          // top of the stack of released file entries
  Handle free_command_records = 0;  // top of the stack of released command records
  // Counts, per level number, the releases of that level's entries.  Whoever
  // holds an entry handle across a call that may re-read or close the level
  // (a command line that runs /r, /q or x) compares the count before and
  // after: a changed count means the handle may now name another file or none.
  uint32_t list_generation[LEVEL_COUNT] = {};
};
extern FreeStacks free_stacks;

void reset_free_stacks();

int set_entry_message(Handle entry, int code);
Handle next_entry(Handle entry);
Handle prev_entry(Handle entry);
Handle next_command_record(Handle record);
Handle prev_command_record(Handle record);
Handle allocate_entry(Level& level);
void release_entries(Handle first, Handle last, Level& level);
// The same for entries that no one can hold a handle to (never shown, never
// edited): the level's release count stays, so that a walk holding other
// handles of the level goes on.
void release_unheld_entries(Handle first, Handle last, Level& level);
Handle get_command_record(Handle entry, Level& level);
void release_command_record(Handle entry, Level& level);
Handle step_forward(Handle entry, uint32_t n);
Handle step_back(Handle entry, uint32_t n);
// The place of target counting first as 1 (one past the last when target
// is not on the chain from first).  Remembers the places it found, so that
// the next call near one of them costs a few steps instead of a walk from
// the start: the status line asks for the cursor's place after every key.
uint32_t position_of(Handle first, Handle target);
// Counts every change of any list's links; a place remembered under an
// older count is not used.  Whatever relinks entries outside this file
// (a sort, a cleared level) adds one.
extern uint64_t entry_links_version;

}  // namespace kivo
