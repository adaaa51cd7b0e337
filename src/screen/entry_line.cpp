// Drawing one entry line: name, extension, command area, attribute letters,
// size, date, time and description, each cell in the colour of its role, and
// the entry's message over the command area.  The entry is copied once into
// near storage before anything is drawn.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/description_texts.h"
#include "core/edit_state.h"
#include "core/message_codes.h"
#include "core/host_names.h"
#include "core/records.h"
#include "console/console.h"
#include "core/host_names.h"
#include "core/utf8_text.h"
#include "screen/description_cells.h"
#include "screen/list_screen.h"
#include "screen/messages.h"
#include "core/char_class.h"
#include "core/state.h"

namespace kivo {

namespace {

// The entry being drawn, and the colour choices that depend on it.
struct LineContext {
  Handle handle;
  FileEntry entry;
  bool cursor;
  bool clipboard;
  int row;
  int width;
};

void use_colour(int role) { console.current_attr = profile.colour_table[role]; }

// An ordinary cell's colour: its role's, or the cursor line's.
void use_field(const LineContext& line, int role) { use_colour(line.cursor ? COLOUR_CURSOR_LINE : role); }

// A field that can be edited: the changed colour wins over the cursor line.
void use_editable(const LineContext& line, uint16_t changed) {
  if (changed != 0) {
    use_colour(COLOUR_CHANGED);
  } else {
    use_field(line, COLOUR_FIELD);
  }
}

// Writes n bytes at a column of the line, never past its right edge.
void put(const LineContext& line, int column, const void* bytes, int n) {
  if (column >= line.width) return;
  if (column + n > line.width) n = line.width - column;
  scr_goto(column, line.row);
  scr_chars(bytes, n);
}

void put_blanks(const LineContext& line, int column, int n) {
  if (column >= line.width) return;
  if (column + n > line.width) n = line.width - column;
  scr_goto(column, line.row);
  scr_repeat(' ', n);
}

void put_separator(const LineContext& line, int column) {
  use_field(line, COLOUR_SEPARATOR);
  put_blanks(line, column, 1);
}

void put_rule(const LineContext& line, int column) {
  use_field(line, COLOUR_RULE);
  const uint8_t glyph = GLYPH_VERTICAL;
  put(line, column, &glyph, 1);
}

bool beyond_ascii(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<uint8_t>(c) >= 0x80; });
}

// The command area is as wide as the line allows while the cursor is in the
// command column and the text (or the cursor) reaches past the normal width.
int command_area_width(const LineContext& line, const char* text) {
  if (editing.column_table[editing.current_column] != column_layout.command_column)
    return column_layout.command_width;
  const int wide = line.width - column_layout.command_column;
  if (line.cursor && editing.field_offset > column_layout.command_width) return wide;
  if (text != nullptr) {
    for (int i = column_layout.command_width; i < COMMAND_SHOWN; ++i) {
      if (!is_blank(static_cast<uint8_t>(text[i]))) return wide;
    }
  }
  return column_layout.command_width;
}

void draw_command_area(const LineContext& line, const char* text, int w) {
  use_field(line, COLOUR_COMMAND);
  if (text == nullptr) {
    put_blanks(line, column_layout.command_column, w);
    return;
  }
  if (w > COMMAND_SHOWN) w = COMMAND_SHOWN;
  const std::string_view shown(text, COMMAND_SHOWN);
  if (!beyond_ascii(shown)) {
    put(line, column_layout.command_column, text, w);
    return;
  }
  // A command holds UTF-8: its characters at their widths, as a name's.
  if (column_layout.command_column + w > line.width) w = line.width - column_layout.command_column;
  if (w <= 0) return;
  scr_goto(column_layout.command_column, line.row);
  const int used = scr_text_utf8(shown, w);
  if (used < w) put_blanks(line, column_layout.command_column + used, w - used);
}

void draw_attribute_letters(const LineContext& line, int column) {
  static constexpr struct {
    uint8_t bit;
    char letter;
  } LETTERS[] = {{ATTR_ARCHIVE, 'A'}, {ATTR_SYSTEM, 'S'}, {ATTR_HIDDEN, 'H'}, {ATTR_READ_ONLY, 'R'}};
  char text[4];
  for (int i = 0; i < 4; ++i) {
    text[i] = (line.entry.attribute & LETTERS[i].bit) ? LETTERS[i].letter : static_cast<char>(GLYPH_ABSENT);
  }
  use_editable(line, line.entry.attribute_changed);
  put(line, column, text, 4);
  put_separator(line, column + 4);
}

void draw_size_date_time(const LineContext& line) {
  const FileEntry& e = line.entry;
  char text[8];
  if (is_directory_size(e)) {
    std::memcpy(text, " SUB-DIR", 8);
  } else {
    format_size(text, entry_size(e), 8);
  }
  use_field(line, COLOUR_FIELD);
  put(line, column_layout.size_column, text, 8);
  put_separator(line, column_layout.size_column + 8);

  format_bcd(text, &e.month, 1, ' ');
  text[2] = '-';
  format_bcd(text + 3, &e.day, 1, '0');
  text[5] = '-';
  format_bcd(text + 6, &e.year, 1, '0');
  use_editable(line, e.date_changed);
  put(line, column_layout.date_column, text, 8);
  put_separator(line, column_layout.date_column + 8);

  format_bcd(text, &e.hour, 1, ' ');
  text[2] = ':';
  format_bcd(text + 3, &e.minute, 1, '0');
  use_editable(line, e.time_changed);
  put(line, column_layout.time_column, text, 5);
  if (column_layout.show_description) put_separator(line, column_layout.time_column + 5);
}

// A description whose line goes on beyond the field shows "…" in the
// field's last cell, except while the cursor edits it.
void mark_more(const LineContext& line) {
  if (line.entry.description_more == 0) return;
  if (line.cursor && editing.current_column == FIELD_DESCRIPTION) return;
  const int last = column_layout.desc_column + DESCRIPTION_LENGTH - 1;
  if (last >= line.width) return;
  scr_goto(last, line.row);
  scr_text_utf8("\xE2\x80\xA6", 1);
}

void draw_description(const LineContext& line) {
  put_rule(line, column_layout.desc_rule_column);
  if (line.clipboard) {
    use_colour(COLOUR_CLIPBOARD);
  } else {
    use_field(line, COLOUR_SEPARATOR);
  }
  put_blanks(line, column_layout.desc_rule_column + 1, 1);
  if (line.clipboard) {
    use_colour(COLOUR_CLIPBOARD);
  } else if (line.entry.description_changed != 0) {
    use_colour(COLOUR_CHANGED);
  } else {
    use_field(line, COLOUR_DESCRIPTION);
  }
  if (description_text(line.handle) == nullptr) {
    put(line, column_layout.desc_column, line.entry.description, DESCRIPTION_LENGTH);
    mark_more(line);
    return;
  }
  // Characters the field's bytes cannot show, at their width: while the
  // cursor edits a description wider than the field, from where it has
  // scrolled to.
  std::vector<std::string> characters = description_characters(line.handle, line.entry);
  int first = 0;
  if (line.cursor && editing.current_column == FIELD_DESCRIPTION)
    first = description_first_shown(characters, editing.field_offset);
  std::string text;
  for (size_t i = static_cast<size_t>(first); i < characters.size(); ++i) text += characters[i];
  const int width = std::min(DESCRIPTION_LENGTH, line.width - column_layout.desc_column);
  if (width <= 0) return;
  scr_goto(column_layout.desc_column, line.row);
  const int used = scr_text_utf8(text, width);
  if (used < width) put_blanks(line, column_layout.desc_column + used, width - used);
  mark_more(line);
}

// Error messages over the command area; the find command's "Not Found"
// carries the pattern in front of it.  A positive code is a number.
void draw_message(const LineContext& line) {
  const int code = line.entry.message;
  use_colour(COLOUR_MESSAGE);
  if (code > 0) {
    char text[6];
    text[0] = '[';
    format_count(text + 1, code & 0xFF, 3, '0');
    text[4] = ']';
    put(line, column_layout.command_column, text, 5);
    return;
  }
  int k = 0;
  if (code == ERR_NOT_FOUND) {
    const std::string_view pattern(list_screen.find_pattern);
    k = static_cast<int>(pattern.size());
    if (beyond_ascii(pattern)) {
      // A long-name pattern holds UTF-8, as the command it came from.
      scr_goto(column_layout.command_column, line.row);
      k = line.width > column_layout.command_column
              ? scr_text_utf8(pattern, line.width - column_layout.command_column)
              : 0;
    } else {
      put(line, column_layout.command_column, list_screen.find_pattern, k);
    }
    if (line.width - column_layout.command_rule - column_layout.command_column < k)
      k = column_layout.command_width;
  }
  const char* text = error_text(code);
  // The text, then blanks to the end of the command area, no further.  On
  // a screen that shows every column (97 columns up) the area is only a few
  // cells wide and the attribute letters follow it at once: a text longer
  // than the area goes over the description field instead, which has room
  // for every message, so that the rule, the attributes, the size, the date
  // and the time stay.  Narrower screens keep it beside the command area.
  const int length = static_cast<int>(std::strlen(text));
  const bool every_column = column_layout.show_attributes && column_layout.show_description;
  if (every_column && length > column_layout.command_width - k && length <= DESCRIPTION_LENGTH) {
    put(line, column_layout.desc_column, text, length);
    put_blanks(line, column_layout.desc_column + length, DESCRIPTION_LENGTH - length);
    return;
  }
  put(line, column_layout.command_column + k, text, length);
  const int rest = column_layout.command_width - k - length;
  if (rest > 0) put_blanks(line, column_layout.command_column + k + length, rest);
}

// Byte offsets where the grapheme clusters of text start, and its end.
std::vector<size_t> cluster_starts(std::string_view text) {
  std::vector<size_t> starts;
  size_t at = 0;
  while (at < text.size()) {
    starts.push_back(at);
    at += utf8_next_grapheme(text.substr(at)).length;
  }
  starts.push_back(text.size());
  return starts;
}

// The long-name view's one name column.  While the cursor edits it the name
// is shown from where the field has scrolled to; otherwise cut in the middle.
void draw_long_name(const LineContext& line) {
  const FileEntry& e = line.entry;
  std::string dos_form;
  std::string_view name = host_name_of(e);
  if (e.host_name == 0) {
    // Not read in this view (a placeholder): its DOS name.
    dos_form.assign(e.name, strnlen(e.name, NAME_LENGTH));
    if (e.ext[0] != '\0') dos_form.append(1, '.').append(e.ext, strnlen(e.ext, EXT_LENGTH));
    name = dos_form;
  }
  use_editable(line, e.name_changed);
  const int width = column_layout.name_width;
  scr_goto(NAME_COLUMN, line.row);
  int used = 0;
  if (line.cursor && editing.current_column == FIELD_NAME && editing.column_table[FIELD_NAME] != 0) {
    size_t offset = std::min<size_t>(editing.field_offset, name.size());
    used = scr_text_utf8(name.substr(long_name_window_start(name, offset, width)), width);
  } else {
    std::string_view head, tail;
    long_name_cut(name, width, &head, &tail);
    used = scr_text_utf8(head, width);
    if (!tail.empty() || head.size() < name.size()) {
      used += scr_text_utf8("\xE2\x80\xA6", width - used);
      used += scr_text_utf8(tail, width - used);
    }
  }
  if (used < width) put_blanks(line, NAME_COLUMN + used, width - used);
}

}  // namespace

size_t long_name_window_start(std::string_view text, size_t offset, int width) {
  const std::vector<size_t> starts = cluster_starts(text);
  // The cursor's own cell is one more than the text before it.
  for (size_t i = 0; i < starts.size() && starts[i] <= offset; ++i) {
    if (static_cast<int>(utf8_display_width(text.substr(starts[i], offset - starts[i]))) + 1 <= width)
      return starts[i];
  }
  return offset;
}

void long_name_cut(std::string_view name, int width, std::string_view* head, std::string_view* tail) {
  *head = name;
  *tail = {};
  if (static_cast<int>(utf8_display_width(name)) <= width) return;
  const int room = width - 1;  // the "…" takes one cell
  const std::vector<size_t> starts = cluster_starts(name);
  const size_t dot = name.rfind('.');
  const int ext_width =
      dot != std::string_view::npos && dot > 0 ? static_cast<int>(utf8_display_width(name.substr(dot))) : 0;
  // The tail keeps the extension (while that leaves the start a cell) and
  // at least half the room, so that names alike up to their last
  // characters stay apart.
  int tail_budget = std::max(std::min(ext_width, room - 1), room / 2);
  size_t tail_start = name.size();
  int tail_width = 0;
  for (size_t i = starts.size() - 1; i > 0; --i) {
    int w = static_cast<int>(utf8_display_width(name.substr(starts[i - 1], starts[i] - starts[i - 1])));
    if (tail_width + w > tail_budget) break;
    tail_width += w;
    tail_start = starts[i - 1];
  }
  size_t head_end = 0;
  int head_width = 0;
  for (size_t i = 0; i + 1 < starts.size() && starts[i + 1] <= tail_start; ++i) {
    int w = static_cast<int>(utf8_display_width(name.substr(starts[i], starts[i + 1] - starts[i])));
    if (head_width + w > room - tail_width) break;
    head_width += w;
    head_end = starts[i + 1];
  }
  *head = name.substr(0, head_end);
  *tail = name.substr(tail_start);
}

void draw_entry_line(Handle entry, int row) {
  LineContext line;
  line.handle = entry;
  far_copy_to_near(&line.entry, entry, 0, FILE_ENTRY_CLEARED);
  line.cursor = entry == view.cursor_entry;
  line.clipboard = entry == editing.clipboard_entry;
  line.row = row;
  line.width = display.screen_columns;
  const FileEntry& e = line.entry;

  char text[COMMAND_SHOWN];
  const char* command = nullptr;
  if (e.command_record != 0) {
    far_copy_to_near(text, e.command_record, offsetof(CommandRecord, text), COMMAND_SHOWN);
    command = text;
  }

  use_field(line, COLOUR_FIELD);
  const char drive_and_group[2] = {e.drive[0], static_cast<char>('1' + e.group)};
  put(line, 0, drive_and_group, 2);
  put_separator(line, 2);
  if (profile.options.longnames) {
    draw_long_name(line);
  } else {
    use_editable(line, e.name_changed);
    put(line, NAME_COLUMN, e.name, NAME_LENGTH);
    put_separator(line, NAME_COLUMN + NAME_LENGTH);
    use_editable(line, e.ext_changed);
    put(line, EXT_COLUMN, e.ext, EXT_LENGTH);
    put_separator(line, EXT_COLUMN + EXT_LENGTH);
  }
  put_rule(line, column_layout.command_rule_left);
  put_separator(line, column_layout.command_rule_left + 1);

  const int w = command_area_width(line, command);
  draw_command_area(line, command, w);
  if (w <= column_layout.command_width) {
    put_separator(line, column_layout.command_rule - 1);
    put_rule(line, column_layout.command_rule);
    put_separator(line, column_layout.command_rule + 1);
    if (column_layout.show_attributes) draw_attribute_letters(line, column_layout.attr_column);
    if (column_layout.show_details) draw_size_date_time(line);
    if (column_layout.show_description) draw_description(line);
  }
  if (e.message != 0) draw_message(line);
}

}  // namespace kivo
