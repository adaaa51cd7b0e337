// The attribute field: one lower-case letter toggles one attribute bit and
// puts the cursor on that letter's place.  A directory's attributes are
// refused here, as DOS would refuse most of them.
#include "edit/field_common.h"
#include "edit/field_editors.h"
#include "edit/line_editor.h"
#include "core/state.h"

namespace kivo {

namespace {

struct AttributeKey {
  uint16_t key;  // whole code: the upper-case letters do nothing
  uint8_t bit;
  uint16_t offset;
};

constexpr AttributeKey ATTRIBUTE_KEYS[] = {
    {0x1E61, ATTR_ARCHIVE, 0},    // a
    {0x1F73, ATTR_SYSTEM, 1},     // s
    {0x2368, ATTR_HIDDEN, 2},     // h
    {0x1372, ATTR_READ_ONLY, 3},  // r
};

}  // namespace

void attribute_editor(uint16_t& key) {
  if (field_leading_keys(key, FIELD_ATTRIBUTE)) return;
  if (passed_on_keys(key)) return;
  for (const AttributeKey& k : ATTRIBUTE_KEYS) {
    if (k.key != key) continue;
    FileEntry& e = cursor_file_entry();
    if (e.attribute & ATTR_DIRECTORY) {
      refuse(key);
      return;
    }
    e.attribute = static_cast<uint8_t>(e.attribute ^ k.bit);
    editing.field_offset = k.offset;
    field_changed();
    consume(key);
    return;
  }
  ignore_key();
}

}  // namespace kivo
