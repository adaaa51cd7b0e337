// The date and time fields: each digit place is one nibble of a packed BCD
// byte, and the cursor steps over the separators.  Nothing is range-checked
// here; the x command refuses impossible dates and times.
#include "edit/field_common.h"
#include "edit/field_editors.h"
#include "edit/line_editor.h"
#include "edit/text_primitives.h"
#include "console/keys.h"
#include "core/state.h"

namespace kivo {

namespace {

// Places come in threes: tens, units, separator.  The date is month-day-year
// (last place 7), the time hour:minute (last place 4).
struct DigitLayout {
  int field;
  int last_offset;
  uint8_t* (*byte_at)(FileEntry& e, int pair);
};

uint8_t* date_byte(FileEntry& e, int pair) {
  uint8_t* bytes[] = {&e.month, &e.day, &e.year};
  return bytes[pair];
}

uint8_t* time_byte(FileEntry& e, int pair) {
  uint8_t* bytes[] = {&e.hour, &e.minute};
  return bytes[pair];
}

constexpr DigitLayout DATE_LAYOUT = {FIELD_DATE, 7, date_byte};
constexpr DigitLayout TIME_LAYOUT = {FIELD_TIME, 4, time_byte};

bool is_separator(int offset) { return offset % 3 == 2; }

int settle(int offset, const DigitLayout& layout) {
  if (offset > layout.last_offset) offset = layout.last_offset;
  if (is_separator(offset)) --offset;
  return offset < 0 ? 0 : offset;
}

int step_left(int offset) {
  if (offset == 0) return 0;
  --offset;
  return is_separator(offset) ? offset - 1 : offset;
}

int step_right(int offset, const DigitLayout& layout) {
  if (offset >= layout.last_offset) return layout.last_offset;
  ++offset;
  return is_separator(offset) ? offset + 1 : offset;
}

void edit_digits(uint16_t& key, const DigitLayout& layout) {
  if (field_leading_keys(key, layout.field)) return;
  if (passed_on_keys(key)) return;

  int offset = settle(editing.field_offset, layout);
  TextKey text_key = text_key_of(key);
  if (text_key == TEXT_LEFT || text_key == TEXT_RIGHT) {
    offset = text_key == TEXT_LEFT ? step_left(offset) : step_right(offset, layout);
    editing.field_offset = static_cast<uint16_t>(offset);
    consume(key);
    return;
  }

  uint8_t c = char_code(key);
  if (c != ' ' && (c < '0' || c > '9')) {
    ignore_key();
    return;
  }
  FileEntry& e = cursor_file_entry();
  if (e.attribute & ATTR_DIRECTORY) {
    refuse(key);
    return;
  }
  uint8_t digit = c == ' ' ? 0 : static_cast<uint8_t>(c - '0');
  uint8_t* byte = layout.byte_at(e, offset / 3);
  if (offset % 3 == 0) {
    *byte = static_cast<uint8_t>((*byte & 0x0F) | digit << 4);
  } else {
    *byte = static_cast<uint8_t>((*byte & 0xF0) | digit);
  }
  editing.field_offset = static_cast<uint16_t>(step_right(offset, layout));
  field_changed();
  consume(key);
}

}  // namespace

void date_editor(uint16_t& key) { edit_digits(key, DATE_LAYOUT); }

void time_editor(uint16_t& key) { edit_digits(key, TIME_LAYOUT); }

}  // namespace kivo
