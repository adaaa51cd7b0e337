// Encoding and parsing the undo journal (see journal_format.h).  The parser
// trusts nothing it reads: every length is checked against the bytes left,
// every name against what a directory entry can be, every directory index
// against the directories named before it.
#include "dos/journal_format.h"

#include <cstring>

namespace kivo {
namespace {

// Turns journal records into bytes and a whole journal's bytes back into records.
// encode_journal_record_to writes one record per call. parse_journal checks the header, then walks
// the records, giving each body its own bounded Body for read_body to decode. The two switches
// over the kind must keep the same fields in the same order, since nothing in the bytes names a
// field. The parser carries a running count of directory records, against which later indexes are
// checked, and the first fault ends the walk with the earlier records kept.
constexpr size_t RECORD_HEAD = 5;  // kind byte and body length
constexpr uint32_t NANOSECONDS = 1000000000u;

void put8(std::string& out, uint8_t v) { out.push_back(static_cast<char>(v)); }
void put32(std::string& out, uint32_t v) {
  // Low byte first whatever the host's byte order: 0x0102 goes out as 02 01 00 00.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}
void put64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}
void put_string(std::string& out, const std::string& s) {
  // The length goes ahead of the bytes, so a value may be empty or hold NULs, as old file contents
  // can.
  put32(out, static_cast<uint32_t>(s.size()));
  out += s;
}

// Reads one body; any read past its end marks it bad and yields zeros.
class Body {
 public:
  Body(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool good() const { return good_; }
  // A body with bytes left over is as wrong as a short one, so a command record with a non-empty
  // body is refused.
  bool finished() const { return good_ && at_ == size_; }
  uint8_t u8() { return static_cast<uint8_t>(take(1)); }
  uint32_t u32() { return static_cast<uint32_t>(take(4)); }
  uint64_t u64() { return take(8); }
  std::string str() {
    const uint32_t n = u32();
    // The length is compared with what is left before the string is built, so a damaged length
    // cannot cause a huge allocation.
    if (!good_ || n > size_ - at_) {
      good_ = false;
      return {};
    }
    std::string s(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return s;
  }

 private:
  uint64_t take(size_t n) {
    // at_ never passes size_, so the subtraction cannot wrap, where at_ + n could. Once good_ is
    // false it stays false, which lets read_body read all its fields and ask only once, at the
    // end.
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

bool flag(Body& body, bool* out) {
  // Only 0 and 1 are accepted. Past the end of the body u8() gives 0, which passes here;
  // finished() is what catches that case.
  const uint8_t v = body.u8();
  *out = v == 1;
  return v <= 1;
}

// The body of one record; false when it is not one a writer gives.
bool read_body(Body& body, uint32_t directories, JournalRecord& r) {
  bool valid = true;
  switch (r.kind) {
    case JournalKind::DIRECTORY:
      r.device = body.u64();
      r.inode = body.u64();
      r.path = body.str();
      // The path must be absolute, and a NUL would cut it short when it is handed to a system call
      // as a C string.
      valid = !r.path.empty() && r.path[0] == '/' && r.path.find('\0') == std::string::npos;
      break;
    case JournalKind::RENAME:
      r.directory = body.u32();
      r.to_directory = body.u32();
      r.inode = body.u64();
      r.path = body.str();
      r.new_name = body.str();
      // Only the target side is checked here; the source directory and old name share the check
      // after the switch.
      valid = r.to_directory < directories && journal_name_valid(r.new_name);
      break;
    case JournalKind::ATTRIBUTES:
      r.directory = body.u32();
      r.inode = body.u64();
      r.path = body.str();
      r.mode = body.u32();
      valid = flag(body, &r.had_dosattrib) && r.mode <= 07777;
      r.dosattrib = body.str();
      break;
    case JournalKind::TIMES:
      r.directory = body.u32();
      r.inode = body.u64();
      r.path = body.str();
      r.mtime_seconds = static_cast<int64_t>(body.u64());
      r.mtime_nanoseconds = body.u32();
      valid = r.mtime_nanoseconds < NANOSECONDS;
      break;
    case JournalKind::FILE:
      r.directory = body.u32();
      r.path = body.str();
      valid = flag(body, &r.existed);
      r.old_bytes = body.str();
      r.mode = body.u32();
      // flag() stands first so that its byte is consumed even when valid is already false, keeping
      // the reads below on their fields.
      valid = flag(body, &r.had_dosattrib) && valid && r.mode <= 07777;
      r.dosattrib = body.str();
      r.mtime_seconds = static_cast<int64_t>(body.u64());
      r.mtime_nanoseconds = body.u32();
      r.new_bytes = body.str();
      valid = valid && r.mtime_nanoseconds < NANOSECONDS;
      break;
    case JournalKind::COMMAND: break;
  }
  if (r.kind != JournalKind::DIRECTORY && r.kind != JournalKind::COMMAND)
    valid = valid && r.directory < directories && journal_name_valid(r.path);
  return valid && body.finished();
}

bool known_kind(uint8_t byte) {
  switch (static_cast<JournalKind>(byte)) {
    case JournalKind::DIRECTORY:
    case JournalKind::RENAME:
    case JournalKind::ATTRIBUTES:
    case JournalKind::TIMES:
    case JournalKind::FILE:
    case JournalKind::COMMAND: return true;
  }
  return false;
}

}  // namespace

// A name is later joined to its directory's path, so a slash or ".." would lead out of that
// directory.
bool journal_name_valid(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

std::string encode_journal_record(const JournalRecord& r) {
  std::string out;
  encode_journal_record_to(r, &out);
  return out;
}

void encode_journal_record_to(const JournalRecord& r, std::string* out) {
  // The body after a head whose length is filled in last.
  std::string& body = *out;
  // Drops what an earlier record left in the buffer and reserves five bytes for the head, as the
  // body's size is not known yet.
  body.assign(RECORD_HEAD, '\0');
  switch (r.kind) {
    case JournalKind::DIRECTORY:
      put64(body, r.device);
      put64(body, r.inode);
      put_string(body, r.path);
      break;
    case JournalKind::RENAME:
      put32(body, r.directory);
      put32(body, r.to_directory);
      put64(body, r.inode);
      put_string(body, r.path);
      put_string(body, r.new_name);
      break;
    case JournalKind::ATTRIBUTES:
      put32(body, r.directory);
      put64(body, r.inode);
      put_string(body, r.path);
      put32(body, r.mode);
      put8(body, r.had_dosattrib ? 1 : 0);
      put_string(body, r.dosattrib);
      break;
    case JournalKind::TIMES:
      put32(body, r.directory);
      put64(body, r.inode);
      put_string(body, r.path);
      put64(body, static_cast<uint64_t>(r.mtime_seconds));
      put32(body, r.mtime_nanoseconds);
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
  body[0] = static_cast<char>(r.kind);
  // The head is not counted. A rename of "a" to "bc" has a body of 4 + 4 + 8 + 5 + 6 = 27 bytes
  // and takes 32 in all.
  const uint32_t length = static_cast<uint32_t>(body.size() - RECORD_HEAD);
  for (int i = 0; i < 4; ++i) body[1 + i] = static_cast<char>(length >> (8 * i));
}

JournalParse parse_journal(const uint8_t* data, size_t size) {
  JournalParse result;
  // The size is tested before memcmp, so a file shorter than the magic is never read past its end;
  // it falls through to BAD_HEADER.
  result.partial =
      size >= JOURNAL_MAGIC_LENGTH && std::memcmp(data, JOURNAL_PARTIAL_MAGIC, JOURNAL_MAGIC_LENGTH) == 0;
  if (!result.partial &&
      (size < JOURNAL_MAGIC_LENGTH || std::memcmp(data, JOURNAL_MAGIC, JOURNAL_MAGIC_LENGTH) != 0)) {
    result.error = JournalError::BAD_HEADER;
    return result;
  }
  uint32_t directories = 0;
  size_t at = JOURNAL_MAGIC_LENGTH;
  while (at < size) {
    // at still points to the start of the record in hand, as it moves only after a record is
    // accepted, so the offset names the faulty record.
    const auto stop = [&](JournalError error) {
      result.error = error;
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
    // Tested before the head's size, so a stray byte at the very end is BAD_KIND, while a known
    // kind with fewer than five bytes left is TRUNCATED.
    if (!known_kind(data[at])) return stop(JournalError::BAD_KIND);
    if (size - at < RECORD_HEAD) return stop(JournalError::TRUNCATED);
    // Each byte is widened before its shift, as a byte of 0x80 or more shifted by 24 would not fit
    // a signed int. Bytes 2C 01 00 00 give 300.
    const uint32_t length = static_cast<uint32_t>(data[at + 1]) | static_cast<uint32_t>(data[at + 2]) << 8 |
                            static_cast<uint32_t>(data[at + 3]) << 16 | static_cast<uint32_t>(data[at + 4]) << 24;
    // The check above leaves at least RECORD_HEAD bytes, so this subtraction cannot wrap.
    if (length > size - at - RECORD_HEAD) return stop(JournalError::TRUNCATED);
    JournalRecord record;
    record.kind = static_cast<JournalKind>(data[at]);
    // The body ends at its own length, so a wrong string length inside it cannot reach into the
    // next record.
    Body body(data + at + RECORD_HEAD, length);
    if (!read_body(body, directories, record)) return stop(JournalError::BAD_RECORD);
    // Counted only after the record is accepted, so the first directory gets index 0 and a record
    // can refer only to directories that stand before it.
    if (record.kind == JournalKind::DIRECTORY) ++directories;
    result.records.push_back(std::move(record));
    at += RECORD_HEAD + length;
  }
  return result;
}

}  // namespace kivo
