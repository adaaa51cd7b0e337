// The console layer: a grid of character cells with one attribute byte each,
// a write position where all output starts, a hardware cursor that moves only
// when asked, a keyboard of 16-bit BIOS key codes with a shift-state word, a
// tone, a delay and the time of day.  Every other part of the program reaches
// the screen and keyboard through these operations only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/backend.h"
#include "console/keys.h"

namespace kivo {

constexpr int MAX_COLUMNS = 132;
constexpr int MAX_ROWS = 60;

// The grid's geometry, where output goes, the cursor and the shift state.
// console_attach zeroes it and sets the starting values.
struct ConsoleState {
  uint16_t columns;
  uint8_t rows;
  uint16_t cell_count;  // columns * rows
  uint8_t current_attr;
  uint16_t write_column;
  uint16_t write_row;
  uint16_t cursor_column;
  uint16_t cursor_row;
  uint16_t cursor_shape;
  // Always 5, a VGA (colour, 25 to 60 rows): it stays because start-up
  // picks the cursor shapes by it and the diagnostics line shows it.
  uint8_t adapter_type;
  uint16_t shift_state;
};

extern ConsoleState console;

// Binds the back end and runs the one-time start-up steps (geometry, write
// position at the cursor).  Must be called before any other operation.
void console_attach(ConsoleBackend* backend);
ConsoleBackend* console_backend();
// The grid, for back ends and tests: columns x rows words.
const uint16_t* scr_cells();

// Screen geometry and cursor.
void scr_geometry();
void scr_place_cursor();
void scr_set_cursor_shape(uint16_t shape);
uint16_t scr_get_cursor_shape();
// The write position := the cursor; after a command the cursor is first
// taken from where the child left it, when the display can tell.
void scr_resync_cursor();
void scr_goto(int column, int row);  // sets the write position
// Sends changed cells to the display now (the back end also does this before
// every wait, sleep and hand-over).
void scr_update();
// True once after the display changed size.
bool scr_take_resize();

// Hang-ups and termination requests held while changes are applied (see
// ConsoleBackend::hold_termination).  While one is waiting, keyboard waits
// end at once and every key the keyboard calls give is Esc.
void scr_hold_termination();
bool scr_termination_requested();
void scr_release_termination();

// Running commands: the display's own screen for the batch, its normal modes
// around each child.  scr_child_ended also takes the cursor from where the
// child left it and blanks the grid from there on, so that what is written
// next lands below the child's output.  scr_commands_left_text says whether
// a child moved the cursor (wrote something) since the batch began.
void scr_begin_commands();
bool scr_in_commands();
void scr_child_starts();
void scr_child_ended();
void scr_end_commands();
// Around kivo's own stop while a child it started is stopped (job control).
void scr_child_stopped();
void scr_child_continued();
// The process group of the command now running, 0 once it has ended (see
// ConsoleBackend::command_group).
void scr_command_group(int group);
bool scr_commands_left_text();

// Writing, at the write position in current_attr.
void scr_text(const char* s);
void scr_chars(const void* buf, int n);
void scr_char(uint8_t c);
void scr_repeat(uint8_t c, int n);
void scr_vrepeat(uint8_t c, int n);
void scr_clear();
void scr_scroll(int width, int height, int n);
uint16_t scr_get_cell(uint32_t offset);
void scr_put_cell(uint32_t offset, uint16_t cell);
void scr_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Characters beyond the grid's bytes.  UTF-8 text is written as grapheme
// clusters, each in the cells of its display width: a cell then shows a
// character's text rather than its byte (which holds the character's code
// page 437 byte, or '?', for whoever reads bytes), and the right half of a
// wide character is marked CELL_WIDE_TAIL.  Bytes that are not text, and
// control characters, are written as their code page 437 glyphs, one cell
// each.  Writing over either half of a wide character blanks the other.
constexpr uint32_t CELL_WIDE_TAIL = 0xFFFFFFFFu;
// Writes at most max_cells cells of text at the write position (a wide
// character that would not fit whole is left out) and returns how many.
int scr_text_utf8(std::string_view text, int max_cells);
// Per cell: 0 (its byte), a text id, or CELL_WIDE_TAIL; the grid's layout.
const uint32_t* scr_cell_texts();
// The text of an id (empty for 0 and CELL_WIDE_TAIL).
std::string_view scr_text_of(uint32_t id);
// A row as the display shows it, in UTF-8 (for tests and measurements).
std::string scr_row_utf8(int row);

// Keyboard.
uint16_t kbd_peek();
uint16_t kbd_read();
void kbd_flush();
// The character of the KEY_TEXT that kbd_read gave last.
char32_t kbd_text();
// True once when a paste was cut at a line break after the keys read so
// far (KEY_PASTE_CUT); a key read since takes it back, as it would the
// message that says so.
bool kbd_take_paste_cut();
void kbd_wait();
// Waits at most timeout_ms for a key (the main loop's idle sleep); returns
// kbd_peek() afterwards.
uint16_t kbd_wait_timeout(int timeout_ms);
// The same, and it also ends when the descriptor fd has input (-1: none).
uint16_t kbd_wait_timeout_or(int timeout_ms, int fd);
// The enhanced keyboard test: pushes 0101h and reads until it comes back.
bool kbd_detect_enhanced();
// Puts a key code into the keyboard buffer as the BIOS store service does.
bool kbd_store(uint16_t key);

// Speaker, delay and clock.
void spk_tone(unsigned frequency, unsigned ms);
// The tone that answers a key (a refused key, a beep-mode change).  While
// more keys are already waiting (a paste, type-ahead) it does not wait out
// its length, and the burst sounds only its first bell: a pasted line of
// refused keys would otherwise stall the program for seconds.
void spk_key_tone(unsigned frequency, unsigned ms);
int sys_delay(unsigned ms);
TimeOfDay sys_time_of_day();
// The BIOS rule for turning a tick count into a time of day.
TimeOfDay time_of_day_from_ticks(uint32_t ticks);
// The BIOS rule for the rows byte: 8..69 gives byte + 1 rows, else 25.
int rows_from_bios_byte(int byte);

}  // namespace kivo
