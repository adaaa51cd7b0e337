// The value of the user.DOSATTRIB extended attribute, in the two forms that
// file servers on Linux (Samba) read and write, so that a file shared with
// such a server keeps what the server stored there:
//   compatible: the text "0x" and the attribute in hex, and its NUL byte;
//   full: that text and NUL, then (little-endian, each field aligned to its
//   size as NDR lays it out) a 16-bit version 1-5, the 16-bit union level
//   (the version again), padding to 4, and the structure of that version:
//     1: attrib, ea_size, size(8), alloc_size(8), create_time(8), change_time(8)
//     2: flags, attrib, ...                       (the old form, read only)
//     3: valid_flags, attrib, ea_size, size, alloc_size, create_time, change_time
//     4: valid_flags, attrib, itime(8), create_time(8)
//     5: valid_flags, attrib, create_time(8)
// A full form is read by its attrib word, as the server reads it, and the
// compatible form by its text.  Bit 01h is read-only: the server keeps R
// there.  A change rewrites only the text and the attrib word; the creation
// time and every other byte of the structure are copied as they were.  Pure: bytes in,
// bytes out, so that tests and the fuzz target need no file system.
#include <cstdio>
#include <cstring>

#include "core/char_class.h"
#include "dos/dos_internal.h"

namespace kivo::dos {
namespace {

constexpr size_t TEXT_LIMIT = 16;  // "0x" and up to 8 hex digits, with room

size_t align(size_t offset, size_t to) { return (offset + to - 1) / to * to; }

uint16_t read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
void write32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Bytes of each version's structure up to and including its attrib word,
// and the structure's smallest whole size.
struct Layout {
  size_t attrib_offset;
  size_t minimum_size;
};
constexpr Layout LAYOUTS[] = {
    {0, 0},   // no version 0
    {0, 40},  // 1
    {4, 52},  // 2 (its name follows; at least the fixed part)
    {4, 44},  // 3
    {4, 24},  // 4
    {4, 16},  // 5
};
constexpr uint16_t LAST_VERSION = 5;

// The hex text up to its NUL (or the value's end); -1 when it is not one.
long parse_text(const uint8_t* value, size_t length) {
  size_t end = 0;
  while (end < length && value[end] != 0) ++end;
  if (end < 3 || value[0] != '0' || (value[1] != 'x' && value[1] != 'X')) return -1;
  long result = 0;
  for (size_t i = 2; i < end; ++i) {
    const int digit = hex_digit_value(value[i]);
    if (digit < 0 || i - 2 >= 8) return -1;
    result = result * 16 + digit;
  }
  return result;
}

}  // namespace

bool dosattrib_full_form(const uint8_t* value, size_t length, DosAttribForm* form) {
  size_t text_end = 0;
  while (text_end < length && value[text_end] != 0) ++text_end;
  if (text_end >= length || text_end > TEXT_LIMIT) return false;  // no NUL: the text alone
  const size_t version_at = align(text_end + 1, 2);
  if (version_at + 4 > length) return false;
  const uint16_t version = read16(value + version_at);
  const uint16_t level = read16(value + version_at + 2);
  if (version < 1 || version > LAST_VERSION || level != version) return false;
  const size_t body = align(version_at + 4, 4);
  if (body + LAYOUTS[version].minimum_size > length) return false;
  form->version = version;
  form->text_length = text_end;
  form->body_offset = body;
  form->attrib_offset = body + LAYOUTS[version].attrib_offset;
  return true;
}

long dosattrib_decode(const uint8_t* value, size_t length) {
  if (value == nullptr || length == 0) return -1;
  // The server reads a full form by its word and ignores the text (which it
  // writes empty itself), so the word wins wherever there is one.
  DosAttribForm form{};
  if (dosattrib_full_form(value, length, &form)) return static_cast<long>(read32(value + form.attrib_offset));
  return parse_text(value, length);
}

std::vector<uint8_t> dosattrib_encode(const uint8_t* old_value, size_t old_length, uint32_t attributes) {
  char text[TEXT_LIMIT];
  int n = std::snprintf(text, sizeof text, "0x%x", attributes);
  std::vector<uint8_t> out(text, text + n);
  out.push_back(0);
  DosAttribForm form{};
  if (old_value == nullptr || !dosattrib_full_form(old_value, old_length, &form)) return out;
  // The same structure behind the new text: version and level, padding to
  // 4 from the value's start, then every byte of the old structure.
  out.resize(align(out.size(), 2), 0);
  const size_t version_at = align(form.text_length + 1, 2);
  out.insert(out.end(), old_value + version_at, old_value + version_at + 4);
  out.resize(align(out.size(), 4), 0);
  const size_t body = out.size();
  out.insert(out.end(), old_value + form.body_offset, old_value + old_length);
  write32(out.data() + body + (form.attrib_offset - form.body_offset), attributes);
  return out;
}

}  // namespace kivo::dos
