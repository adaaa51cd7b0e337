// The list repaint.  Incremental on purpose: while view.top_entry stays where it
// was painted, only entries whose repaint flag is set are drawn again; when
// the top moved every list line is drawn; repaint_all (after a command or a
// resize) rebuilds the whole screen with the geometry taken again.
#include "screen/list_screen.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/up_calls.h"
#include "core/description_texts.h"
#include "core/edit_state.h"
#include "core/entries.h"
#include "console/console.h"
#include "core/host_names.h"
#include "core/utf8_text.h"
#include "dos/dos.h"
#include "screen/description_cells.h"
#include "screen/messages.h"
#include "screen/status_line.h"
#include "core/state.h"

namespace kivo {

ListScreen list_screen;

void reset_list_screen_state() {
  column_layout = ColumnLayout{};
  list_screen = ListScreen{};
}

namespace {

constexpr int MIN_COLUMNS = 80;
constexpr int MIN_ROWS = 25;

// Puts glyph at the column rules of a list row: the one after the
// extension, the one after the command area and, with the description
// shown, the one before it.
void mark_column_rules(int row, uint8_t glyph) {
  const int columns[3] = {column_layout.command_rule_left, column_layout.command_rule,
                          column_layout.show_description ? column_layout.desc_rule_column : 0};
  for (int column : columns) {
    if (column == 0 || column >= display.screen_columns) continue;
    scr_goto(column, row);
    scr_char(glyph);
  }
}

void draw_rule(int row, uint8_t junction) {
  console.current_attr = profile.colour_table[COLOUR_RULE];
  scr_goto(0, row);
  scr_repeat(GLYPH_HORIZONTAL, display.screen_columns);
  if (junction != 0) mark_column_rules(row, junction);
}

// "C1 C:\PATH\*.*" and blanks to the end of the row; a path too long for
// the row is cut at its edge rather than spilling into the next.
void draw_group_header(int i) {
  const Group& g = level_stack.current_level->groups[i];
  char text[3 + sizeof g.drive + sizeof g.path + sizeof g.name_pattern + sizeof g.ext_pattern];
  int n = 0;
  text[n++] = g.drive[0];
  text[n++] = static_cast<char>('1' + i);
  text[n++] = ' ';
  const struct {
    const char* text;
    size_t size;
  } parts[] = {{g.drive, sizeof g.drive},
               {g.path, sizeof g.path},
               {g.name_pattern, sizeof g.name_pattern},
               {g.ext_pattern, sizeof g.ext_pattern}};
  for (const auto& part : parts) {
    size_t length = strnlen(part.text, part.size);
    std::memcpy(text + n, part.text, length);
    n += static_cast<int>(length);
  }
  if (n > display.screen_columns) n = display.screen_columns;
  console.current_attr = profile.colour_table[COLOUR_FIELD];
  scr_goto(0, 2 + i);
  if (profile.options.longnames) {
    // The host directory, as the names below it are host names.
    std::string dos_dir = std::string(g.drive, strnlen(g.drive, sizeof g.drive)) +
                          std::string(g.path, strnlen(g.path, sizeof g.path));
    std::string host = dos_host_path(dos_dir.c_str());
    if (!host.empty()) {
      if (host.back() != '/') host += '/';
      std::string shown = std::string(text, 3) + host +
                          (g.host_pattern[0] != '\0'
                               ? std::string(g.host_pattern, strnlen(g.host_pattern, sizeof g.host_pattern))
                               : std::string(g.name_pattern, strnlen(g.name_pattern, sizeof g.name_pattern)) +
                                     std::string(g.ext_pattern, strnlen(g.ext_pattern, sizeof g.ext_pattern)));
      int used = scr_text_utf8(shown, display.screen_columns);
      scr_repeat(' ', display.screen_columns - used);
      return;
    }
  }
  scr_chars(text, n);
  scr_repeat(' ', display.screen_columns - n);
}

// A list row without an entry: blank, with the column rules standing.
void draw_empty_row(int row) {
  console.current_attr = 0x00;
  scr_goto(0, row);
  scr_repeat(' ', display.screen_columns);
  console.current_attr = profile.colour_table[COLOUR_RULE];
  mark_column_rules(row, GLYPH_VERTICAL);
}

bool screen_too_small() { return display.screen_columns < MIN_COLUMNS || display.screen_rows < MIN_ROWS; }

void take_geometry() {
  scr_geometry();
  display.screen_columns = console.columns;
  display.screen_rows = console.rows;
}

// A terminal shrunk below the smallest screen: say so and wait until it is
// large enough again, rather than quitting and losing pending changes.
// Keys typed meanwhile are discarded.  Returns false when the program was
// asked to end while waiting.
bool wait_for_usable_screen() {
  int shown_columns = -1;
  int shown_rows = -1;
  while (screen_too_small()) {
    if (display.screen_columns != shown_columns || display.screen_rows != shown_rows) {
      console.current_attr = profile.colour_table[COLOUR_FIELD];
      scr_clear();
      show_startup_error(ERR_SCREEN_SIZE);
      shown_columns = display.screen_columns;
      shown_rows = display.screen_rows;
    }
    kbd_wait_timeout(250);
    kbd_flush();
    if (session.quit_requested || scr_termination_requested()) return false;
    scr_take_resize();
    take_geometry();
  }
  return true;
}

}  // namespace

bool take_new_screen_size() {
  take_geometry();
  list_screen.screen_resized = true;
  ++display.repaint_all;
  return !screen_too_small() || wait_for_usable_screen();
}

namespace {

// The whole screen again: geometry, layout, and everything but the list.
// Returns false when the list must not be drawn (the program is ending).
bool rebuild_screen(int& row_of_cursor) {
  const int old_columns = display.screen_columns;
  const int old_rows = display.screen_rows;
  take_geometry();
  bool resized =
      list_screen.screen_resized || display.screen_columns != old_columns || display.screen_rows != old_rows;
  list_screen.screen_resized = false;
  // Resized while commands have the screen: the terminal has moved their
  // output, so the grid no longer knows where its own echoes stand.
  const bool commands_output = scr_in_commands();
  if (resized && commands_output) scr_clear();
  if (screen_too_small()) {
    if (!wait_for_usable_screen()) return false;
    resized = true;
    if (commands_output) scr_clear();  // its notice is not drawn again over the output
  }

  compute_column_layout();
  display.repaint_all = 0;
  view.painted_top_entry = 0;
  const int groups = level_stack.current_level->group_count;
  // A cursor that the smaller screen leaves below the list goes to the top.
  if (row_of_cursor > display.screen_rows - 4) {
    view.cursor_entry = view.top_entry;
    row_of_cursor = groups + 3;
  }
  // Output a command left on the screen is held for the user to read.  After
  // a resize the screen only holds the old list, so there is nothing to
  // hold, unless the screen is still the commands' own: then the terminal
  // may have moved their output anywhere (a lower window scrolls it up),
  // and whether they wrote any can no longer be told, so it is held.
  const bool output_left = resized ? commands_output : screen_has_text() != 0;
  if (profile.options.hold && output_left) {
    show_corner_message(NOTICE_HOLDING, 1);
    // The hold is over: its message leaves the normal screen, where the
    // commands' output stays for the shell after kivo ends.
    clear_corner_message(NOTICE_HOLDING);
  }
  scr_end_commands();
  draw_list_frame();
  return true;
}

}  // namespace

void draw_frame_rules() {
  draw_rule(1, 0);
  draw_rule(display.screen_rows - 3, GLYPH_UP_JUNCTION);
}

void draw_list_frame() {
  console.current_attr = profile.colour_table[COLOUR_FIELD];
  scr_clear();
  scr_goto(0, 0);
  draw_status_line(1);
  draw_frame_rules();
  draw_key_labels();
}

void repaint_list() {
  const int groups = level_stack.current_level->group_count;
  int row_of_cursor = groups + 2 + static_cast<int>(position_of(view.top_entry, view.cursor_entry));
  if (display.repaint_all != 0) {
    if (!rebuild_screen(row_of_cursor)) {
      display.repaint_all = 0;
      display.key_since_repaint = 0;
      return;
    }
  }
  view.list_rows = static_cast<uint16_t>(display.screen_rows - groups - 6);
  // Lines whose metadata a background read has not brought yet are read
  // now; a file found gone leaves the list, and the cursor's row with it.
  if (up_read_pending_entries(view.top_entry, view.list_rows)) {
    row_of_cursor = groups + 2 + static_cast<int>(position_of(view.top_entry, view.cursor_entry));
    view.painted_top_entry = 0;
  }
  draw_status_line(0);

  // view.painted_top_entry 0 means nothing on the screen is trusted, even when
  // the list is empty and view.top_entry is 0 as well.
  const bool all_lines = view.painted_top_entry == 0 || view.painted_top_entry != view.top_entry;
  if (all_lines) {
    for (int i = 0; i < groups; ++i) draw_group_header(i);
    draw_rule(groups + 2, GLYPH_DOWN_JUNCTION);
  }
  Handle e = view.top_entry;
  for (int i = 0; i < view.list_rows; ++i) {
    const int row = groups + 3 + i;
    if (e == 0) {
      if (all_lines) draw_empty_row(row);
      continue;
    }
    FileEntry& entry = entry_at(e);
    if (all_lines || entry.repaint != 0) {
      entry.repaint = 0;
      draw_entry_line(e, row);
    }
    e = entry.next;
  }

  scr_set_cursor_shape(editing.insert_mode ? list_screen.insert_cursor_shape : list_screen.normal_cursor_shape);
  view.painted_top_entry = view.top_entry;
  view.bottom_entry = step_forward(view.top_entry, view.list_rows - 1u);
  if (view.bottom_entry == 0) view.bottom_entry = level_stack.current_level->last_entry;

  int cursor_column = editing.column_table[editing.current_column] + editing.field_offset;
  if (profile.options.longnames && editing.current_column == FIELD_NAME && view.cursor_entry != 0) {
    // Cells, not bytes: the cursor stands after the shown part of the name.
    std::string_view name = host_name_of(entry_at(view.cursor_entry));
    size_t offset = std::min<size_t>(editing.field_offset, name.size());
    size_t start = long_name_window_start(name, offset, column_layout.name_width);
    cursor_column = NAME_COLUMN + static_cast<int>(utf8_display_width(name.substr(start, offset - start)));
  }
  if (editing.current_column == FIELD_COMMAND && view.cursor_entry != 0 &&
      entry_at(view.cursor_entry).command_record != 0) {
    // Cells, as for the name: a command's characters may take more than a
    // byte, or two cells.
    const std::string_view text(command_at(entry_at(view.cursor_entry).command_record).text, COMMAND_LENGTH);
    cursor_column =
        column_layout.command_column +
        static_cast<int>(utf8_display_width(text.substr(0, std::min<size_t>(editing.field_offset, text.size()))));
  }
  if (editing.current_column == FIELD_DESCRIPTION && view.cursor_entry != 0 &&
      description_text(view.cursor_entry) != nullptr) {
    // Cells again: a UTF-8 description's characters may be wide.
    std::vector<std::string> characters = description_characters(view.cursor_entry, entry_at(view.cursor_entry));
    int offset = std::min<int>(editing.field_offset, DESCRIPTION_LENGTH - 1);
    int first = description_first_shown(characters, offset);
    cursor_column = column_layout.desc_column + description_cells(characters, first, offset);
  }
  scr_goto(cursor_column, row_of_cursor);
  scr_place_cursor();
  display.key_since_repaint = 0;
  view.cursor_row = static_cast<uint16_t>(row_of_cursor);
}

}  // namespace kivo
