// The name and extension fields: eight and three places edited in place.
// A full stop typed in the name goes on to the next field, as it would in a
// typed file name.  "." and ".." take no typed character and no Del, since
// renaming them can only fail.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "core/edit_state.h"
#include "core/host_names.h"
#include "core/utf8_text.h"
#include "edit/field_common.h"
#include "edit/field_editors.h"
#include "edit/line_editor.h"
#include "edit/moves.h"
#include "edit/text_primitives.h"
#include "console/console.h"
#include "console/keys.h"
#include "core/state.h"

namespace kivo {

namespace {

// Scan codes from here up are function keys, the numeric pad and the cursor
// block: never part of a name.
constexpr uint8_t FIRST_NON_TEXT_SCAN = 0x3A;

void edit_name_text(uint16_t& key, int field_number, char* text, int length, bool full_stop_ends) {
  if (field_leading_keys(key, field_number)) return;
  if (passed_on_keys(key)) return;

  FileEntry& e = cursor_file_entry();
  const TextField field{text, length, length};
  const TextKey k = text_key_of(key);
  // A name takes no word moves, End or Backspace: those keys are no text.
  if (k == TEXT_LEFT || k == TEXT_RIGHT || k == TEXT_DELETE || k == TEXT_BLANK_TO_END) {
    if (k == TEXT_DELETE && is_dot_entry(e)) {
      ignore_key();
      return;
    }
    editing.field_offset = static_cast<uint16_t>(apply_text_key(field, k, editing.field_offset, 0, false));
    if (text_key_changes(k)) field_changed();
    consume(key);
    return;
  }

  uint8_t c = char_code(key);
  if (full_stop_ends && c == '.') {
    commit_field();
    switch_field(KEY_TAB);
    consume(key);
    return;
  }
  if (scan_code(key) >= FIRST_NON_TEXT_SCAN || c < 0x20) {
    ignore_key();
    return;
  }
  if (is_dot_entry(e)) {
    refuse(key);
    return;
  }
  editing.field_offset = static_cast<uint16_t>(
      apply_text_key(field, TEXT_NONE, editing.field_offset, static_cast<char>(c), editing.insert_mode));
  field_changed();
  consume(key);
}

// A typed character as UTF-8: ASCII as itself, a code page 437 byte as the
// character it shows.
std::string typed_text(uint8_t c) {
  if (c < 0x80) return std::string(1, static_cast<char>(c));
  char out[4];
  int n = utf8_encode(cp437_code_point(c), out);
  return std::string(out, static_cast<size_t>(n));
}

// A character beyond code page 437 (KEY_TEXT) as UTF-8; empty when it is
// no character.
std::string text_of(char32_t character) {
  char out[4];
  int n = utf8_encode(character, out);
  return std::string(out, static_cast<size_t>(n));
}

// The boundary after at, or the end of the name.
size_t next_boundary(const std::vector<size_t>& starts, size_t at, size_t end) {
  for (size_t s : starts)
    if (s > at) return s;
  return end;
}

// The long-name field after a change: the new host name, the cursor at
// offset.
void set_long_name(uint16_t& key, FileEntry& e, const std::string& text, size_t offset) {
  set_host_name(e, text);
  editing.field_offset = static_cast<uint16_t>(offset);
  field_changed();
  consume(key);
}

// The cursor moves and the deletions in the long-name field, with the
// cursor at p; false when k is none of them.
bool long_name_edit_key(uint16_t& key, TextKey k, FileEntry& e, std::string& name,
                        const std::vector<size_t>& starts, size_t p) {
  switch (k) {
    case TEXT_LEFT:
      editing.field_offset = static_cast<uint16_t>(p > 0 ? utf8_grapheme_start_at(starts, p - 1) : 0);
      repaint_entry(view.cursor_entry);
      consume(key);
      return true;
    case TEXT_RIGHT:
      editing.field_offset = static_cast<uint16_t>(next_boundary(starts, p, name.size()));
      repaint_entry(view.cursor_entry);
      consume(key);
      return true;
    case TEXT_END:
      editing.field_offset = static_cast<uint16_t>(name.size());
      repaint_entry(view.cursor_entry);
      consume(key);
      return true;
    case TEXT_DELETE:
      if (p < name.size())
        set_long_name(key, e, name.erase(p, next_boundary(starts, p, name.size()) - p), p);
      else
        consume(key);
      return true;
    case TEXT_BACKSPACE:
      if (p > 0) {
        const size_t before = utf8_grapheme_start_at(starts, p - 1);
        set_long_name(key, e, name.erase(before, p - before), before);
      } else {
        consume(key);
      }
      return true;
    case TEXT_BLANK_TO_END: set_long_name(key, e, name.substr(0, p), p); return true;
    case TEXT_WORD_LEFT:
    case TEXT_WORD_RIGHT: consume(key); return true;
    default: return false;
  }
}

// The character a key types into the long-name field as UTF-8; empty when
// it types none.
std::string long_name_typed(uint16_t key) {
  if (key == KEY_TEXT) return text_of(kbd_text());
  const uint8_t c = char_code(key);
  if (scan_code(key) < FIRST_NON_TEXT_SCAN && c >= 0x20 && c != 0x7F) return typed_text(c);
  return std::string();
}

// A typed character put into the long-name field at p: inserted or, in
// overtype mode, replacing the character there.
void type_into_long_name(uint16_t& key, FileEntry& e, std::string& name, const std::vector<size_t>& starts,
                         size_t p) {
  const std::string typed = long_name_typed(key);
  if (typed.empty()) {
    ignore_key();
    return;
  }
  if (is_dot_entry(e) || name.size() >= HOST_NAME_EDIT_LIMIT - 4) {
    refuse(key);
    return;
  }
  // A character that takes no cell of its own (a combining accent) joins
  // the character before the cursor, in either mode; where it would join
  // nothing it would be a stand-in, so it is not taken.
  std::string joined = name;
  joined.insert(p, typed);
  const std::vector<size_t> now = utf8_grapheme_starts(joined);
  const bool joins = p > 0 && std::find(now.begin(), now.end(), p) == now.end();
  if (!joins && utf8_next_grapheme(typed).stand_in) {
    ignore_key();
    return;
  }
  if (!joins && editing.insert_mode == 0 && p < name.size()) {
    name.erase(p, next_boundary(starts, p, name.size()) - p);
    name.insert(p, typed);
  } else {
    name = joined;
  }
  // The cursor goes past the whole cluster the typed character ended in.
  const std::vector<size_t> after = utf8_grapheme_starts(name);
  size_t offset = p + typed.size();
  for (size_t s : after) {
    if (s >= offset) {
      offset = s;
      break;
    }
  }
  set_long_name(key, e, name, offset);
}

// The long-name view's name field: the host name as text, the cursor (a
// byte offset, always at a cluster boundary) moving by character.  Typing
// inserts or, in overtype mode, replaces the character under the cursor;
// nothing is checked here, the rename refuses what the host cannot take.
void edit_long_name(uint16_t& key) {
  if (field_leading_keys(key, FIELD_NAME)) return;
  if (passed_on_keys(key)) return;

  FileEntry& e = cursor_file_entry();
  std::string name(host_name_of(e));
  const std::vector<size_t> starts = utf8_grapheme_starts(name);
  const size_t p = utf8_grapheme_start_at(starts, std::min<size_t>(editing.field_offset, name.size()));
  const TextKey k = text_key_of(key);
  if (is_dot_entry(e) && (k == TEXT_DELETE || k == TEXT_BACKSPACE || k == TEXT_BLANK_TO_END)) {
    ignore_key();
    return;
  }
  if (long_name_edit_key(key, k, e, name, starts, p)) return;
  type_into_long_name(key, e, name, starts, p);
}

}  // namespace

void name_editor(uint16_t& key) {
  if (view.cursor_entry == 0) {
    ignore_key();
    return;
  }
  if (profile.options.longnames) {
    edit_long_name(key);
    return;
  }
  edit_name_text(key, FIELD_NAME, cursor_file_entry().name, NAME_LENGTH, true);
}

void extension_editor(uint16_t& key) {
  if (view.cursor_entry == 0) {
    ignore_key();
    return;
  }
  edit_name_text(key, FIELD_EXT, cursor_file_entry().ext, EXT_LENGTH, false);
}

}  // namespace kivo
