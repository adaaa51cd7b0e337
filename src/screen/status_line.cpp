// The status line on row 0 (version, level, byte and file totals, free
// memory, cursor position, clock), the busy marker and the start-up error
// display.
#include "screen/status_line.h"

#include <cstdio>
#include <cstring>

#include "core/entries.h"
#include "console/console.h"
#include "screen/list_screen.h"
#include "screen/messages.h"
#include "core/state.h"

namespace kivo {

StatusLineState status_line_state;

namespace {
std::string notice;
}

void reset_status_line_state() {
  status_line_state = StatusLineState{};
  notice.clear();
}

namespace {

// The fixed text of the line; \xDD is the ▌ separator.
constexpr char TEMPLATE[] = "KIVO V1.10 \xDD Level   \xDD            bytes in      files \xDD File      ";
static_assert(sizeof TEMPLATE - 1 == 66, "the status-line template is 66 characters");

constexpr int LEVEL_COLUMN = 19;
constexpr int BYTES_LAST_COLUMN = 32;
constexpr int COUNT_COLUMN = 43;
constexpr int POSITION_COLUMN = 61;
constexpr int MEMORY_COLUMN = 68;
constexpr int MEMORY_END = 76;  // "Memory " + digits start at MEMORY_END - digits
constexpr int MEMORY_WIDTH = 100;
constexpr int CLOCK_OFFSET = 10;  // from the right edge

void use_status_colour() { console.current_attr = profile.colour_table[COLOUR_STATUS]; }

void write_at(int column, const char* text, int n) {
  scr_goto(column, 0);
  scr_chars(text, n);
}

// Right to left from column 32, a comma before the 4th and 7th digits only:
// a ten-digit total reaches column 21, the separator's place.  A total of
// more digits is shown in units, as the size column shows a large file.
constexpr uint64_t TOTAL_DIGITS_LIMIT = 10000000000;

void draw_total_bytes(uint64_t total) {
  if (total >= TOTAL_DIGITS_LIMIT) {
    char sized[8];
    format_size(sized, total, static_cast<int>(sizeof sized));
    write_at(BYTES_LAST_COLUMN - static_cast<int>(sizeof sized) + 1, sized, static_cast<int>(sizeof sized));
    return;
  }
  char text[16];
  int start = sizeof text;
  int digits = 0;
  do {
    if (digits == 3 || digits == 6) text[--start] = ',';
    text[--start] = static_cast<char>('0' + total % 10);
    total /= 10;
    ++digits;
  } while (total != 0);
  const int n = static_cast<int>(sizeof text) - start;
  write_at(BYTES_LAST_COLUMN - n + 1, text + start, n);
}

// A total still counting (a background read has not brought every size):
// the figure and a "+", at least that much.  Its digits end a column early
// to make room; past eight digits it is in units, rounded down, so that it
// never says more than was counted ("125M+", "4.1T+").
constexpr uint64_t COUNTING_DIGITS_LIMIT = 100000000;

void draw_counting_total(uint64_t total) {
  char text[24];
  int n = 0;
  if (total < COUNTING_DIGITS_LIMIT) {
    char digits[16];
    int start = sizeof digits;
    int count = 0;
    do {
      if (count == 3 || count == 6) digits[--start] = ',';
      digits[--start] = static_cast<char>('0' + total % 10);
      total /= 10;
      ++count;
    } while (total != 0);
    n = static_cast<int>(sizeof digits) - start;
    std::memcpy(text, digits + start, static_cast<size_t>(n));
  } else {
    static const char UNITS[] = "KMGTPE";
    uint64_t unit = 1;
    for (const char* u = UNITS; *u != '\0'; ++u) {
      unit *= 1024;
      const uint64_t whole = total / unit;
      if (whole < 10) {
        const auto tenths = static_cast<uint64_t>(static_cast<unsigned __int128>(total) * 10 / unit);
        n = std::snprintf(text, sizeof text, "%llu.%llu%c", static_cast<unsigned long long>(tenths / 10),
                          static_cast<unsigned long long>(tenths % 10), *u);
        break;
      }
      if (whole < 1024 || u[1] == '\0') {
        n = std::snprintf(text, sizeof text, "%llu%c", static_cast<unsigned long long>(whole), *u);
        break;
      }
    }
  }
  text[n++] = '+';
  write_at(BYTES_LAST_COLUMN - n + 1, text, n);
}

// Whether the current level's total is still counting.
bool counting() {
  return read_progress.level == level_stack.current_level && read_progress.counted < read_progress.entries;
}

// The version's place says how far a background read of the list has come
// while it runs ("Reading 37%"), never 100% before its end.
constexpr int VERSION_WIDTH = 11;

void draw_version_or_reading() {
  if (!counting()) {
    write_at(0, TEMPLATE, VERSION_WIDTH);
    return;
  }
  const uint64_t percent = static_cast<uint64_t>(read_progress.counted) * 100 / read_progress.entries;
  char text[16];
  std::snprintf(text, sizeof text, "Reading %2u%%", static_cast<unsigned>(percent > 99 ? 99 : percent));
  write_at(0, text, VERSION_WIDTH);
}

// Free arena bytes.  Here the arena is far larger than DOS memory ever was:
// a figure too long for the room after the separator starts right after it
// instead of over it.
void draw_free_memory() {
  const char separator[2] = {static_cast<char>(GLYPH_HALF_BLOCK), ' '};
  write_at(MEMORY_COLUMN, separator, 2);
  const uint64_t free_bytes = (static_cast<uint64_t>(arena.arena_last) + 1 - arena.mem_fnext) * PARAGRAPH;
  char text[32];
  const int n = std::snprintf(text, sizeof text, "Memory %llu", static_cast<unsigned long long>(free_bytes));
  const int digits = n - 7;
  int column = MEMORY_END - digits;
  if (column < MEMORY_COLUMN + 2) column = MEMORY_COLUMN + 2;
  write_at(column, text, n);
}

void draw_clock() {
  const TimeOfDay now = sys_time_of_day();
  if (now.seconds == status_line_state.clock_second) return;
  char text[10];
  text[0] = static_cast<char>(GLYPH_HALF_BLOCK);
  text[1] = ' ';
  text[2] = now.hours >= 10 ? static_cast<char>('0' + now.hours / 10) : ' ';
  text[3] = static_cast<char>('0' + now.hours % 10);
  text[4] = ':';
  text[5] = static_cast<char>('0' + now.minutes / 10);
  text[6] = static_cast<char>('0' + now.minutes % 10);
  text[7] = ':';
  text[8] = static_cast<char>('0' + now.seconds / 10);
  text[9] = static_cast<char>('0' + now.seconds % 10);
  write_at(console.columns - CLOCK_OFFSET, text, 10);
  status_line_state.clock_second = now.seconds;
}

// A count in the status line's four places.  Lists can hold far more than
// 9,999 entries; cutting the high digits would show 100,000 files as 0000,
// so larger counts are shown in thousands or millions instead (" 12K").
void format_status_count(char* out, uint32_t value) {
  if (value <= 9999) {
    format_count(out, static_cast<int>(value), 4, ' ');
    return;
  }
  char unit = 'K';
  uint32_t scaled = value / 1000;
  if (scaled > 999) {
    unit = 'M';
    scaled = value / 1000000;
  }
  format_count(out, static_cast<int>(scaled), 3, ' ');
  out[3] = unit;
  out[4] = '\0';
}

// From after the version to before the clock, cut to that room.
void draw_notice() {
  constexpr int NOTICE_COLUMN = 13;
  const int room = console.columns - CLOCK_OFFSET - NOTICE_COLUMN - 1;
  scr_goto(NOTICE_COLUMN, 0);
  scr_repeat(' ', room);
  const int n = static_cast<int>(notice.size()) < room ? static_cast<int>(notice.size()) : room;
  write_at(NOTICE_COLUMN, notice.data(), n);
}

void draw_total_and_count() {
  draw_version_or_reading();
  if (counting()) {
    draw_counting_total(level_stack.current_level->total_bytes);
  } else {
    draw_total_bytes(level_stack.current_level->total_bytes);
  }
  char count[5];
  format_status_count(count, level_stack.current_level->entry_count);
  write_at(COUNT_COLUMN, count, 4);
}

void draw_position() {
  if (!notice.empty()) return;
  char text[5];
  const Handle first = level_stack.current_level->first_entry;
  format_status_count(text, position_of(first, view.cursor_entry));
  write_at(POSITION_COLUMN, text, 4);
}

}  // namespace

void draw_status_line(int mode) {
  const uint16_t column = console.write_column;
  const uint16_t row = console.write_row;
  const uint8_t attr = console.current_attr;
  use_status_colour();
  if (mode == 1) {
    scr_goto(0, 0);
    scr_repeat(' ', console.columns);
    write_at(0, TEMPLATE, sizeof TEMPLATE - 1);
    const char level = static_cast<char>('0' + level_stack.current_level_number);
    write_at(LEVEL_COLUMN, &level, 1);
    draw_total_and_count();
    if (console.columns >= MEMORY_WIDTH) draw_free_memory();
    if (!notice.empty()) draw_notice();
  }
  if (mode == 1 || mode == 2) draw_clock();
  if (mode != 2) draw_position();
  // The status line is drawn between other output; it leaves the write
  // position and colour as it found them.
  scr_goto(column, row);
  console.current_attr = attr;
}

void draw_status_totals() {
  const uint16_t column = console.write_column;
  const uint16_t row = console.write_row;
  const uint8_t attr = console.current_attr;
  use_status_colour();
  if (!notice.empty()) {
    // A notice stands over the totals; the whole line comes back after it.
    draw_version_or_reading();
  } else {
    // The total's room as the template has it first: a total in units is
    // shorter than the digits it replaces.
    constexpr int TOTAL_FIRST_COLUMN = 21;
    write_at(TOTAL_FIRST_COLUMN, TEMPLATE + TOTAL_FIRST_COLUMN, BYTES_LAST_COLUMN - TOTAL_FIRST_COLUMN + 1);
    draw_total_and_count();
  }
  scr_goto(column, row);
  console.current_attr = attr;
}

void set_status_notice(const std::string& text) {
  notice = text;
  draw_status_line(1);
}

void clear_status_notice() {
  if (notice.empty()) return;
  notice.clear();
  draw_status_line(1);
}

const std::string& status_notice() { return notice; }

void mark_busy() {
  if (view.cursor_entry != 0) entry_at(view.cursor_entry).repaint = 1;
  if (view.cursor_row >= console.rows) return;
  const uint32_t start = static_cast<uint32_t>(view.cursor_row) * console.columns;
  for (uint32_t i = start; i < start + console.columns; ++i) {
    scr_put_cell(i * 2, static_cast<uint16_t>(scr_get_cell(i * 2) | 0x8000));
  }
  // The work that follows neither waits nor sleeps, so nothing else would
  // show the marker before the line is drawn again.
  scr_update();
}

void show_startup_error(int code) {
  uint16_t column = console.write_column;
  uint16_t row = console.write_row;
  scr_goto(0, 2);
  scr_repeat(' ', console.columns);
  scr_goto(0, 2);
  scr_text(error_text(code));
  if (profile.options.sound) {
    spk_tone(900, 250);
  } else {
    sys_delay(250);
  }
  kbd_flush();
  scr_goto(column, row);
}

}  // namespace kivo
