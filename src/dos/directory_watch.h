// Following directories on disk: which of the listed directories another
// program (or a command) changed since kivo last looked.  Linux's inotify
// stands below this interface; the key wait wakes on watch_wait_handle()
// instead of polling.  Nothing here waits on the disk, except that
// watch_pause and watch_settle wait for watches still being added.
#pragma once

#include <string>
#include <vector>

namespace kivo {

// Starts watching (once); false when the host offers no watches.
bool watch_open();
// Stops watching and forgets every directory and change.
void watch_close();
bool watch_is_open();
// What the key wait also waits on while watching; -1 when not watching.
int watch_wait_handle();

// The watched directories become dirs (host paths without a trailing
// slash, "/" for the root): watches are added and dropped to match.  A
// directory that cannot be watched is left out.  New watches are added on
// a thread and taken in by the calls below as they come, so this returns
// at once; a change made before a watch is in is not seen, as one made
// before the call.
void watch_directories(const std::vector<std::string>& dirs);
// Waits until every watch asked for is in place.
void watch_settle();

// Takes in what has arrived: the directories it names count as changed.
void watch_collect();
// Throws away what has arrived since the last watch_collect: kivo's own
// changes, which its list already shows.
void watch_discard();
// While only kivo's own changes run, whose events watch_discard would
// throw away: the watches are taken off, and put back on the same
// directories by watch_resume, which first throws away what had arrived.
void watch_pause();
void watch_resume();
// The directories that changed since the last call, each once; a queue
// that overflowed counts every watched directory.
std::vector<std::string> watch_take_changed();

}  // namespace kivo
