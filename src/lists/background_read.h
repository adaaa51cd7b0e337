// A large directory is listed by name first and its metadata (attributes,
// dates, times, sizes) read afterwards by a few threads, while the first
// screen is already shown.  The threads write only their own result slots;
// every entry is written on the program's thread alone: when a slot is merged,
// or at once when the entry is about to be shown.  An entry that vanished
// before its metadata was read leaves the list, as if the directory had been
// read after it went.  Keys run while the read does: the lines they show or
// edit are read at once.  What needs every entry's metadata (a command, a
// new list) waits for the rest, so that what the user sees once all is read
// is what a read of the whole directory at once would have shown; leaving
// ends the read where it is.  read_progress (core/state.h) says how far it
// has come.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/records.h"
#include "dos/dos.h"

namespace kivo {

// Entries per unit of work: a thread takes one such run at a time, and the
// results are merged run by run, in order.
constexpr uint32_t BACKGROUND_CHUNK = 256;

// Reads the metadata of the group's entries (its chain, in the order built;
// each marked pending, its size field holding its place) from host_records
// in the background.
void start_background_read(std::unique_ptr<EntryMetadataReader> reader, std::vector<uint32_t> host_records,
                           Level& level, uint16_t group);
bool background_read_running();
// Brings in what the threads have read so far, at most most_runs runs of
// it.  True when the list or its totals changed.
bool merge_background_read(uint32_t most_runs = UINT32_MAX);
// True when read runs wait to be brought in.
bool background_runs_ready();
// Reads at once, on this thread, the entries still pending among the count
// entries of the list from first on (entries that vanish do not count).
// True when one had vanished and left the list.
bool read_entries_now(Handle first, uint32_t count);
// What the wait hook answers: wait on; stop waiting, the read going on (the
// user gave up on what waited); or end the read where it is (the program is
// to end: a hang-up or SIGTERM came while changes are applied).
enum class ReadWait { ON, GIVE_UP, END };
// Waits for the whole read and merges it; afterwards no entry is pending.
// The wait hook is called first, before a read held for a test is let go,
// and then every tenth of a second while it waits.  False when the hook
// ended the wait: the read still runs after GIVE_UP; after END it was ended
// as stop_background_read ends it.
bool finish_background_read();
// What finish_background_read calls while it waits: it shows how far the
// read has come and answers whether to wait on.
void set_background_wait_hook(ReadWait (*hook)());
// The level whose entries are being read (nullptr when no read runs).
const Level* background_read_level();
// Ends the read where it is, without merging (leaving the program, a fresh
// state): the threads are stopped and joined.
void stop_background_read();

#ifdef KIVO_TEST_SEAMS  // test builds only (CMakeLists.txt)
// For tests: the threads stop before run number from_run until released.
void hold_background_read(uint32_t from_run);
void release_background_read();
#endif

}  // namespace kivo
