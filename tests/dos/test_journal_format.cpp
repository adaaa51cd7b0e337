// The undo journal's bytes: every kind of record, in every state, survives
// encoding and parsing unchanged (names with any byte but '/' and NUL,
// whole files, the nanoseconds, what a change left); a journal cut anywhere
// or torn (a body of zeros, a byte changed) keeps exactly the records that
// are whole before the fault and says so; anything a writer never gives in
// a record whose CRC holds (another header, an unknown kind, a name that
// would leave its directory, a directory index not yet named, a body with
// bytes left over) stops the parse with its error.  A journal of the
// release before is read too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/journal_format.h"

namespace kivo {
namespace {

// Builds a record that later records refer to by its position: the first directory in a journal is
// index 0, the next is index 1. Fields not set here keep the defaults of JournalRecord.
JournalRecord directory(const std::string& path, uint64_t device, uint64_t inode) {
  JournalRecord r;
  r.kind = JournalKind::DIRECTORY;
  r.path = path;
  r.device = device;
  r.inode = inode;
  return r;
}

// Gives the same fixed values on every call, so a test can encode one call's result and compare
// the parsed owner with another's. The value of began needs more than 32 bits, so a narrowed field
// would show.
JournalOwner owner() {
  JournalOwner o;
  o.pid = 4242;
  o.start = 123456;
  o.boot_id = "0b1c2d3e-aaaa-bbbb-cccc-000011112222";
  o.began = 1700000000123456789LL;
  return o;
}

// The order matters to the tests that use this list. The two directories must come first, because
// later records name them as 0 and 1, and other tests pick records by position: 3 is the rename, 4
// the attributes, 5 the times. Insert a record before these and those indices must change too.
std::vector<JournalRecord> sample_records() {
  std::vector<JournalRecord> records;
  records.push_back(directory("/home/ann/photos", 2049, 77));
  // Both numbers are wider than 32 bits (48 bits of device, bit 40 of the inode), so a field cut
  // to 32 bits would not come back equal.
  records.push_back(directory("/home/ann/other dir", 0xFFFFFFFFFFFFull, 1ull << 40));
  JournalRecord command;
  records.push_back(command);
  JournalRecord rename;
  rename.kind = JournalKind::RENAME;
  rename.directory = 0;
  rename.to_directory = 1;
  rename.inode = 123456789012ull;
  rename.birth_known = true;
  rename.birth_seconds = 1600000000;
  rename.birth_nanoseconds = 999999999;
  // The bytes FF FE are not valid UTF-8; a name has to come back byte for byte, with no conversion
  // on the way.
  rename.path = std::string("caf\xC3\xA9 \xFF\xFE bad.txt");
  // 255 bytes is the longest file name Linux allows in one path component.
  rename.new_name = std::string(255, 'x');
  rename.outcome.inode = 5;
  rename.outcome.birth_known = true;
  // A negative value checks that the sign of the seconds survives the encoding.
  rename.outcome.birth_seconds = -3;
  rename.outcome.birth_nanoseconds = 7;
  records.push_back(rename);
  JournalRecord attributes;
  attributes.kind = JournalKind::ATTRIBUTES;
  attributes.directory = 1;
  attributes.inode = 9;
  attributes.path = "notes";
  attributes.mode = 04755;
  attributes.had_dosattrib = true;
  // The explicit length of 10 is needed because the value holds NUL bytes: four characters of
  // text, then six bytes of binary. Without it the string would end after "0x22".
  attributes.dosattrib = std::string("0x22\0\x03\0\x03\0\0", 10);
  attributes.outcome.mode = 0444;
  attributes.outcome.had_dosattrib = true;
  attributes.outcome.dosattrib_length = 10;
  attributes.outcome.dosattrib_hash = 0x0123456789ABCDEFull;
  records.push_back(attributes);
  JournalRecord times;
  times.kind = JournalKind::TIMES;
  times.directory = 0;
  times.inode = 10;
  times.path = ".hidden";
  times.mtime_seconds = -86400;  // before 1970
  // The largest nanosecond value that is accepted; the refusal test below uses one more.
  times.mtime_nanoseconds = 999999999;
  times.new_mtime_seconds = 1234567890;
  times.state = JournalState::IN_FLIGHT;
  records.push_back(times);
  JournalRecord file;
  file.kind = JournalKind::FILE;
  file.directory = 1;
  file.path = "descript.ion";
  file.existed = true;
  // 15 bytes with a NUL and a 0x1A near the end: 11 of text, CR, LF, then those two. The length
  // must be given or the last two would be lost.
  file.old_bytes = std::string("A.TXT first\r\n\0\x1A", 15);
  file.mode = 0644;
  file.mtime_seconds = 1700000000;
  file.mtime_nanoseconds = 5;
  file.new_bytes = "B.TXT first\r\n";
  records.push_back(file);
  // The counterpart of the record above: existed and old_bytes are left at their defaults, for a
  // file with no earlier content to keep.
  JournalRecord created;
  created.kind = JournalKind::FILE;
  created.directory = 0;
  created.path = "DESCRIPT.ION";
  created.new_bytes = "X y\n";
  created.state = JournalState::NOT_MADE;
  records.push_back(created);
  return records;
}

// The shortest journal that parses without error: the magic, then the owner. Its size is also the
// offset at which the first record begins.
std::string head() { return std::string(JOURNAL_MAGIC) + encode_journal_owner(owner()); }

std::string encode(const std::vector<JournalRecord>& records) {
  std::string bytes = head();
  for (const JournalRecord& r : records) bytes += encode_journal_record(r);
  return bytes;
}

// Passes the size along with the pointer, so NUL bytes inside the journal do not end it early.
JournalParse parse(const std::string& bytes) {
  return parse_journal(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Takes the parsed record first and the expected one second. It uses EXPECT and not ASSERT, so one
// run reports each field that differs. The fields store, old_word, new_word and legacy are not
// compared here; tests that depend on them check them separately. A field added to JournalRecord
// needs a line here to be covered.
void expect_same(const JournalRecord& a, const JournalRecord& b) {
  EXPECT_EQ(a.kind, b.kind);
  EXPECT_EQ(a.state, b.state);
  EXPECT_EQ(a.directory, b.directory);
  EXPECT_EQ(a.to_directory, b.to_directory);
  EXPECT_EQ(a.device, b.device);
  EXPECT_EQ(a.inode, b.inode);
  EXPECT_EQ(a.birth_known, b.birth_known);
  EXPECT_EQ(a.birth_seconds, b.birth_seconds);
  EXPECT_EQ(a.birth_nanoseconds, b.birth_nanoseconds);
  EXPECT_EQ(a.path, b.path);
  EXPECT_EQ(a.new_name, b.new_name);
  EXPECT_EQ(a.mode, b.mode);
  EXPECT_EQ(a.had_dosattrib, b.had_dosattrib);
  EXPECT_EQ(a.dosattrib, b.dosattrib);
  EXPECT_EQ(a.mtime_seconds, b.mtime_seconds);
  EXPECT_EQ(a.mtime_nanoseconds, b.mtime_nanoseconds);
  EXPECT_EQ(a.new_mtime_seconds, b.new_mtime_seconds);
  EXPECT_EQ(a.existed, b.existed);
  EXPECT_EQ(a.old_bytes, b.old_bytes);
  EXPECT_EQ(a.new_bytes, b.new_bytes);
  // The outcome is compared just for a change that was made; for one in flight or not made,
  // nothing is required of it.
  if (a.state == JournalState::MADE) {
    EXPECT_EQ(a.outcome.inode, b.outcome.inode);
    EXPECT_EQ(a.outcome.mode, b.outcome.mode);
    EXPECT_EQ(a.outcome.had_dosattrib, b.outcome.had_dosattrib);
    EXPECT_EQ(a.outcome.dosattrib_length, b.outcome.dosattrib_length);
    EXPECT_EQ(a.outcome.dosattrib_hash, b.outcome.dosattrib_hash);
    EXPECT_EQ(a.outcome.birth_known, b.outcome.birth_known);
    EXPECT_EQ(a.outcome.birth_seconds, b.outcome.birth_seconds);
    EXPECT_EQ(a.outcome.birth_nanoseconds, b.outcome.birth_nanoseconds);
  }
}

TEST(JournalFormat, EveryKindSurvivesEncodingAndParsing) {
  const std::vector<JournalRecord> records = sample_records();
  const JournalParse parsed = parse(encode(records));
  EXPECT_EQ(parsed.error, JournalError::NONE);
  EXPECT_EQ(parsed.version, 2);
  ASSERT_TRUE(parsed.has_owner);
  EXPECT_EQ(parsed.owner.pid, owner().pid);
  EXPECT_EQ(parsed.owner.start, owner().start);
  EXPECT_EQ(parsed.owner.boot_id, owner().boot_id);
  EXPECT_EQ(parsed.owner.began, owner().began);
  // ASSERT stops the test here on a mismatch, since the loop below indexes both lists by the same
  // i.
  ASSERT_EQ(parsed.records.size(), records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    expect_same(parsed.records[i], records[i]);
  }
}

TEST(JournalFormat, AnEmptyJournalHasNoRecordsButItsOwner) {
  const JournalParse parsed = parse(head());
  EXPECT_EQ(parsed.error, JournalError::NONE);
  EXPECT_TRUE(parsed.records.empty());
  EXPECT_TRUE(parsed.has_owner);
  // Its header alone is no journal a writer leaves.
  EXPECT_EQ(parse(JOURNAL_MAGIC).error, JournalError::TRUNCATED);
}

TEST(JournalFormat, APartialJournalKeepsItsRecordsAndSaysSo) {
  std::string bytes = encode({directory("/d", 1, 2)});
  // Swapping this one byte of the magic is enough to mark a finished journal as partial. The
  // records after it stay as they were, and parsing them still gives no error.
  bytes[JOURNAL_PARTIAL_BYTE] = JOURNAL_PARTIAL_MAGIC[JOURNAL_PARTIAL_BYTE];
  const JournalParse parsed = parse(bytes);
  EXPECT_EQ(parsed.error, JournalError::NONE);
  EXPECT_TRUE(parsed.partial);
  ASSERT_EQ(parsed.records.size(), 1u);
  EXPECT_EQ(parsed.records[0].path, "/d");
  EXPECT_FALSE(parse(head()).partial);
}

// Tries each length from the bare head up to one byte short of the full journal. Starting at the
// head keeps the owner whole, so what varies is how many records fit.
TEST(JournalFormat, ACutKeepsTheWholeRecordsBeforeIt) {
  const std::vector<JournalRecord> records = sample_records();
  const std::string bytes = encode(records);
  std::vector<size_t> ends;  // where each record ends
  size_t at = head().size();
  // The assignment yields the new running total, so ends[i] is the offset just past record i,
  // counted from the start of the journal.
  for (const JournalRecord& r : records) ends.push_back(at += encode_journal_record(r).size());
  for (size_t cut = head().size(); cut < bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    const JournalParse parsed = parse(bytes.substr(0, cut));
    size_t whole = 0;
    while (whole < ends.size() && ends[whole] <= cut) ++whole;
    ASSERT_EQ(parsed.records.size(), whole);
    // A cut exactly between two records can't be told from a shorter journal, so it gives no
    // error. With ends[0] equal to cut, one record is whole and the error is NONE; one byte
    // further there is still one whole record, but the error is TRUNCATED.
    const bool on_boundary = cut == head().size() || (whole > 0 && ends[whole - 1] == cut);
    EXPECT_EQ(parsed.error, on_boundary ? JournalError::NONE : JournalError::TRUNCATED);
  }
}

// What a power cut leaves: the last record's head on disk and its body
// zeros, or a byte of it wrong; an outcome torn reads as a change in flight.
TEST(JournalFormat, ATornRecordEndsTheJournalAfterTheRecordsBeforeIt) {
  const std::vector<JournalRecord> records = sample_records();
  const std::string whole = encode(records);
  const std::string last = encode_journal_record(records[3]);
  std::string zeroed = last;
  // The first five bytes are the kind and the four-byte length. Keeping them leaves a record that
  // announces a body which then turns out to be zeros.
  std::fill(zeroed.begin() + 5, zeroed.end(), '\0');
  std::string flipped = last;
  // Byte 20 lies within the fields, which the CRC covers, so one changed bit makes the whole
  // record count as torn.
  flipped[20] = static_cast<char>(flipped[20] ^ 0x40);
  std::string outcome_torn = last;
  // The outcome is the tail of the record, after the CRC of the fields. Damage there leaves the
  // fields good, so the record is still kept, and only what the change left is lost.
  outcome_torn[outcome_torn.size() - 10] = static_cast<char>(outcome_torn[outcome_torn.size() - 10] ^ 1);
  struct Case {
    const char* name;
    std::string bytes;
    JournalError error;
    size_t records;
  };
  // In the third case a good record follows the damaged one and is still not read: parsing stops
  // at the first fault and does not look for a later record to resume at. In the last case the
  // count is one higher because the record with the torn outcome is kept.
  const std::vector<Case> cases = {
      {"a body of zeros", whole + zeroed, JournalError::TRUNCATED, records.size()},
      {"a body of zeros, then room", whole + zeroed + std::string(4096, '\0'), JournalError::TRUNCATED,
       records.size()},
      {"a byte of the fields changed", whole + flipped + last, JournalError::TRUNCATED, records.size()},
      {"an outcome torn", whole + outcome_torn, JournalError::NONE, records.size() + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const JournalParse parsed = parse(c.bytes);
    EXPECT_EQ(parsed.error, c.error);
    ASSERT_EQ(parsed.records.size(), c.records);
    // Runs over the undamaged records alone; the extra one in the last case is checked after the
    // loop by its state.
    for (size_t i = 0; i < records.size(); ++i) expect_same(parsed.records[i], records[i]);
  }
  EXPECT_EQ(parse(whole + outcome_torn).records.back().state, JournalState::IN_FLIGHT);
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
  // A zero kind byte would mean the end of the journal, but the bytes after it are not zero. That
  // is what tells a half-written record from room made ahead.
  partial[0] = '\0';
  parsed = parse(bytes + partial + std::string(100, '\0'));
  EXPECT_EQ(parsed.error, JournalError::TRUNCATED);
  EXPECT_EQ(parsed.records.size(), records.size());
}

// A record's bytes with its CRC made right again after a change at offset.
std::string recrc(std::string record, size_t fields_end) {
  // The CRC covers the bytes from the kind up to fields_end and is stored right there, lowest byte
  // first: 0x11223344 becomes 44 33 22 11. The record is taken by value, so the caller's string is
  // unchanged.
  const uint32_t crc = journal_crc32(reinterpret_cast<const uint8_t*>(record.data()), fields_end);
  for (int i = 0; i < 4; ++i) record[fields_end + i] = static_cast<char>(crc >> (8 * i));
  return record;
}

// The bad record goes through the normal encoder, so its CRC matches its contents. A refusal then
// comes from the check of the value and not from the checksum.
std::string with(const std::vector<JournalRecord>& before, const JournalRecord& changed) {
  return encode(before) + encode_journal_record(changed);
}

// Each case changes one thing in a record that would otherwise be accepted, so the error can be
// traced to that change.
TEST(JournalFormat, WhatNoWriterGivesIsRefused) {
  const std::vector<JournalRecord> dir = {directory("/d", 1, 2)};
  JournalRecord rename = sample_records()[3];
  // The journals here name a single directory, index 0. The sample's target of 1 would be refused
  // by itself and hide the fault each case is about; unknown_dir puts it back on purpose.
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
  // One more than the largest valid value, 999999999; a full second belongs in the seconds field.
  times.mtime_nanoseconds = 1000000000;
  JournalRecord relative = directory("home/ann", 1, 2);
  JournalRecord mode = sample_records()[4];
  mode.directory = 0;
  // Octal 010000 is the first bit above 07777, the permission bits with setuid, setgid and sticky.
  mode.mode = 010000;

  // A command record whose body claims a byte that belongs to no field.
  std::string extra("C\x05\0\0\0z\0\0\0\0", 10);
  // The length of 5 counts the stray byte z and the four CRC bytes. The fields therefore end at
  // offset 6: one byte of kind, four of length, one of body.
  extra = recrc(extra, 6);
  JournalRecord flagged = sample_records()[4];
  flagged.directory = 0;
  // Emptying the value puts the flag at a known distance from the end of the fields: four bytes of
  // length follow it and no data, so it sits at fields_end - 5.
  flagged.dosattrib.clear();
  std::string bad_flag = encode_journal_record(flagged);
  // had_dosattrib, before the empty value's length, the CRC and the outcome.
  const size_t fields_end = bad_flag.size() - JOURNAL_OUTCOME_SIZE - 4;
  bad_flag[fields_end - 5] = 2;
  bad_flag = recrc(bad_flag, fields_end);
  std::string bad_state = encode_journal_record(rename);
  // The state is the first byte of the outcome, outside the CRC of the fields, so no CRC has to be
  // made again. An unknown state is refused, unlike the torn outcome above, which reads as in
  // flight.
  bad_state[bad_state.size() - JOURNAL_OUTCOME_SIZE] = 3;

  struct Case {
    const char* name;
    std::string bytes;
    JournalError error;
    size_t records;
  };
  // The last number is how many records are still returned beside the error: 1 where a good
  // directory record comes first, 0 where nothing valid precedes the fault.
  const std::vector<Case> cases = {
      {"other header", "KIVOJNL3", JournalError::BAD_HEADER, 0},
      {"short header", "KIVO", JournalError::BAD_HEADER, 0},
      {"no owner first", std::string(JOURNAL_MAGIC) + encode_journal_record(dir[0]), JournalError::BAD_RECORD, 0},
      {"unknown kind", encode(dir) + std::string("Z\0\0\0\0", 5), JournalError::BAD_KIND, 1},
      {"a second owner", encode(dir) + encode_journal_owner(owner()), JournalError::BAD_KIND, 1},
      {"name with a slash", with(dir, slash), JournalError::BAD_RECORD, 1},
      {"dot-dot name", with(dir, dots), JournalError::BAD_RECORD, 1},
      {"name with NUL", with(dir, nul), JournalError::BAD_RECORD, 1},
      {"empty name", with(dir, empty), JournalError::BAD_RECORD, 1},
      {"directory not yet named", with(dir, unknown_dir), JournalError::BAD_RECORD, 1},
      {"a whole second", with(dir, times), JournalError::BAD_RECORD, 1},
      {"relative directory", with({}, relative), JournalError::BAD_RECORD, 0},
      {"mode beyond permission bits", with(dir, mode), JournalError::BAD_RECORD, 1},
      {"bytes left in a body", encode(dir) + extra, JournalError::BAD_RECORD, 1},
      {"flag neither 0 nor 1", encode(dir) + bad_flag, JournalError::BAD_RECORD, 1},
      {"a state no writer gives", encode(dir) + bad_state, JournalError::BAD_RECORD, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const JournalParse parsed = parse(c.bytes);
    EXPECT_EQ(parsed.error, c.error);
    EXPECT_EQ(parsed.records.size(), c.records);
  }
}

// A store's own attribute word: read back as written; a store number no
// writer gives, or the record in a journal of the release before, refused.
TEST(JournalFormat, AStoreWordRecordSurvivesAndIsChecked) {
  const std::vector<JournalRecord> dir = {directory("/mnt/ntfs", 1, 2)};
  JournalRecord store;
  store.kind = JournalKind::STORE;
  store.inode = 44;
  store.birth_known = true;
  store.birth_seconds = 1600000000;
  store.path = "Long Name File.txt";
  store.store = 2;
  store.old_word = 0x80;
  store.new_word = 0xA2;
  store.outcome.inode = 44;
  const JournalParse parsed = parse(with(dir, store));
  EXPECT_EQ(parsed.error, JournalError::NONE);
  ASSERT_EQ(parsed.records.size(), 2u);
  expect_same(parsed.records[1], store);
  // These three fields need their own checks because expect_same does not look at them.
  EXPECT_EQ(parsed.records[1].store, 2);
  EXPECT_EQ(parsed.records[1].old_word, 0x80u);
  EXPECT_EQ(parsed.records[1].new_word, 0xA2u);
  for (const uint8_t number : {0, 1, 5}) {
    JournalRecord other = store;
    other.store = number;
    // The cast is for the failure message: a uint8_t would be streamed as a character, and 0, 1
    // and 5 are not printable.
    EXPECT_EQ(parse(with(dir, other)).error, JournalError::BAD_RECORD) << int{number};
  }
  std::string v1 = JOURNAL_MAGIC_V1;
  for (const JournalRecord& r : dir) v1 += encode_journal_record_v1(r);
  v1 += encode_journal_record_v1(store);
  // Asks for some error without fixing which one.
  EXPECT_NE(parse(v1).error, JournalError::NONE);
}

// The release before wrote "KIVOJNL1" and records without CRC or outcome:
// read as made, for the undo that compares with the journal's time; a body
// of zeros is torn there too.
TEST(JournalFormat, AJournalOfTheReleaseBeforeIsRead) {
  std::vector<JournalRecord> records = sample_records();
  // The older encoding does not carry these fields, so the expected records are reset to what the
  // parser gives in their place. Without this, the in-flight and not-made samples, the birth times
  // and the outcomes would all compare unequal.
  for (JournalRecord& r : records) {
    r.state = JournalState::MADE;
    r.birth_known = false;
    r.birth_seconds = 0;
    r.birth_nanoseconds = 0;
    r.new_mtime_seconds = 0;
    r.outcome = JournalOutcome();
  }
  std::string bytes = JOURNAL_MAGIC_V1;
  for (const JournalRecord& r : records) bytes += encode_journal_record_v1(r);
  JournalParse parsed = parse(bytes);
  EXPECT_EQ(parsed.error, JournalError::NONE);
  EXPECT_EQ(parsed.version, 1);
  EXPECT_FALSE(parsed.has_owner);
  ASSERT_EQ(parsed.records.size(), records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    expect_same(parsed.records[i], records[i]);
    EXPECT_TRUE(parsed.records[i].legacy);
  }
  std::string torn = encode_journal_record_v1(records[3]);
  // As in the newer format, the first five bytes are kept as kind and length; the zeroed body has
  // to be noticed here without a CRC.
  std::fill(torn.begin() + 5, torn.end(), '\0');
  parsed = parse(bytes + torn);
  EXPECT_EQ(parsed.error, JournalError::TRUNCATED);
  EXPECT_EQ(parsed.records.size(), records.size());
  // Changes the last byte of the magic to turn the intact journal into a partial one; torn was
  // never added to bytes, so no damage is involved.
  bytes[JOURNAL_MAGIC_LENGTH - 1] = JOURNAL_PARTIAL_MAGIC_V1[JOURNAL_MAGIC_LENGTH - 1];
  EXPECT_TRUE(parse(bytes).partial);
}

// Only the exact names "." and ".." are refused for their dots, so "..." passes. Control bytes and
// bytes that are not UTF-8 pass as well. The explicit length in the last line keeps the NUL in the
// string; without it the name tested would be plain "a", which is valid.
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
