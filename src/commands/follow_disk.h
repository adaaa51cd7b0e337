// Lists that follow the disk (the follow option): while kivo waits for a
// key, a listed directory that changed is read again, the cursor staying
// on its file.  A level with anything pending (an edit, a typed command)
// is never read again under the user: the status line says its directory
// changed, and it is read once nothing is pending any more.
#pragma once

namespace kivo {

// Called by the main loop before it waits for a key: takes in what changed
// and reads the current level again when it may, marks other levels
// stale.  Returns true when the list was read again (the screen owes a
// repaint).  With the option off it stops watching and does nothing.
bool follow_disk();
// Watches the directories the levels list now (with the option on), so
// that what a key's command changes is seen: called before each key.
void follow_watch();
// What the key wait should also wake on: -1 unless directories are watched.
int follow_wait_handle();
// Forgets every watch and note (a fresh program state).
void reset_follow_disk();
// The least pause between two readings of a level, in milliseconds (0
// restores the default of 250; tests lengthen it).
void set_follow_pause(int ms);

}  // namespace kivo
