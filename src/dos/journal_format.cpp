// Encoding and parsing the undo journal (see journal_format.h).  The parser
// trusts nothing it reads: every length is checked against the bytes left,
// every name against what a directory entry can be, every directory index
// against the directories named before it.
#include "dos/journal_format.h"

#include <array>
#include <cstring>

namespace kivo {
namespace {

// A body length counts what follows these five bytes, so a record takes RECORD_HEAD + length bytes
// in the file.
constexpr size_t RECORD_HEAD = 5;  // kind byte and body length
constexpr size_t CRC_SIZE = 4;
constexpr uint32_t NANOSECONDS = 1000000000u;

// Each entry is what eight shift steps make of one byte value, with 0xEDB88320, the bit-reversed
// CRC-32 polynomial, folded in whenever a 1 bit drops out. Entry 1 comes to 0x77073096.
constexpr std::array<uint32_t, 256> crc_table() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> CRC_TABLE = crc_table();

// The low byte of the running value, mixed with the next data byte, picks the table entry.
// Starting from all ones makes leading zero bytes count. An empty input gives 0, and the text
// 123456789 gives 0xCBF43926.
uint32_t crc32(const uint8_t* data, size_t size) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) c = CRC_TABLE[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}
uint32_t crc32(const std::string& s, size_t from, size_t to) {
  return crc32(reinterpret_cast<const uint8_t*>(s.data()) + from, to - from);
}

// Low byte first: 05 01 00 00 reads as 261. The casts come before the shifts because a high byte
// of 0x80 or more, promoted to int, would reach the sign bit. Nothing is bounded here, so the
// caller must know that four bytes are there.
uint32_t get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void put8(std::string& out, uint8_t v) { out.push_back(static_cast<char>(v)); }
// Shifting the bytes out one by one gives the same file whatever the host's byte order.
void put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}
void put64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}
// No terminator is written, so file contents holding NUL bytes survive. An empty string is just
// four zero bytes.
void put_string(std::string& out, const std::string& s) {
  put32(out, static_cast<uint32_t>(s.size()));
  out += s;
}

// Reads one body; any read past its end marks it bad and yields zeros.
class Body {
 public:
  Body(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool good() const { return good_; }
  // Leftover bytes are as wrong as a read past the end, so this is asked after the last field.
  bool finished() const { return good_ && at_ == size_; }
  uint8_t u8() { return static_cast<uint8_t>(take(1)); }
  uint32_t u32() { return static_cast<uint32_t>(take(4)); }
  uint64_t u64() { return take(8); }
  std::string str() {
    const uint32_t n = u32();
    // Compares n with the bytes left before the string is built, so a length of 0xFFFFFFFF in a
    // short body fails here without asking for memory. The subtraction cannot wrap, since at_
    // never passes size_.
    if (!good_ || n > size_ - at_) {
      good_ = false;
      return {};
    }
    std::string s(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return s;
  }

 private:
  // Gathers up to eight bytes, low byte first. Once good_ is false it stays false, so a caller can
  // read a whole run of fields and check once at the end.
  uint64_t take(size_t n) {
    if (!good_ || n > size_ - at_) {
      good_ = false;
      return 0;
    }
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v |= static_cast<uint64_t>(data_[at_ + i]) << (8 * i);
    at_ += n;
    return v;
  }

  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
  bool good_ = true;
};

// Accepts only 0 and 1. A read past the end yields 0 and passes here; finished() is what catches
// it.
bool flag(Body& body, bool* out) {
  const uint8_t v = body.u8();
  *out = v == 1;
  return v <= 1;
}

// Decides which records carry an outcome block. Encoder and parser both ask it, so adding a kind
// here changes the size of that kind's records in the file.
bool is_change(JournalKind kind) {
  return kind == JournalKind::RENAME || kind == JournalKind::ATTRIBUTES || kind == JournalKind::STORE ||
         kind == JournalKind::TIMES || kind == JournalKind::FILE;
}

// Reads all 13 bytes before judging any, so the fields after the birth still line up. Must match
// put_birth.
bool read_birth(Body& body, JournalRecord& r) {
  const bool known = flag(body, &r.birth_known);
  r.birth_seconds = static_cast<int64_t>(body.u64());
  r.birth_nanoseconds = body.u32();
  return known && r.birth_nanoseconds < NANOSECONDS;
}

void put_birth(std::string& body, const JournalRecord& r) {
  put8(body, r.birth_known ? 1 : 0);
  put64(body, static_cast<uint64_t>(r.birth_seconds));
  put32(body, r.birth_nanoseconds);
}

// The fields of one record; false when they are not what a writer gives.
bool read_fields(Body& body, uint32_t directories, int version, JournalRecord& r) {
  // The reads below must keep the order and widths used in encode_fields, or later fields are
  // taken from the wrong bytes.
  const bool v2 = version >= 2;
  bool valid = true;
  switch (r.kind) {
    case JournalKind::OWNER: return false;  // only first, read apart
    case JournalKind::DIRECTORY:
      r.device = body.u64();
      r.inode = body.u64();
      r.path = body.str();
      // The path must be absolute, and a NUL is refused because it would cut the path short in any
      // C string call.
      valid = !r.path.empty() && r.path[0] == '/' && r.path.find('\0') == std::string::npos;
      break;
    case JournalKind::RENAME:
      r.directory = body.u32();
      r.to_directory = body.u32();
      r.inode = body.u64();
      if (v2) valid = read_birth(body, r);
      r.path = body.str();
      r.new_name = body.str();
      // Checks only the target side; the source directory and old name are checked with the other
      // changes after the switch.
      valid = valid && r.to_directory < directories && journal_name_valid(r.new_name);
      break;
    case JournalKind::ATTRIBUTES:
      r.directory = body.u32();
      r.inode = body.u64();
      if (v2) valid = read_birth(body, r);
      r.path = body.str();
      r.mode = body.u32();
      // flag() stands first so that its byte is consumed whatever the birth check said; the old
      // value of valid is then carried on.
      valid = flag(body, &r.had_dosattrib) && valid && r.mode <= 07777;
      r.dosattrib = body.str();
      break;
    case JournalKind::STORE:
      r.directory = body.u32();
      r.inode = body.u64();
      // A version 1 journal has no such record, so one found there is refused whatever its other
      // fields hold.
      valid = v2 && read_birth(body, r);
      r.path = body.str();
      r.store = body.u8();
      r.old_word = body.u32();
      r.new_word = body.u32();
      valid = valid && r.store >= 2 && r.store <= 4;
      break;
    case JournalKind::TIMES:
      r.directory = body.u32();
      r.inode = body.u64();
      if (v2) valid = read_birth(body, r);
      r.path = body.str();
      r.mtime_seconds = static_cast<int64_t>(body.u64());
      r.mtime_nanoseconds = body.u32();
      if (v2) {
        r.new_mtime_seconds = static_cast<int64_t>(body.u64());
        r.new_mtime_nanoseconds = body.u32();
      }
      // In version 1 the new time is not read and stays 0, so its range check passes.
      valid = valid && r.mtime_nanoseconds < NANOSECONDS && r.new_mtime_nanoseconds < NANOSECONDS;
      break;
    case JournalKind::FILE:
      r.directory = body.u32();
      r.path = body.str();
      valid = flag(body, &r.existed);
      r.old_bytes = body.str();
      r.mode = body.u32();
      valid = flag(body, &r.had_dosattrib) && valid && r.mode <= 07777;
      r.dosattrib = body.str();
      r.mtime_seconds = static_cast<int64_t>(body.u64());
      r.mtime_nanoseconds = body.u32();
      r.new_bytes = body.str();
      valid = valid && r.mtime_nanoseconds < NANOSECONDS;
      break;
    case JournalKind::COMMAND: break;
  }
  // After two directory records, indices 0 and 1 are accepted and 2 is refused. For these kinds
  // path is a single name, not a full path.
  if (is_change(r.kind)) valid = valid && r.directory < directories && journal_name_valid(r.path);
  return valid && body.finished();
}

// The outcome block at p; false when its state is none a writer gives.
bool read_outcome(const uint8_t* p, JournalRecord& r) {
  if (p[0] > 2) return false;
  r.state = static_cast<JournalState>(p[0]);
  // For the other two states the rest of the block is ignored: it was written as zeros and has no
  // CRC to check.
  if (r.state != JournalState::MADE) return true;
  // Made, but its block torn: what it left is not known, as in flight.
  if (crc32(p, JOURNAL_OUTCOME_SIZE - CRC_SIZE) != get32(p + JOURNAL_OUTCOME_SIZE - CRC_SIZE)) {
    r.state = JournalState::IN_FLIGHT;
    return true;
  }
  // Skips the state byte and leaves off the CRC: 55 - 1 - 4 = 50 bytes, which the reads below use
  // up exactly.
  Body body(p + 1, JOURNAL_OUTCOME_SIZE - 1 - CRC_SIZE);
  JournalOutcome& o = r.outcome;
  o.inode = body.u64();
  o.mode = body.u32();
  o.mtime_seconds = static_cast<int64_t>(body.u64());
  o.mtime_nanoseconds = body.u32();
  const bool had = flag(body, &o.had_dosattrib);
  o.dosattrib_length = body.u32();
  o.dosattrib_hash = body.u64();
  const bool born = flag(body, &o.birth_known);
  o.birth_seconds = static_cast<int64_t>(body.u64());
  o.birth_nanoseconds = body.u32();
  return had && born && o.mode <= 07777 && o.mtime_nanoseconds < NANOSECONDS &&
         o.birth_nanoseconds < NANOSECONDS && body.finished();
}

// An owner record counts as unknown here, so a second one, or one in a version 1 journal, ends the
// parse with BAD_KIND.
bool known_kind(uint8_t byte) {
  switch (static_cast<JournalKind>(byte)) {
    case JournalKind::DIRECTORY:
    case JournalKind::RENAME:
    case JournalKind::ATTRIBUTES:
    case JournalKind::STORE:
    case JournalKind::TIMES:
    case JournalKind::FILE:
    case JournalKind::COMMAND: return true;
    case JournalKind::OWNER: break;
  }
  return false;
}

// Writes the fields alone; head, CRC and outcome block are the callers' work. Without v2 the birth
// of a rename, attribute or time record and the new time are left out, as read_fields expects.
void encode_fields(const JournalRecord& r, bool v2, std::string& body) {
  switch (r.kind) {
    case JournalKind::OWNER: break;
    case JournalKind::DIRECTORY:
      put64(body, r.device);
      put64(body, r.inode);
      put_string(body, r.path);
      break;
    case JournalKind::RENAME:
      put32(body, r.directory);
      put32(body, r.to_directory);
      put64(body, r.inode);
      if (v2) put_birth(body, r);
      put_string(body, r.path);
      put_string(body, r.new_name);
      break;
    case JournalKind::ATTRIBUTES:
      put32(body, r.directory);
      put64(body, r.inode);
      if (v2) put_birth(body, r);
      put_string(body, r.path);
      put32(body, r.mode);
      put8(body, r.had_dosattrib ? 1 : 0);
      put_string(body, r.dosattrib);
      break;
    case JournalKind::STORE:
      put32(body, r.directory);
      put64(body, r.inode);
      put_birth(body, r);
      put_string(body, r.path);
      put8(body, r.store);
      put32(body, r.old_word);
      put32(body, r.new_word);
      break;
    case JournalKind::TIMES:
      put32(body, r.directory);
      put64(body, r.inode);
      if (v2) put_birth(body, r);
      put_string(body, r.path);
      put64(body, static_cast<uint64_t>(r.mtime_seconds));
      put32(body, r.mtime_nanoseconds);
      if (v2) {
        put64(body, static_cast<uint64_t>(r.new_mtime_seconds));
        put32(body, r.new_mtime_nanoseconds);
      }
      break;
    case JournalKind::FILE:
      put32(body, r.directory);
      put_string(body, r.path);
      put8(body, r.existed ? 1 : 0);
      put_string(body, r.old_bytes);
      put32(body, r.mode);
      put8(body, r.had_dosattrib ? 1 : 0);
      put_string(body, r.dosattrib);
      put64(body, static_cast<uint64_t>(r.mtime_seconds));
      put32(body, r.mtime_nanoseconds);
      put_string(body, r.new_bytes);
      break;
    case JournalKind::COMMAND: break;
  }
}

// Runs after the last field is appended, because it measures what is already there.
void set_length(std::string& out) {
  const uint32_t length = static_cast<uint32_t>(out.size() - RECORD_HEAD);
  for (int i = 0; i < 4; ++i) out[1 + i] = static_cast<char>(length >> (8 * i));
}

// The length to come: fields, CRC and (for a change) the outcome block.
void set_final_length(std::string& out, size_t after_crc) {
  // Must run when out holds only the head and fields, since the CRC appended next covers these
  // length bytes. A command gives 5 + 4 + 0 - 5 = 4; a rename of a to b gives 44 + 4 + 55 - 5 =
  // 98.
  const uint32_t length = static_cast<uint32_t>(out.size() + CRC_SIZE + after_crc - RECORD_HEAD);
  for (int i = 0; i < 4; ++i) out[1 + i] = static_cast<char>(length >> (8 * i));
}

}  // namespace

// A name must stand for one entry directly inside its directory; a slash or a dot-dot would lead
// elsewhere.
bool journal_name_valid(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

uint32_t journal_crc32(const uint8_t* data, size_t size) { return crc32(data, size); }

// FNV-1a: each byte is mixed in before the multiplication, which wraps at 64 bits. The loop
// variable is unsigned so that bytes from 0x80 up are not sign-extended. Empty input returns the
// starting constant.
uint64_t journal_hash(const std::string& bytes) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001B3ull;
  }
  return h;
}

std::string encode_journal_record(const JournalRecord& r) {
  std::string out;
  encode_journal_record_to(r, &out);
  return out;
}

// The CRC covers the state byte as MADE, so 51 bytes are summed and four added, making 55. A new
// field here also needs read_outcome and JOURNAL_OUTCOME_SIZE changed.
std::string encode_journal_outcome(const JournalOutcome& o) {
  std::string out;
  put8(out, static_cast<uint8_t>(JournalState::MADE));
  put64(out, o.inode);
  put32(out, o.mode);
  put64(out, static_cast<uint64_t>(o.mtime_seconds));
  put32(out, o.mtime_nanoseconds);
  put8(out, o.had_dosattrib ? 1 : 0);
  put32(out, o.dosattrib_length);
  put64(out, o.dosattrib_hash);
  put8(out, o.birth_known ? 1 : 0);
  put64(out, static_cast<uint64_t>(o.birth_seconds));
  put32(out, o.birth_nanoseconds);
  put32(out, crc32(out, 0, out.size()));
  return out;
}

void encode_journal_record_to(const JournalRecord& r, std::string* out) {
  std::string& body = *out;
  // Drops what the string held and leaves room for the head, whose length can be filled in only
  // once the fields are known.
  body.assign(RECORD_HEAD, '\0');
  body[0] = static_cast<char>(r.kind);
  encode_fields(r, true, body);
  const bool change = is_change(r.kind);
  set_final_length(body, change ? JOURNAL_OUTCOME_SIZE : 0);
  put32(body, crc32(body, 0, body.size()));
  if (!change) return;
  if (r.state == JournalState::MADE) {
    body += encode_journal_outcome(r.outcome);
  } else {
    // Full room is kept for the outcome, so it can later be stored in place without moving the
    // records behind it.
    const size_t at = body.size();
    body.append(JOURNAL_OUTCOME_SIZE, '\0');
    body[at] = static_cast<char>(r.state);
  }
}

std::string encode_journal_owner(const JournalOwner& owner) {
  std::string out(RECORD_HEAD, '\0');
  out[0] = static_cast<char>(JournalKind::OWNER);
  put64(out, owner.pid);
  put64(out, owner.start);
  put_string(out, owner.boot_id);
  put64(out, static_cast<uint64_t>(owner.began));
  // An owner is not a change and has no outcome block, so only the CRC is added to the length.
  set_final_length(out, 0);
  put32(out, crc32(out, 0, out.size()));
  return out;
}

// The length covers the fields alone, so a command is five bytes with length 0. The record's state
// and outcome are not written.
std::string encode_journal_record_v1(const JournalRecord& r) {
  std::string out(RECORD_HEAD, '\0');
  out[0] = static_cast<char>(r.kind);
  encode_fields(r, false, out);
  set_length(out);
  return out;
}

// Walks the records from the magic on and returns at the first fault, keeping those already
// accepted. The kind of error matters to journal_load: after TRUNCATED it uses the records read so
// far, while any other error makes it refuse the whole journal.
JournalParse parse_journal(const uint8_t* data, size_t size) {
  JournalParse result;
  const auto header = [&](const char* magic) {
    // The size is tested first, so memcmp does not read past a file shorter than the magic.
    return size >= JOURNAL_MAGIC_LENGTH && std::memcmp(data, magic, JOURNAL_MAGIC_LENGTH) == 0;
  };
  if (header(JOURNAL_MAGIC) || header(JOURNAL_PARTIAL_MAGIC)) {
    result.version = 2;
    result.partial = header(JOURNAL_PARTIAL_MAGIC);
  } else if (header(JOURNAL_MAGIC_V1) || header(JOURNAL_PARTIAL_MAGIC_V1)) {
    result.version = 1;
    result.partial = header(JOURNAL_PARTIAL_MAGIC_V1);
  } else {
    result.error = JournalError::BAD_HEADER;
    return result;
  }
  const bool v2 = result.version == 2;
  uint32_t directories = 0;
  size_t at = JOURNAL_MAGIC_LENGTH;
  while (at < size) {
    const auto stop = [&](JournalError error) {
      result.error = error;
      // at moves on only after a record is accepted, so it still points at the start of the faulty
      // one.
      result.error_offset = at;
      return result;
    };
    if (data[at] == 0) {
      // The room a writer made ahead of its records: the end.  A record
      // whose kind byte is still zero was cut short before it was whole.
      for (size_t i = at; i < size; ++i)
        if (data[i] != 0) return stop(JournalError::TRUNCATED);
      return result;
    }
    // Version 2 must open with its owner; at the first offset any other nonzero kind is a bad
    // record.
    const bool owner = v2 && at == JOURNAL_MAGIC_LENGTH;
    if (owner ? data[at] != static_cast<uint8_t>(JournalKind::OWNER) : !known_kind(data[at]))
      return stop(owner ? JournalError::BAD_RECORD : JournalError::BAD_KIND);
    if (size - at < RECORD_HEAD) return stop(JournalError::TRUNCATED);
    const uint32_t length = get32(data + at + 1);
    // The length is compared with what is left, not added to at, so a huge value cannot wrap
    // round.
    if (length > size - at - RECORD_HEAD) return stop(JournalError::TRUNCATED);
    const uint8_t* body_start = data + at + RECORD_HEAD;
    JournalRecord record;
    record.kind = static_cast<JournalKind>(data[at]);
    size_t fields = length;
    if (v2) {
      // The CRC tells a torn record (a power cut) from one no writer gives.
      const size_t after = is_change(record.kind) ? JOURNAL_OUTCOME_SIZE : 0;
      // Keeps the subtraction below from wrapping: a change needs at least 4 + 55 = 59 bytes,
      // other kinds 4.
      if (length < CRC_SIZE + after) return stop(JournalError::TRUNCATED);
      fields = length - CRC_SIZE - after;
      // The outcome block stays out of this sum because it is filled in after the record is
      // written; it carries a CRC of its own.
      if (crc32(data + at, RECORD_HEAD + fields) != get32(body_start + fields))
        return stop(JournalError::TRUNCATED);
      if (after != 0 && !read_outcome(body_start + fields + CRC_SIZE, record))
        return stop(JournalError::BAD_RECORD);
    } else {
      record.legacy = true;
      // A body of zeros is a record whose head reached the disk and whose
      // body did not (a power cut): torn, not forged.
      bool zeros = length > 0;
      for (size_t i = 0; i < length && zeros; ++i) zeros = body_start[i] == 0;
      if (zeros) return stop(JournalError::TRUNCATED);
    }
    Body body(body_start, fields);
    if (owner) {
      result.owner.pid = body.u64();
      result.owner.start = body.u64();
      result.owner.boot_id = body.str();
      result.owner.began = static_cast<int64_t>(body.u64());
      // The CRC already matched, so a body that does not fit here was written that way and is not
      // torn.
      if (!body.finished()) return stop(JournalError::BAD_RECORD);
      result.has_owner = true;
      at += RECORD_HEAD + length;
      continue;
    }
    if (!read_fields(body, directories, result.version, record)) return stop(JournalError::BAD_RECORD);
    // Counted only once accepted, so a change can point only to directories that stand before it.
    if (record.kind == JournalKind::DIRECTORY) ++directories;
    result.records.push_back(std::move(record));
    at += RECORD_HEAD + length;
  }
  // Reached without an owner only when the file ends right after its magic; in a longer one the
  // loop has read the owner or returned.
  if (v2 && !result.has_owner) {
    result.error = JournalError::TRUNCATED;
    result.error_offset = at;
  }
  return result;
}

}  // namespace kivo
