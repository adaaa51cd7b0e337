// The undo journal as bytes: what one Enter changed on disk, in the order it
// changed it, so that /u can put it back.  Encoding and a pure parser from the
// file's bytes to records with its errors as values; nothing here touches the
// disk, so a unit test and the fuzz target call the same code.
//
// The file is "KIVOJNL1" ("KIVOJNLP" when partial) and then records, each a kind byte, a 32-bit
// little-endian body length and the body.  Numbers are little-endian, a
// string is a 32-bit length and its bytes.  Bodies by kind:
//   P directory  u64 device, u64 inode, str host path (absolute)
//   R rename     u32 from directory, u32 to directory, u64 inode of the file,
//                str old host name, str new host name
//   A attributes u32 directory, u64 inode, str host name, u32 old mode bits,
//                u8 had user.DOSATTRIB, str its old value
//   T date/time  u32 directory, u64 inode, str host name, i64 old mtime
//                seconds, u32 nanoseconds
//   D file       u32 directory, str host name, u8 existed, str old bytes,
//                u32 old mode bits, u8 had user.DOSATTRIB, str its old
//                value, i64 old mtime seconds, u32 nanoseconds, str new bytes
//   C command    (empty): a command line that ran and is not undone
// A directory index counts the P records before it (0 = the first).  The
// file is appended to record by record while Enter runs, so a record cut
// short at the end (a power cut) ends the journal after the records before
// it; so does a zero kind byte (the room a writer that ended without warning
// had made ahead of its records, where it stores a record's kind last).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kivo {

enum class JournalKind : uint8_t {
  DIRECTORY = 'P',
  RENAME = 'R',
  ATTRIBUTES = 'A',
  TIMES = 'T',
  FILE = 'D',
  COMMAND = 'C',
};

struct JournalRecord {
  JournalKind kind = JournalKind::COMMAND;
  uint32_t directory = 0;     // R: from; A T D: the file's
  uint32_t to_directory = 0;  // R only
  uint64_t device = 0;        // P only
  uint64_t inode = 0;         // P: the directory's; R A T: the file's
  std::string path;           // P: the directory; R: the old name; A T D: the name
  std::string new_name;       // R only
  uint32_t mode = 0;          // A D: the old permission bits (07777)
  bool had_dosattrib = false;
  std::string dosattrib;  // A D: the old value of user.DOSATTRIB
  int64_t mtime_seconds = 0;
  uint32_t mtime_nanoseconds = 0;  // T D: the old modification time
  bool existed = false;            // D: whether the old file was there
  std::string old_bytes;           // D
  std::string new_bytes;           // D: what kivo wrote
};

enum class JournalError : uint8_t {
  NONE = 0,
  BAD_HEADER,  // not a journal
  TRUNCATED,   // the last record is cut short; the records before it stand
  BAD_KIND,    // a kind byte no writer gives
  BAD_RECORD,  // a body of the wrong size, a name with '/', an unknown directory ...
};

struct JournalParse {
  std::vector<JournalRecord> records;
  bool partial = false;  // its writer could not record every change
  JournalError error = JournalError::NONE;
  size_t error_offset = 0;  // where the faulty record begins
};

constexpr char JOURNAL_MAGIC[] = "KIVOJNL1";
constexpr size_t JOURNAL_MAGIC_LENGTH = sizeof JOURNAL_MAGIC - 1;
// The header of a journal whose writer failed to record a change: its last
// byte is overwritten in place, which needs no new room on a full disk.
constexpr char JOURNAL_PARTIAL_MAGIC[] = "KIVOJNLP";

// The record's bytes, kind and length included.
std::string encode_journal_record(const JournalRecord& record);
// The same into out (replacing what it held), so that a writer can reuse it.
void encode_journal_record_to(const JournalRecord& record, std::string* out);

// Every record of a journal file, up to the first fault.
JournalParse parse_journal(const uint8_t* data, size_t size);

// A host name a record may carry: not empty, not "." or "..", no '/' or NUL.
bool journal_name_valid(const std::string& name);

}  // namespace kivo
