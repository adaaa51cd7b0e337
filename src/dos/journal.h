// The undo journal on disk: while Enter applies its changes, each rename,
// attribute change, date/time change and rewrite of a whole file (the
// description files) is appended to $XDG_STATE_HOME/kivo/journal (or
// ~/.local/state/kivo/journal) the moment it is made, one write() each, so
// that kivo ending in any way (a hang-up, a crash) leaves the journal of what
// it did.  The file is private (0600) and replaced atomically when the next
// Enter makes its first change; an Enter that changes no file keeps the
// journal of the one before.  The undo steps put one record back each,
// checking first that the file is still the one the record names.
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
void journal_begin();
// False when a change of the walk is not in the journal (it could not be
// written): the user is to be told, and /u will not take it for whole.
bool journal_end();
void journal_note_command();
// Tests only: called right after each change reaches the disk, before it is
// confirmed in the journal (a test's child process kills itself there).
void journal_set_change_hook(void (*hook)());
// The journal file's path ("" when neither XDG_STATE_HOME nor HOME gives one).
std::string journal_path();

// The last journal.  Returns 0 (records filled; a record cut short at the end
// is dropped; *partial when its writer could not record every change), 1
// when there is none, -1 when the file is not a journal, -2 when it or its
// directory is not the user's own private one (JOURNAL_UNSAFE).
// *written: when the journal was last written (its modification time).
constexpr int JOURNAL_UNSAFE = -2;
int journal_load(std::vector<JournalRecord>* records, bool* partial, timespec* written);
// Replaces the journal by these records (temporary file and rename); no
// records removes it.  False when it could not be written.
// The new file keeps written as its time, so that what changed since the
// Enter is still seen as changed by the next undo.
bool journal_store(const std::vector<JournalRecord>& records, bool partial, const timespec& written);
// Removes the journal (or empties it, or failing that stops trusting it),
// when what it holds is no longer true.
void journal_discard();

// The undo of one record.
enum class UndoStep : uint8_t {
  CHANGED,     // the file's mode or time was changed since kivo set it
  DONE,        // put back (or nothing was left to put back)
  NAME_TAKEN,  // the old name belongs to another file now
  REPLACED,    // the name now names another file
  GONE,        // the file is not there any more
  FAILED,      // the host refused
  CONFLICT,    // a whole file no longer holds what kivo wrote
};
// Whether a directory record's path still names that directory.
bool journal_directory_matches(const JournalRecord& directory);
// What an undo checks each record against.  An inode number is no proof
// of the same file: one deleted since may have been given to a new file.
// A file born (or, where the file system keeps no birth time, changed)
// after the journal was written is not the record's.
struct UndoContext {
  std::vector<std::string> dirs;  // the directory records' paths, by index
  std::vector<uint64_t> devices;  // and their devices
  timespec written{};             // when the journal was last written
  // Files this undo has changed already (device, inode): their new change
  // time is the undo's own.
  std::set<std::pair<uint64_t, uint64_t>> touched;
};
UndoStep undo_journal_record(const JournalRecord& record, UndoContext& context);
// A whole file's bytes now; false when it exists but cannot be read.
bool journal_read_file(const std::string& path, std::string* bytes, bool* exists);
// Replaces a whole file's bytes, keeping its permissions and stored
// attributes (a new file gets the record's old ones).
bool journal_write_file(const std::string& path, const std::string& bytes, const JournalRecord& record);

}  // namespace kivo

namespace kivo::dos {

// The hooks of the DOS calls that change files.  Each is a no-op unless a
// walk is recording.  journal_prepare is called before the change (it makes
// the file, so that the journal exists before the walk's first change), the
// note after it succeeded.
bool journal_recording();
void journal_prepare();

// What a file was before a change.
struct FileBefore {
  bool found = false;
  uint64_t inode = 0;
  uint32_t mode = 0;
  int64_t mtime_seconds = 0;
  uint32_t mtime_nanoseconds = 0;
  bool had_dosattrib = false;
  std::string dosattrib;
};
// follow: through a symbolic link, as the change goes.
FileBefore capture_file(const std::string& host_path, bool follow);

void journal_rename(const std::string& from_dir, const std::string& old_name, const std::string& to_dir,
                    const std::string& new_name);
void journal_attributes(const std::string& host_path, const FileBefore& before);
void journal_times(const std::string& host_path, const FileBefore& before);
void journal_file(const std::string& host_path, const FileBefore& before, std::string old_bytes,
                  std::string new_bytes);

}  // namespace kivo::dos
