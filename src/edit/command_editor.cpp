// The command field: the entry's pending command line.  Its record is fetched
// (or made) on every key so that typing always has somewhere to go; a record
// left blank is released by the main loop when the cursor leaves the entry.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/edit_state.h"
#include "edit/field_common.h"
#include "edit/field_editors.h"
#include "edit/line_editor.h"
#include "edit/moves.h"
#include "edit/text_primitives.h"
#include "core/entries.h"
#include "console/console.h"
#include "console/cp437.h"
#include "console/keys.h"
#include "core/utf8_text.h"
#include "screen/list_screen.h"
#include "core/state.h"

namespace kivo {

namespace {

// The command field holds UTF-8, since commands go to the shell and the
// host in it: a character beyond ASCII is stored as its UTF-8 bytes (one of
// code page 437 as the character it shows), and where the field holds any,
// the cursor (a byte offset) stands at a character's start and moves,
// deletes and overtypes whole characters.  On ASCII text the field is the
// one-byte-a-place field the others are.
std::string typed_command_text(uint16_t key) {
  char bytes[4];
  int n = 0;
  if (key == KEY_TEXT) {
    n = utf8_encode(kbd_text(), bytes);
  } else {
    const uint8_t c = char_code(key);
    if (c >= 0x20 && c < 0x7F) return std::string(1, static_cast<char>(c));
    if (c >= 0x80 && scan_code(key) == 0) n = utf8_encode(cp437_code_point(c), bytes);
  }
  return std::string(bytes, static_cast<size_t>(n > 0 ? n : 0));
}

bool beyond_ascii(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<uint8_t>(c) >= 0x80; });
}

size_t start_after(const std::vector<size_t>& starts, size_t p) {
  for (size_t s : starts)
    if (s > p) return s;
  return starts.back();
}

// The field's text without its trailing blanks' room: the bytes up to the
// last that is not a blank.
size_t used_length(std::string_view text) {
  size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return n;
}

// The keys of a field that holds characters beyond ASCII, or gets one.
void edit_utf8_command(uint16_t& key, CommandRecord& record, const TextField& field, TextKey k,
                       const std::string& typed, const TypedCharacter& last) {
  std::string text(record.text, COMMAND_LENGTH);
  const size_t reach = static_cast<size_t>(field.reach);
  const std::vector<size_t> starts = utf8_grapheme_starts(text);
  const size_t p = utf8_grapheme_start_at(starts, std::min<size_t>(editing.field_offset, reach - 1));
  // Past the command area the line is drawn to the screen's edge.
  auto move = [&](size_t offset) {
    editing.field_offset = static_cast<uint16_t>(offset);
    if (editing.field_offset > column_layout.command_width) repaint_entry(view.cursor_entry);
    consume(key);
  };
  auto store = [&](std::string changed, size_t offset) {
    changed.resize(COMMAND_LENGTH, ' ');
    std::memcpy(record.text, changed.data(), COMMAND_LENGTH);
    repaint_entry(view.cursor_entry);
    move(offset);
  };
  switch (k) {
    case TEXT_LEFT: move(p > 0 ? utf8_grapheme_start_at(starts, p - 1) : 0); return;
    case TEXT_RIGHT: {
      const size_t next = start_after(starts, p);
      move(next < reach ? next : p);
      return;
    }
    case TEXT_DELETE: store(text.erase(p, start_after(starts, p) - p), p); return;
    case TEXT_BACKSPACE: {
      // One character left (not before the start), then deleted there.
      const size_t before = p > 0 ? utf8_grapheme_start_at(starts, p - 1) : 0;
      store(text.erase(before, start_after(starts, before) - before), before);
      return;
    }
    case TEXT_NONE: break;
    default: {
      // The word moves, End and blanking stop at blanks, which are
      // characters' starts.
      const int offset = apply_text_key(field, k, static_cast<int>(p), ' ', editing.insert_mode);
      const size_t at = utf8_grapheme_start_at(utf8_grapheme_starts(std::string_view(record.text, COMMAND_LENGTH)),
                                               static_cast<size_t>(offset));
      if (text_key_changes(k))
        store(std::string(record.text, COMMAND_LENGTH), at);
      else
        move(at);
      return;
    }
  }
  // A character that takes no cell of its own (a combining accent) joins the
  // character before the cursor, in either mode; where it would join
  // nothing it is not taken.  After a character or mark refused for want of
  // room it is refused too: a joiner or accent that fits where its longer
  // character did not would join the character before instead.
  std::string joined = text;
  joined.insert(p, typed);
  const std::vector<size_t> now = utf8_grapheme_starts(joined);
  const bool joins = p > 0 && std::find(now.begin(), now.end(), p) == now.end();
  if (!joins && utf8_next_grapheme(typed).stand_in) {
    ignore_key();
    return;
  }
  const size_t used = used_length(text);
  // Overtyping replaces the whole character under the cursor.
  const size_t replaced = !joins && editing.insert_mode == 0 && p < used ? start_after(starts, p) - p : 0;
  // Every character must stay within reach, and the cursor after it.
  if (std::max(used, p) - replaced + typed.size() > reach || p + typed.size() >= reach ||
      (joins && last.refused)) {
    refuse(key);
    note_typed(-1, true);
    return;
  }
  text.replace(p, replaced, typed);
  store(text, p + typed.size());
  note_typed(static_cast<int>(joins ? utf8_grapheme_start_at(now, p) : p), false);
}

void edit_command_text(uint16_t& key, CommandRecord& record, const TypedCharacter& last) {
  // The cursor runs to the screen's right edge; deletions close the gap
  // over the whole text.
  const int editable =
      std::clamp(static_cast<int>(display.screen_columns) - column_layout.command_column, 1, COMMAND_LENGTH);
  const TextField field{record.text, COMMAND_LENGTH, editable};
  const TextKey k = text_key_of(key);
  const std::string typed = k == TEXT_NONE ? typed_command_text(key) : std::string();
  if (k == TEXT_NONE && typed.empty()) {
    ignore_key();
    return;
  }
  if (typed.size() > 1 || beyond_ascii(std::string_view(record.text, COMMAND_LENGTH))) {
    edit_utf8_command(key, record, field, k, typed, last);
    return;
  }
  const uint8_t c = k == TEXT_NONE ? static_cast<uint8_t>(typed[0]) : char_code(key);
  // A full field refuses the character with the tone: typed on, it would
  // push the last character out or overwrite it, and Enter would run a
  // command other than the one typed.
  if (k == TEXT_NONE && !text_type_fits(field, editing.field_offset, editing.insert_mode)) {
    refuse(key);
    note_typed(-1, true);
    return;
  }
  const int place = editing.field_offset;
  editing.field_offset = static_cast<uint16_t>(
      apply_text_key(field, k, editing.field_offset, static_cast<char>(c), editing.insert_mode));
  if (k == TEXT_NONE) note_typed(place, false);
  if (text_key_changes(k)) repaint_entry(view.cursor_entry);
  // Past the command area the line is drawn to the screen's edge from this
  // key on, not only from the next one.
  if (editing.field_offset > column_layout.command_width) repaint_entry(view.cursor_entry);
  consume(key);
}

}  // namespace

void command_editor(uint16_t& key) {
  if (view.cursor_entry == 0) {
    ignore_key();
    return;
  }
  // With the arena exhausted the entry shows "Insufficient Internal Memory";
  // the keys that need no record still work, so the user is never locked in.
  const TypedCharacter last = take_last_typed();
  Handle record = get_command_record(view.cursor_entry, *level_stack.current_level);
  if (editing.field_offset > column_layout.command_width) repaint_entry(view.cursor_entry);

  if (field_leading_keys(key, FIELD_COMMAND)) return;
  if (passed_on_keys(key)) return;
  if (record == 0) {
    consume(key);  // the message still has to be drawn
    return;
  }
  edit_command_text(key, command_at(record), last);
}

}  // namespace kivo
