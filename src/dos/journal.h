// The undo journal on disk: while Enter applies its changes, each rename,
// attribute change, date/time change and rewrite of a whole file (the
// description files) is written to the journal with what it will change
// before it is made, and its outcome (what the file is right after) once the
// host has answered, so that kivo ending in any way (a hang-up, kill -9)
// leaves a journal of every change that reached the disk.
//
// Each kivo process keeps a journal of its own last Enter, under
// $XDG_STATE_HOME/kivo (or ~/.local/state/kivo), named journal-PID-START by
// its pid and start time: two kivos of one user never replace or undo each
// other's.  A kivo that has made no Enter yet takes over, at its /u, the
// journal of the latest Enter of a kivo that is no longer running (after a
// crash or a hang-up) in one of the directories it shows; never one of
// directories it does not show.  The
// file is private (0600) and replaced atomically when the process's next
// Enter makes its first change; an Enter that changes no file keeps the
// journal of the one before.  The undo steps put one record back each,
// checking first that the file is still as the change left it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dos/journal_format.h"

namespace kivo {

// Recording, around the apply walk.  Nothing is written until the first
// change; commands that ran before it are counted into the new journal.
// expected: the bytes the walk's records will take, as far as known
// before it (the journal file is given that room at once, and more as
// needed).
void journal_begin(size_t expected = 0);
// False when a change of the walk is not in the journal (it could not be
// written): the user is to be told, and /u will not take it for whole.
bool journal_end();
bool journal_active();
void journal_note_command();
// This process's journal path ("" when neither XDG_STATE_HOME nor HOME
// gives one).
std::string journal_path();
#ifdef KIVO_TEST_SEAMS  // test builds only (CMakeLists.txt)
// Tests only: called right after each change reaches the disk, before its
// outcome is written (a test's child process kills itself there).
void journal_set_change_hook(void (*hook)());
#endif
// The program starts again (the headless tests run it many times in one
// process): it has made no Enter yet.
void reset_journal_state();

// The last journal of this process, or one taken over (see above).
struct JournalLoad {
  int status = 1;          // 0 records filled, 1 none, -1 unreadable, JOURNAL_UNSAFE
  bool partial = false;    // its writer could not record every change
  bool torn = false;       // its last record could not be read
  uint64_t other_pid = 0;  // none: the latest Enter is of this kivo, still running
  bool elsewhere = false;  // none: a kivo gone changed only directories not shown
  timespec written{};      // a version 1 journal: when it was last written
};
constexpr int JOURNAL_UNSAFE = -2;  // it or its directory is not the user's own private one
// here: the directories the list shows, preferred when taking one over.
JournalLoad journal_load(std::vector<JournalRecord>* records, const std::vector<std::string>& here);
// Replaces the journal by these records (temporary file and rename); no
// changes among them removes it.  False when it could not be written.
bool journal_store(const std::vector<JournalRecord>& records, const JournalLoad& load);
// Removes the journal (or empties it, or failing that stops trusting it),
// when what it holds is no longer true.
void journal_discard();

// The undo of one record.
enum class UndoStep : uint8_t {
  CHANGED,     // another program changed what the change left
  DONE,        // put back (or nothing was left to put back)
  NOT_MADE,    // a change in flight at a crash that never reached the disk
  NAME_TAKEN,  // the old name belongs to another file now
  REPLACED,    // the name now names another file
  GONE,        // the file is not there any more
  FAILED,      // the host refused
  CONFLICT,    // a whole file no longer holds what kivo wrote
};
// What an undo checks each record against.
struct UndoContext {
  std::vector<std::string> dirs;  // the directory records' paths now, by index
  std::vector<uint64_t> devices;  // and their devices
  timespec written{};             // version 1: when the journal was last written
  // Version 1: files this undo has changed already (device, inode): their
  // new change time is the undo's own.
  std::set<std::pair<uint64_t, uint64_t>> touched;
};
// Before the undo: settles each change in flight by what the disk holds
// (made or not), and follows the directories the Enter renamed to where
// they are now.  False when a directory is not where the journal leaves it
// (removed, or another in its place).
bool journal_settle(std::vector<JournalRecord>& records, UndoContext& context);
// Puts one record back; a rename of a directory puts the paths of the
// directories below it back too.
UndoStep undo_journal_record(const JournalRecord& record, UndoContext& context);
// A whole file's bytes now; false when it exists but cannot be read.
bool journal_read_file(const std::string& path, std::string* bytes, bool* exists);
// Replaces a whole file's bytes, keeping its permissions and stored
// attributes (a new file gets the record's old ones).
bool journal_write_file(const std::string& path, const std::string& bytes, const JournalRecord& record);

}  // namespace kivo

namespace kivo::dos {

// The hooks of the DOS calls that change files.  Each is a no-op unless a
// walk is recording.  An intent is written before the change and returns
// its mark; the outcome after the host answered (made or not).
bool journal_recording();
using JournalMark = size_t;
constexpr JournalMark NO_MARK = static_cast<size_t>(-1);

// What a file is (before or after a change).
struct FileBefore {
  bool found = false;
  uint64_t inode = 0;
  uint32_t mode = 0;
  int64_t mtime_seconds = 0;
  uint32_t mtime_nanoseconds = 0;
  bool birth_known = false;
  int64_t birth_seconds = 0;
  uint32_t birth_nanoseconds = 0;
  bool had_dosattrib = false;
  std::string dosattrib;
};
// follow: through a symbolic link, as the change goes.
FileBefore capture_file(const std::string& host_path, bool follow);
// The entry itself, without its stored attributes (a rename's file).
FileBefore capture_identity(const std::string& host_path, bool follow = false);

JournalMark journal_rename_intent(const std::string& from_dir, const std::string& old_name,
                                  const std::string& to_dir, const std::string& new_name);
void journal_rename_outcome(JournalMark mark, const std::string& to_dir, const std::string& new_name, bool made);
JournalMark journal_attributes_intent(const std::string& host_path, const FileBefore& before);
// The file as it is now decides: unchanged from before, the change was not made.
void journal_attributes_outcome(JournalMark mark, const std::string& host_path, const FileBefore& before);
// A store's own attribute word (NTFS, FAT, SMB): the word before and the
// one written.  made: the store's word is other than before.
JournalMark journal_store_intent(const std::string& host_path, const FileBefore& before, uint8_t store,
                                 uint32_t old_word, uint32_t new_word);
void journal_store_outcome(JournalMark mark, const std::string& host_path, bool made);
JournalMark journal_times_intent(const std::string& host_path, const FileBefore& before, int64_t new_seconds);
void journal_times_outcome(JournalMark mark, const std::string& host_path, bool made);
JournalMark journal_file_intent(const std::string& host_path, const FileBefore& before, std::string old_bytes,
                                std::string new_bytes);
void journal_file_outcome(JournalMark mark, bool made);

}  // namespace kivo::dos
