// Drawing one entry line: name, extension, command area, attribute letters,
// size, date, time and description, each cell in the colour of its role, and
// the entry's message over the command area.  The entry is copied once into
// near storage before anything is drawn.
#include <cstring>

#include "core/edit_state.h"
#include "core/message_codes.h"
#include "core/records.h"
#include "console/console.h"
#include "screen/list_screen.h"
#include "screen/messages.h"
#include "core/char_class.h"
#include "core/state.h"

namespace kivo {

namespace {

// The entry being drawn, and the colour choices that depend on it.
struct LineContext {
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

// The command area is as wide as the line allows while the cursor is in the
// command column and the text (or the cursor) reaches past the normal width.
int command_area_width(const LineContext& line, const char* text) {
  if (column_table[current_column] != COMMAND_COLUMN) return column_layout.command_width;
  const int wide = line.width - COMMAND_COLUMN;
  if (line.cursor && field_offset > column_layout.command_width) return wide;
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
    put_blanks(line, COMMAND_COLUMN, w);
    return;
  }
  if (w > COMMAND_SHOWN) w = COMMAND_SHOWN;
  put(line, COMMAND_COLUMN, text, w);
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
  put(line, column_layout.desc_column, line.entry.description, DESCRIPTION_LENGTH);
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
    put(line, COMMAND_COLUMN, text, 5);
    return;
  }
  int k = 0;
  if (code == ERR_NOT_FOUND) {
    k = static_cast<int>(std::strlen(find_pattern));
    put(line, COMMAND_COLUMN, find_pattern, k);
    if (line.width - column_layout.command_rule - COMMAND_COLUMN < k) k = column_layout.command_width;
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
  put(line, COMMAND_COLUMN + k, text, length);
  const int rest = column_layout.command_width - k - length;
  if (rest > 0) put_blanks(line, COMMAND_COLUMN + k + length, rest);
}

}  // namespace

void draw_entry_line(Handle entry, int row) {
  LineContext line;
  far_copy_to_near(&line.entry, entry, 0, FILE_ENTRY_CLEARED);
  line.cursor = entry == view.cursor_entry;
  line.clipboard = entry == clipboard_entry;
  line.row = row;
  line.width = screen_columns;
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
  use_editable(line, e.name_changed);
  put(line, NAME_COLUMN, e.name, NAME_LENGTH);
  put_separator(line, NAME_COLUMN + NAME_LENGTH);
  use_editable(line, e.ext_changed);
  put(line, EXT_COLUMN, e.ext, EXT_LENGTH);
  put_separator(line, EXT_COLUMN + EXT_LENGTH);
  put_rule(line, COMMAND_RULE_LEFT);
  put_separator(line, COMMAND_RULE_LEFT + 1);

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
