// The undo journal's bytes: every kind of record survives encoding and
// parsing unchanged (names with any byte but '/' and NUL, whole files, the
// nanoseconds); a journal cut anywhere keeps exactly the records that are
// whole before the cut; anything a writer never gives (another header, an
// unknown kind, a name that would leave its directory, a directory index
// not yet named, a body with bytes left over) stops the parse with its error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/journal_format.h"

namespace kivo {
namespace {

// These tests encode journal records to bytes, parse them back and compare the outcome. The
// helpers build one valid journal from sample records, and the tests then cut it, pad it or change
// a single field or byte. A parse yields both an error and the records read before it, so tests
// check the two together. Later records refer to directories by their position among the directory
// records, which is why a journal here starts with those.
JournalRecord directory(const std::string& path, uint64_t device, uint64_t inode) {
  JournalRecord r;
  r.kind = JournalKind::DIRECTORY;
  r.path = path;
  r.device = device;
  r.inode = inode;
  return r;
}

// Tests pick records from this list by position: 3 is the rename, 4 the attributes and 5 the
// times. Inserting or reordering entries changes what they test. The two directory records come
// first because the later ones refer to them as 0 and 1.
std::vector<JournalRecord> sample_records() {
  std::vector<JournalRecord> records;
  records.push_back(directory("/home/ann/photos", 2049, 77));
  records.push_back(directory("/home/ann/other dir", 0xFFFFFFFFFFFFull, 1ull << 40));
  JournalRecord command;
  records.push_back(command);
  JournalRecord rename;
  rename.kind = JournalKind::RENAME;
  rename.directory = 0;
  rename.to_directory = 1;
  // Larger than 32 bits can hold, so a narrowed inode field would show up as a mismatch.
  rename.inode = 123456789012ull;
  // The bytes FF and FE are not valid UTF-8, so the name must travel as raw bytes.
  rename.path = std::string("caf\xC3\xA9 \xFF\xFE bad.txt");
  rename.new_name = std::string(255, 'x');
  records.push_back(rename);
  JournalRecord attributes;
  attributes.kind = JournalKind::ATTRIBUTES;
  attributes.directory = 1;
  attributes.inode = 9;
  attributes.path = "notes";
  attributes.mode = 04755;
  attributes.had_dosattrib = true;
  // The explicit length of 10 keeps the embedded NULs; without it the string would end after
  // "0x22".
  attributes.dosattrib = std::string("0x22\0\x03\0\x03\0\0", 10);
  records.push_back(attributes);
  JournalRecord times;
  times.kind = JournalKind::TIMES;
  times.directory = 0;
  times.inode = 10;
  times.path = ".hidden";
  // A negative count checks that the sign survives, and the nanoseconds below are the largest
  // value accepted.
  times.mtime_seconds = -86400;  // before 1970
  times.mtime_nanoseconds = 999999999;
  records.push_back(times);
  JournalRecord file;
  file.kind = JournalKind::FILE;
  file.directory = 1;
  file.path = "descript.ion";
  file.existed = true;
  file.old_bytes = std::string("A.TXT first\r\n\0\x1A", 15);
  file.mode = 0644;
  file.mtime_seconds = 1700000000;
  file.mtime_nanoseconds = 5;
  file.new_bytes = "B.TXT first\r\n";
  records.push_back(file);
  // Existed, the old bytes, the mode and the times stay at their defaults, unlike in the file
  // record before it.
  JournalRecord created;
  created.kind = JournalKind::FILE;
  created.directory = 0;
  created.path = "DESCRIPT.ION";
  created.new_bytes = "X y\n";
  records.push_back(created);
  return records;
}

std::string encode(const std::vector<JournalRecord>& records) {
  std::string bytes = JOURNAL_MAGIC;
  for (const JournalRecord& r : records) bytes += encode_journal_record(r);
  return bytes;
}

// The size is passed along with the pointer, so zero bytes inside the journal are parsed and do
// not end it.
JournalParse parse(const std::string& bytes) {
  return parse_journal(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Compares fields even where the record's kind does not use them, so parsing must leave those at
// their defaults. The checks do not stop at the first mismatch, so one run shows every field that
// differs. A field added to the record needs a line here to be covered.
void expect_same(const JournalRecord& a, const JournalRecord& b) {
  EXPECT_EQ(a.kind, b.kind);
  EXPECT_EQ(a.directory, b.directory);
  EXPECT_EQ(a.to_directory, b.to_directory);
  EXPECT_EQ(a.device, b.device);
  EXPECT_EQ(a.inode, b.inode);
  EXPECT_EQ(a.path, b.path);
  EXPECT_EQ(a.new_name, b.new_name);
  EXPECT_EQ(a.mode, b.mode);
  EXPECT_EQ(a.had_dosattrib, b.had_dosattrib);
  EXPECT_EQ(a.dosattrib, b.dosattrib);
  EXPECT_EQ(a.mtime_seconds, b.mtime_seconds);
  EXPECT_EQ(a.mtime_nanoseconds, b.mtime_nanoseconds);
  EXPECT_EQ(a.existed, b.existed);
  EXPECT_EQ(a.old_bytes, b.old_bytes);
  EXPECT_EQ(a.new_bytes, b.new_bytes);
}

TEST(JournalFormat, EveryKindSurvivesEncodingAndParsing) {
  const std::vector<JournalRecord> records = sample_records();
  const JournalParse parsed = parse(encode(records));
  EXPECT_EQ(parsed.error, JournalError::NONE);
  ASSERT_EQ(parsed.records.size(), records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    expect_same(parsed.records[i], records[i]);
  }
}

TEST(JournalFormat, AnEmptyJournalHasNoRecords) {
  const JournalParse parsed = parse(JOURNAL_MAGIC);
  EXPECT_EQ(parsed.error, JournalError::NONE);
  EXPECT_TRUE(parsed.records.empty());
}

// The partial header changes only the flag: the record after it parses without error, and the
// ordinary header leaves the flag false.
TEST(JournalFormat, APartialJournalKeepsItsRecordsAndSaysSo) {
  std::string bytes = JOURNAL_PARTIAL_MAGIC;
  JournalRecord dir;
  dir.kind = JournalKind::DIRECTORY;
  dir.path = "/d";
  bytes += encode_journal_record(dir);
  const JournalParse parsed = parse(bytes);
  EXPECT_EQ(parsed.error, JournalError::NONE);
  EXPECT_TRUE(parsed.partial);
  ASSERT_EQ(parsed.records.size(), 1u);
  EXPECT_EQ(parsed.records[0].path, "/d");
  EXPECT_FALSE(parse(JOURNAL_MAGIC).partial);
}

TEST(JournalFormat, ACutKeepsTheWholeRecordsBeforeIt) {
  const std::vector<JournalRecord> records = sample_records();
  const std::string bytes = encode(records);
  std::vector<size_t> ends;  // where each record ends
  size_t at = JOURNAL_MAGIC_LENGTH;
  // The running offset starts after the header, so each stored value is the position just past a
  // record.
  for (const JournalRecord& r : records) ends.push_back(at += encode_journal_record(r).size());
  // Tries each length from the bare header up to one byte short of the full journal.
  for (size_t cut = JOURNAL_MAGIC_LENGTH; cut < bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    const JournalParse parsed = parse(bytes.substr(0, cut));
    // Counts the records that end at or before the cut. With ends at 50 and 90, a cut at 70 gives
    // 1 and a cut at 90 gives 2.
    size_t whole = 0;
    while (whole < ends.size() && ends[whole] <= cut) ++whole;
    ASSERT_EQ(parsed.records.size(), whole);
    // A cut exactly after the header or after a record looks like a complete shorter journal, so
    // it gives no error. The test for whole > 0 keeps the index from going below zero.
    const bool on_boundary = cut == JOURNAL_MAGIC_LENGTH || (whole > 0 && ends[whole - 1] == cut);
    EXPECT_EQ(parsed.error, on_boundary ? JournalError::NONE : JournalError::TRUNCATED);
  }
}

TEST(JournalFormat, ZeroBytesAfterTheRecordsEndTheJournal) {
  const std::vector<JournalRecord> records = sample_records();
  const std::string bytes = encode(records);
  // Room made ahead: the end, no fault.
  JournalParse parsed = parse(bytes + std::string(4096, '\0'));
  EXPECT_EQ(parsed.error, JournalError::NONE);
  EXPECT_EQ(parsed.records.size(), records.size());
  // A record written but for its kind byte: cut short, the others stand.
  std::string partial = encode_journal_record(records[3]);
  // With its kind byte zero the record looks like the start of padding, but the non-zero bytes
  // that follow show that something was being written, hence truncated instead of a plain end.
  partial[0] = '\0';
  parsed = parse(bytes + partial + std::string(100, '\0'));
  EXPECT_EQ(parsed.error, JournalError::TRUNCATED);
  EXPECT_EQ(parsed.records.size(), records.size());
}

// A body with one field changed: the record's bytes from a function of the
// record, to keep the length prefix right.
std::string with(const std::vector<JournalRecord>& before, const JournalRecord& changed) {
  return encode(before) + encode_journal_record(changed);
}

// Each case carries a single defect in an otherwise acceptable journal, so the error can be traced
// to it. The records ahead of the bad one are still returned.
TEST(JournalFormat, WhatNoWriterGivesIsRefused) {
  const std::vector<JournalRecord> dir = {directory("/d", 1, 2)};
  JournalRecord rename = sample_records()[3];
  // Only one directory is named in these journals, so the sample's index 1 is brought down to 0.
  // The unknown_dir case puts the 1 back on purpose.
  rename.to_directory = 0;
  JournalRecord slash = rename;
  slash.new_name = "../../etc/passwd";
  JournalRecord dots = rename;
  dots.path = "..";
  JournalRecord nul = rename;
  nul.new_name = std::string("a\0b", 3);
  JournalRecord empty = rename;
  empty.path = "";
  JournalRecord unknown_dir = rename;
  unknown_dir.to_directory = 1;
  JournalRecord times = sample_records()[5];
  // One more than the largest valid value, 999999999.
  times.mtime_nanoseconds = 1000000000;
  JournalRecord relative = directory("home/ann", 1, 2);
  JournalRecord mode = sample_records()[4];
  mode.directory = 0;
  // Octal 010000 is the first bit above 07777; the sample's 04755, with its set-user-ID bit, is
  // accepted.
  mode.mode = 010000;

  std::string extra = encode(dir) + encode_journal_record(JournalRecord());
  // A record is a kind byte, a four-byte length with the low byte first, then the body. The
  // command's body is empty, so the low length byte is the fourth from the end.
  extra[extra.size() - 4] = 1;  // the command record claims a body byte ...
  extra += 'z';                 // ... which is there but belongs to no field
  JournalRecord flagged = sample_records()[4];
  flagged.directory = 0;
  flagged.dosattrib.clear();
  std::string bad_flag = with(dir, flagged);
  // Shows that the record is accepted before the byte is changed, so the later refusal comes from
  // the flag alone.
  ASSERT_EQ(parse(bad_flag).error, JournalError::NONE);
  // The emptied value leaves just its four length bytes at the end, which puts the flag fifth from
  // the end.
  bad_flag[bad_flag.size() - 5] = 2;  // had_dosattrib, before the empty value's length

  // The last member is the number of records expected to survive: 1 where the directory record
  // precedes the bad one, 0 where the header or the very first record is refused.
  struct Case {
    const char* name;
    std::string bytes;
    JournalError error;
    size_t records;
  };
  const std::vector<Case> cases = {
      {"other header", "KIVOJNL2", JournalError::BAD_HEADER, 0},
      {"short header", "KIVO", JournalError::BAD_HEADER, 0},
      {"unknown kind", encode(dir) + std::string("Z\0\0\0\0", 5), JournalError::BAD_KIND, 1},
      {"name with a slash", with(dir, slash), JournalError::BAD_RECORD, 1},
      {"dot-dot name", with(dir, dots), JournalError::BAD_RECORD, 1},
      {"name with NUL", with(dir, nul), JournalError::BAD_RECORD, 1},
      {"empty name", with(dir, empty), JournalError::BAD_RECORD, 1},
      {"directory not yet named", with(dir, unknown_dir), JournalError::BAD_RECORD, 1},
      {"a whole second", with(dir, times), JournalError::BAD_RECORD, 1},
      {"relative directory", with({}, relative), JournalError::BAD_RECORD, 0},
      {"mode beyond permission bits", with(dir, mode), JournalError::BAD_RECORD, 1},
      {"bytes left in a body", extra, JournalError::BAD_RECORD, 1},
      {"flag neither 0 nor 1", bad_flag, JournalError::BAD_RECORD, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const JournalParse parsed = parse(c.bytes);
    EXPECT_EQ(parsed.error, c.error);
    EXPECT_EQ(parsed.records.size(), c.records);
  }
}

// Only the exact names "." and ".." are refused for their dots, so "..." passes. The last case
// needs its explicit length, since a plain literal would stop at the NUL and test "a" again.
TEST(JournalFormat, ValidNames) {
  EXPECT_TRUE(journal_name_valid("a"));
  EXPECT_TRUE(journal_name_valid("..."));
  EXPECT_TRUE(journal_name_valid(std::string("\xFF\x01", 2)));
  EXPECT_FALSE(journal_name_valid(""));
  EXPECT_FALSE(journal_name_valid("."));
  EXPECT_FALSE(journal_name_valid(".."));
  EXPECT_FALSE(journal_name_valid("a/b"));
  EXPECT_FALSE(journal_name_valid(std::string("a\0", 2)));
}

}  // namespace
}  // namespace kivo
