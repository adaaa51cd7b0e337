// The undo journal as bytes: what one Enter changed on disk, in the order it
// changed it, so that /u can put it back.  Encoding and a pure parser from the
// file's bytes to records with its errors as values; nothing here touches the
// disk, so a unit test and the fuzz target call the same code.
//
// Version 2 (written now) is "KIVOJNL2" ("KIVOJNP2" when its writer could not
// record every change), an owner record, then records.  Each record is a kind
// byte, a 32-bit little-endian body length and the body; numbers are
// little-endian, a string is a 32-bit length and its bytes.  A body is its
// fields, a CRC-32 of the kind, length and fields, and for a change (R A T D)
// an outcome block of fixed size after it (for R A S T D):
//   u8 state (0 in flight, 1 made, 2 not made), u64 inode, u32 mode bits,
//   i64 mtime seconds, u32 nanoseconds, u8 had user.DOSATTRIB, u32 its
//   length, u64 its FNV-1a hash, birth, u32 CRC-32 of the block before it.
// A change's record is written, with what it will change, before the change
// is made (the state "in flight"); once the host has answered, its outcome
// block is filled in place (what the file is now) and the state set last.
// Fields by kind:
//   O owner      u64 pid, u64 start (clock ticks after boot), str boot id,
//                i64 when the Enter began (ns since 1970)
//   P directory  u64 device, u64 inode, str host path (absolute)
//   R rename     u32 from directory, u32 to directory, u64 inode of the file,
//                birth, str old host name, str new host name
//   A attributes u32 directory, u64 inode, birth, str host name, u32 old mode
//                bits, u8 had user.DOSATTRIB, str its old value
//   S store word u32 directory, u64 inode, birth, str host name, u8 store (2
//                NTFS, 3 FAT/exFAT, 4 SMB), u32 old word, u32 new word: the
//                DOS attributes of a store that keeps its own (version 2)
//   T date/time  u32 directory, u64 inode, birth, str host name, i64 old mtime
//                seconds, u32 nanoseconds, i64 new mtime seconds, u32 ns
//   D file       u32 directory, str host name, u8 existed, str old bytes,
//                u32 old mode bits, u8 had user.DOSATTRIB, str its old
//                value, i64 old mtime seconds, u32 nanoseconds, str new bytes
//   C command    (no fields): a command line that ran and is not undone
// birth: u8 known, i64 seconds, u32 nanoseconds (the file's birth time,
// where the file system keeps one).  A directory index counts the P records
// before it (0 = the first).  Room made ahead of the records is zero bytes,
// and a record's kind byte is stored last, so a zero kind byte ends the
// journal; a record that is cut short or fails its CRC (a power cut) ends
// it too, and the records before it stand.
//
// Version 1 ("KIVOJNL1", partial "KIVOJNLP") had no owner, CRC, birth, new
// time or outcome block; its records are read as made, for an undo that
// compares with when the journal was written (JournalRecord::legacy).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kivo {

enum class JournalKind : uint8_t {
  OWNER = 'O',
  DIRECTORY = 'P',
  RENAME = 'R',
  ATTRIBUTES = 'A',
  TIMES = 'T',
  STORE = 'S',
  FILE = 'D',
  COMMAND = 'C',
};

enum class JournalState : uint8_t {
  IN_FLIGHT = 0,  // written before its change; the writer ended before the answer
  MADE = 1,
  NOT_MADE = 2,
};

// What a change left: the file as it was right after it.
struct JournalOutcome {
  uint64_t inode = 0;
  uint32_t mode = 0;
  int64_t mtime_seconds = 0;
  uint32_t mtime_nanoseconds = 0;
  bool had_dosattrib = false;
  uint32_t dosattrib_length = 0;
  uint64_t dosattrib_hash = 0;
  bool birth_known = false;  // a rename's file: its birth time
  int64_t birth_seconds = 0;
  uint32_t birth_nanoseconds = 0;
};

struct JournalRecord {
  JournalKind kind = JournalKind::COMMAND;
  JournalState state = JournalState::MADE;  // R A T D
  bool legacy = false;                      // read from a version 1 journal
  uint32_t directory = 0;                   // R: from; A T D: the file's
  uint32_t to_directory = 0;                // R only
  uint64_t device = 0;                      // P only
  uint64_t inode = 0;                       // P: the directory's; R A S T: the file's
  bool birth_known = false;                 // R A S T
  int64_t birth_seconds = 0;
  uint32_t birth_nanoseconds = 0;
  std::string path;      // P: the directory; R: the old name; A T D: the name
  std::string new_name;  // R only
  uint32_t mode = 0;     // A D: the old permission bits (07777)
  bool had_dosattrib = false;
  std::string dosattrib;  // A D: the old value of user.DOSATTRIB
  uint8_t store = 0;      // S: which store's word (its number in the file)
  uint32_t old_word = 0;  // S: the store's word before
  uint32_t new_word = 0;  // S: the word written
  int64_t mtime_seconds = 0;
  uint32_t mtime_nanoseconds = 0;  // T D: the old modification time
  int64_t new_mtime_seconds = 0;   // T: the time asked for
  uint32_t new_mtime_nanoseconds = 0;
  bool existed = false;    // D: whether the old file was there
  std::string old_bytes;   // D
  std::string new_bytes;   // D: what kivo wrote
  JournalOutcome outcome;  // when MADE
};

// Who wrote a journal: a kivo process, known by its pid and start time on
// one boot, and when its Enter began.
struct JournalOwner {
  uint64_t pid = 0;
  uint64_t start = 0;
  std::string boot_id;
  int64_t began = 0;  // ns since 1970; a version 1 journal: its file's time
};

enum class JournalError : uint8_t {
  NONE = 0,
  BAD_HEADER,  // not a journal
  TRUNCATED,   // the last record is cut short or torn; the records before it stand
  BAD_KIND,    // a kind byte no writer gives
  BAD_RECORD,  // a whole record no writer gives: a name with '/', an unknown directory ...
};

struct JournalParse {
  std::vector<JournalRecord> records;  // P R A S T D C, in order
  bool partial = false;                // its writer could not record every change
  int version = 0;                     // 1 or 2
  bool has_owner = false;
  JournalOwner owner;
  JournalError error = JournalError::NONE;
  size_t error_offset = 0;  // where the faulty record begins
};

constexpr char JOURNAL_MAGIC[] = "KIVOJNL2";
constexpr char JOURNAL_PARTIAL_MAGIC[] = "KIVOJNP2";
constexpr char JOURNAL_MAGIC_V1[] = "KIVOJNL1";
constexpr char JOURNAL_PARTIAL_MAGIC_V1[] = "KIVOJNLP";
constexpr size_t JOURNAL_MAGIC_LENGTH = sizeof JOURNAL_MAGIC - 1;
// The byte that marks a version 2 journal partial, overwritten in place
// (which needs no new room on a full disk).
constexpr size_t JOURNAL_PARTIAL_BYTE = 6;
// The outcome block's size, at the end of a change's body.
constexpr size_t JOURNAL_OUTCOME_SIZE = 55;

// The record's bytes (version 2), kind and length included.
std::string encode_journal_record(const JournalRecord& record);
// The same into out (replacing what it held), so that a writer can reuse it.
void encode_journal_record_to(const JournalRecord& record, std::string* out);
std::string encode_journal_owner(const JournalOwner& owner);
// The outcome block of a made change, to be stored at the end of its body
// (its first byte, the state, stored last).
std::string encode_journal_outcome(const JournalOutcome& outcome);
// A version 1 record, as the release before wrote it (for tests of reading
// an older journal).
std::string encode_journal_record_v1(const JournalRecord& record);

uint64_t journal_hash(const std::string& bytes);
// The CRC-32 a record carries (of its kind, length and fields).
uint32_t journal_crc32(const uint8_t* data, size_t size);

// Every record of a journal file, up to the first fault.
JournalParse parse_journal(const uint8_t* data, size_t size);

// A host name a record may carry: not empty, not "." or "..", no '/' or NUL.
bool journal_name_valid(const std::string& name);

}  // namespace kivo
