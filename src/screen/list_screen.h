// The file-list screen: the column layout for the screen width and options,
// the incremental list repaint, the frame rules, and the small formatting
// helpers shared with the status line.
//
// Screen rows (R rows, G groups): 0 status line, 1 rule, 2 .. G + 1 group
// headers, G + 2 rule with down junctions, G + 3 .. R - 4 entry lines,
// R - 3 rule with up junctions, R - 2 and R - 1 function-key labels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/arena.h"

namespace kivo {

// Code page 437 glyphs the list screen draws with.
constexpr uint8_t GLYPH_HORIZONTAL = 0xC4;     // ─
constexpr uint8_t GLYPH_VERTICAL = 0xB3;       // │
constexpr uint8_t GLYPH_DOWN_JUNCTION = 0xC2;  // ┬
constexpr uint8_t GLYPH_UP_JUNCTION = 0xC1;    // ┴
constexpr uint8_t GLYPH_ABSENT = 0xFA;         // · for a clear attribute bit
constexpr uint8_t GLYPH_HALF_BLOCK = 0xDD;     // ▌ field separator

// Columns of every entry line in the 8.3 view; the long-name view keeps
// NAME_COLUMN and moves the rest (command_rule_left, command_column).
constexpr int NAME_COLUMN = 3;
constexpr int EXT_COLUMN = 12;
constexpr int COMMAND_RULE_LEFT = 16;  // the │ between extension and command
constexpr int COMMAND_COLUMN = 18;
// The long-name view's name column at 80 columns and the command field
// beside it: neither is narrower while the screen leaves them the room.
constexpr int LONG_NAME_MIN = 24;
constexpr int LONG_COMMAND_MIN = 20;
// Only this much of a command text is ever shown or tested.
constexpr int COMMAND_SHOWN = 122;

// Indexes of the profile's colour_table by role.
enum ColourRole {
  COLOUR_STATUS = 0,
  COLOUR_RULE = 1,
  COLOUR_FIELD = 2,
  COLOUR_COMMAND = 3,
  COLOUR_MESSAGE = 4,
  COLOUR_KEY_NUMBER = 5,
  COLOUR_KEY_LABEL = 6,
  COLOUR_DESCRIPTION = 8,
  COLOUR_SEPARATOR = 9,
  COLOUR_CURSOR_LINE = 10,
  COLOUR_CHANGED = 11,
  COLOUR_CLIPBOARD = 12,
};

// Where each column of an entry line sits (screen columns from 0; 0 for a
// column not shown) and which optional columns show, set by
// compute_column_layout for the screen width and the options.
struct ColumnLayout {
  uint16_t name_width = 0;                         // the long-name view's name column (0 in the 8.3 view)
  uint16_t command_rule_left = COMMAND_RULE_LEFT;  // the │ before the command area
  uint16_t command_column = COMMAND_COLUMN;        // where the command area starts
  uint16_t command_rule = 0;
  uint16_t command_width = 0;
  uint16_t attr_column = 0;
  uint16_t size_column = 0;
  uint16_t date_column = 0;
  uint16_t time_column = 0;
  uint16_t desc_rule_column = 0;
  uint16_t desc_column = 0;
  bool show_description = false;
  bool show_attributes = false;
  bool show_details = false;
};
extern ColumnLayout column_layout;

// The find command's pattern: up to 12 characters, terminated.
constexpr int FIND_PATTERN_LENGTH = 12;
// In the long-name view the pattern is kept as typed, up to this long.
constexpr int LONG_FIND_PATTERN_LENGTH = 64;

// What the list screen keeps besides its layout.
struct ListScreen {
  // Cursor shapes the repaint uses (normal and insert mode); start-up sets
  // them for the adapter.
  uint16_t normal_cursor_shape = 0x0B0C;
  uint16_t insert_cursor_shape = 0x060C;
  // The last pattern of the find command: shown in front of its "Not Found"
  // message; empty until a find has run.
  char find_pattern[LONG_FIND_PATTERN_LENGTH + 1] = {};
  // Set by the main loop when the terminal changed size, together with a
  // full repaint request: the screen then holds only the old list, never a
  // command's output, so the full repaint has nothing to hold for the user.
  bool screen_resized = false;
};
extern ListScreen list_screen;

void reset_list_screen_state();

// Sets the layout and column_table from screen_columns, the show_attr and
// show_dscr options and alter_mode.
void compute_column_layout();
// The display's new size, taken for a screen drawn over the list (help):
// waits while it is too small, as the list does, and has the list rebuilt
// at that size when it comes back.  False when the program is to end.
bool take_new_screen_size();
// Brings the list screen up to date: only flagged lines while view.top_entry
// stays put, every list line when it moved, the whole screen (geometry taken
// again) when repaint_all is set.  Clears key_since_repaint and repaint_all.
void repaint_list();
void draw_frame_rules();
// The list screen's frame on a cleared screen: status line, rules and key
// labels, the rows between them left for the list's repaint.  Drawn after
// the commands' screen, and after a screen drawn over the list (help).
void draw_list_frame();
// Draws one entry's line on a screen row, from a copy of the entry.
void draw_entry_line(Handle entry, int row);
// The long-name view's name field while it is edited: the byte where the
// shown part of text starts, so that the cursor at byte offset stays
// inside width cells (the field scrolls sideways).
size_t long_name_window_start(std::string_view text, size_t offset, int width);
// The name shown in width cells: whole when it fits, else cut in the middle
// with "…", keeping its start and its extension (from the last dot).
// Returns the two kept pieces.
void long_name_cut(std::string_view name, int width, std::string_view* head, std::string_view* tail);
// The first character on the screen that is not 00h, blank or FFh, or 0.
uint8_t screen_has_text();
// Writes message `index` in the bottom-right corner, blinking; with wait = 1
// waits for a key and returns its code.
uint16_t show_corner_message(int index, int wait);
// Blanks the corner where message `index` was shown (and the character
// after it that the wait wrote).
void clear_corner_message(int index);
// Right-aligned decimal text of width characters into out (terminated).
// Higher digits that do not fit are dropped; 0 gives only fill characters.
char* format_count(char* out, int value, int width, char fill);
// 2n digit characters from n packed BCD bytes (not terminated).  Unless fill
// is '0', leading zeros become fill; the last digit always stays.
void format_bcd(char* out, const uint8_t* bytes, int n, char fill);
// A byte count right-aligned in width characters (not terminated): the
// digits while they fit, else the count in binary units rounded up as ls -h
// rounds (one decimal below 10: 4.4G, 120G, 1.2T).  width is at least 4.
void format_size(char* out, uint64_t bytes, int width);

}  // namespace kivo
