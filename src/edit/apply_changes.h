// The x command: applies every pending rename, attribute, date and time
// change of the current level and runs its pending command lines.
#pragma once

#include "core/arena.h"

namespace kivo {

// The walk of the x command over the level's entries.
struct ApplyWalk {
  // Nonzero while apply_changes runs: an x inside a command line it runs
  // does nothing.
  uint16_t depth = 0;
  // Set by a command line the walk runs whose edits are for the next Enter
  // (the v built-in): the walk ends after that line.
  bool ends = false;
};
extern ApplyWalk apply_walk;
// Puts apply_walk back (registered with the program-state reset).
void reset_apply_changes_state();

int apply_changes(const char* text, Handle entry);

// The three per-entry steps.  Each returns 0 on success (and clears the
// entry's change flags) or puts its error on the entry's line and leaves the
// flags set, so that the next x tries again.
int apply_rename(Handle handle);
int apply_attributes(Handle handle);
int apply_date_time(Handle handle);

}  // namespace kivo
