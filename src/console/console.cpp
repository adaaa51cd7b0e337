// The console layer over a back end.  The grid here is the screen's model:
// every write lands in it, scr_get_cell answers from it, and the back end is
// asked to show it before every wait, sleep or hand-over, so that only the
// cells changed since then need to reach the display.
#include "console/console.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/utf8_text.h"
#include "console/cp437.h"

#include "console/keys.h"

namespace kivo {

ConsoleState console;

namespace {

ConsoleBackend* backend = nullptr;
// Between the first command of a batch and the list's return.
bool in_commands = false;
bool commands_left_text = false;
uint16_t cells[MAX_COLUMNS * MAX_ROWS];
// Beside each cell: 0 while it shows its byte, else the text it shows (an id
// of texts below) or CELL_WIDE_TAIL for the right half of a wide character.
uint32_t cell_texts[MAX_COLUMNS * MAX_ROWS];

// Every character text ever shown, by id - 1.  Ids stay valid for good, so
// that a back end may compare the grid with what it showed before; the
// texts are the characters of names and descriptions on screen, a few
// thousand at most.
std::vector<std::string> texts;
std::unordered_map<std::string, uint32_t> text_ids;

uint32_t text_id(std::string_view text) {
  auto found = text_ids.find(std::string(text));
  if (found != text_ids.end()) return found->second;
  texts.emplace_back(text);
  uint32_t id = static_cast<uint32_t>(texts.size());
  text_ids.emplace(texts.back(), id);
  return id;
}

// A cell about to be written no longer holds half of a wide character: the
// other half becomes a blank, as a terminal makes it.
void break_wide_pair(uint32_t index) {
  if (cell_texts[index] == CELL_WIDE_TAIL && index > 0) {
    cells[index - 1] = static_cast<uint16_t>((cells[index - 1] & 0xFF00) | ' ');
    cell_texts[index - 1] = 0;
  } else if (index + 1 < console.cell_count && cell_texts[index + 1] == CELL_WIDE_TAIL) {
    cells[index + 1] = static_cast<uint16_t>((cells[index + 1] & 0xFF00) | ' ');
    cell_texts[index + 1] = 0;
  }
  cell_texts[index] = 0;
}

// The keyboard buffer, as the BIOS keeps one: a small ring of key codes.
constexpr int KEY_BUFFER_SIZE = 16;
uint16_t key_buffer[KEY_BUFFER_SIZE];
char32_t key_texts[KEY_BUFFER_SIZE];  // the character of each KEY_TEXT
char32_t last_key_text = 0;
int key_head = 0;
int key_count = 0;
// A paste was cut at a line break (KEY_PASTE_CUT) since the last key read.
bool paste_cut = false;

// A key tone has sounded since the keyboard last ran dry.
bool burst_bell_sounded = false;

// Once the program is to end (a hang-up or SIGTERM that came while changes
// are applied), nobody can type any more: every keyboard call answers Esc
// without waiting, so that each screen and prompt on the way out is left as
// Esc leaves it, and the walk can stop and store what it did.  A screen
// that still asks for keys after this many answers would never let go: the
// program ends there and then.
constexpr int ENDING_ANSWERS_LIMIT = 64;
int ending_answers = 0;

bool ending() { return backend != nullptr && backend->termination_requested(); }

// The keys typed before are for a screen that nobody sees any more.
uint16_t ending_answer() {
  key_count = 0;
  if (++ending_answers > ENDING_ANSWERS_LIMIT) backend->release_termination();
  return KEY_ESC;
}

void put_cell(uint32_t index, uint8_t c) {
  if (index >= console.cell_count) return;
  if (cell_texts[index] != 0 || (index + 1 < console.cell_count && cell_texts[index + 1] == CELL_WIDE_TAIL))
    break_wide_pair(index);
  cells[index] = static_cast<uint16_t>(console.current_attr << 8 | c);
}

void clear_texts(uint32_t from, uint32_t to) {
  if (to > console.cell_count) to = console.cell_count;
  if (from < to) std::memset(cell_texts + from, 0, (to - from) * sizeof cell_texts[0]);
}

uint32_t write_index() {
  return static_cast<uint32_t>(console.write_row) * console.columns + console.write_column;
}

// Moves one key from the back end into the buffer when the buffer is empty
// (a paste's cut is kept as a flag, not a key), and refreshes the shift
// state: every keyboard call does this first.
void refresh_keyboard() {
  if (backend == nullptr) return;
  uint16_t key;
  while (key_count == 0 && backend->read_key(key)) {
    if (key == KEY_PASTE_CUT) {
      paste_cut = true;
    } else {
      const int slot = (key_head + key_count) % KEY_BUFFER_SIZE;
      key_buffer[slot] = key;
      key_texts[slot] = key == KEY_TEXT ? backend->key_text() : 0;
      ++key_count;
    }
  }
  console.shift_state = backend->shift_flags();
}

}  // namespace

void console_attach(ConsoleBackend* b) {
  backend = b;
  std::memset(&console, 0, sizeof console);
  console.current_attr = 0x07;
  console.adapter_type = 5;  // behaves as a VGA: colour, 25 to 60 rows
  console.cursor_shape = 0x0607;
  key_head = key_count = 0;
  last_key_text = 0;
  paste_cut = false;
  ending_answers = 0;
  in_commands = false;
  commands_left_text = false;
  burst_bell_sounded = false;
  std::memset(cells, 0, sizeof cells);
  scr_geometry();
  console.write_column = console.cursor_column;
  console.write_row = console.cursor_row;
}

ConsoleBackend* console_backend() { return backend; }
const uint16_t* scr_cells() { return cells; }

void scr_geometry() {
  int columns = 80;
  int rows = 25;
  if (backend != nullptr) backend->get_size(columns, rows);
  // A display larger than the largest screen shows it in its top-left corner.
  if (columns > MAX_COLUMNS) columns = MAX_COLUMNS;
  if (rows > MAX_ROWS) rows = MAX_ROWS;
  if (columns < 1) columns = 1;
  if (rows < 1) rows = 1;
  // The characters' texts go with a new layout of the grid only: the same
  // geometry taken again keeps what the cells show (a command's echo, kept
  // on the screen while the list is laid out again, would otherwise be
  // drawn again as the bytes behind its characters).
  const bool same = console.columns == columns && console.rows == rows;
  console.columns = static_cast<uint16_t>(columns);
  console.rows = static_cast<uint8_t>(rows);
  console.cell_count = static_cast<uint16_t>(columns * rows);
  if (!same) std::memset(cell_texts, 0, sizeof cell_texts);
}

void scr_place_cursor() {
  console.cursor_column = console.write_column;
  console.cursor_row = console.write_row;
}

void scr_set_cursor_shape(uint16_t shape) { console.cursor_shape = shape; }
uint16_t scr_get_cursor_shape() { return console.cursor_shape; }

void scr_resync_cursor() {
  int column = 0;
  int row = 0;
  if (in_commands && backend != nullptr && backend->command_cursor(column, row)) {
    console.cursor_column = static_cast<uint16_t>(column < console.columns ? column : console.columns - 1);
    console.cursor_row = static_cast<uint16_t>(row < console.rows ? row : console.rows - 1);
  }
  console.write_column = console.cursor_column;
  console.write_row = console.cursor_row;
}

void scr_begin_commands() {
  if (!in_commands && backend != nullptr) backend->begin_commands();
  in_commands = true;
  commands_left_text = false;
}

bool scr_in_commands() { return in_commands; }

void scr_child_starts() {
  scr_update();
  if (backend != nullptr) backend->child_starts();
}

void scr_child_ended() {
  if (backend == nullptr) return;
  backend->child_ended();
  int column = 0;
  int row = 0;
  if (!backend->command_cursor(column, row)) return;
  if (column >= console.columns) column = console.columns - 1;
  if (row >= console.rows) row = console.rows - 1;
  if (column != console.cursor_column || row != console.cursor_row) commands_left_text = true;
  // The terminal's cursor now stands below the output; so does the grid's.
  console.cursor_column = console.write_column = static_cast<uint16_t>(column);
  console.cursor_row = console.write_row = static_cast<uint16_t>(row);
  // The display below the child's output is blank; the grid there may still
  // hold what was written before the child ran over it.
  const uint16_t blank = static_cast<uint16_t>(console.current_attr << 8 | ' ');
  for (uint32_t i = static_cast<uint32_t>(row) * console.columns + column; i < console.cell_count; ++i)
    cells[i] = blank;
  clear_texts(static_cast<uint32_t>(row) * console.columns + column, console.cell_count);
}

void scr_child_stopped() {
  if (backend != nullptr) backend->child_stopped();
}

void scr_child_continued() {
  if (backend != nullptr) backend->child_continued();
}

void scr_command_group(int group) {
  if (backend != nullptr) backend->command_group(group);
}

void scr_end_commands() {
  // The cursor goes back below the commands' output first (a corner message
  // moved it): the alternate screen keeps that place for the normal screen,
  // and the shell's prompt comes back there when kivo ends.
  if (in_commands) scr_update();
  if (in_commands && backend != nullptr) backend->end_commands();
  in_commands = false;
  commands_left_text = false;
}

bool scr_commands_left_text() { return commands_left_text; }

void scr_goto(int column, int row) {
  console.write_column = static_cast<uint16_t>(column);
  console.write_row = static_cast<uint16_t>(row);
}

void scr_update() {
  if (backend != nullptr) backend->present(console, cells);
}

void scr_hold_termination() {
  if (backend != nullptr) backend->hold_termination();
}
bool scr_termination_requested() { return backend != nullptr && backend->termination_requested(); }
void scr_release_termination() {
  if (backend != nullptr) backend->release_termination();
}

bool scr_take_resize() { return backend != nullptr && backend->take_resize(); }

void scr_text(const char* s) { scr_chars(s, static_cast<int>(std::strlen(s))); }

void scr_chars(const void* buf, int n) {
  const auto* bytes = static_cast<const uint8_t*>(buf);
  uint32_t index = write_index();
  for (int i = 0; i < n; ++i) put_cell(index + i, bytes[i]);
  if (n > 0) console.write_column = static_cast<uint16_t>(console.write_column + n);
}

void scr_char(uint8_t c) { scr_chars(&c, 1); }

void scr_repeat(uint8_t c, int n) {
  uint32_t index = write_index();
  for (int i = 0; i < n; ++i) put_cell(index + i, c);
  if (n > 0) console.write_column = static_cast<uint16_t>(console.write_column + n);
}

void scr_vrepeat(uint8_t c, int n) {
  uint32_t index = write_index();
  for (int i = 0; i < n; ++i) put_cell(index + static_cast<uint32_t>(i) * console.columns, c);
  if (n > 0) console.write_row = static_cast<uint16_t>(console.write_row + n);
}

void scr_clear() {
  for (uint32_t i = 0; i < console.cell_count; ++i) put_cell(i, ' ');
}

void scr_scroll(int width, int height, int n) {
  int left = console.write_column;
  int top = console.write_row;
  if (left >= console.columns || top >= console.rows || width <= 0 || height <= 0) return;
  if (left + width > console.columns) width = console.columns - left;
  if (top + height > console.rows) height = console.rows - top;
  const uint16_t blank = static_cast<uint16_t>(console.current_attr << 8 | ' ');
  auto row_at = [&](int r) { return cells + static_cast<size_t>(top + r) * console.columns + left; };
  auto texts_at = [&](int r) { return cell_texts + static_cast<size_t>(top + r) * console.columns + left; };
  // Wide characters cut by the window's edges lose their other half first.
  for (int r = 0; r < height; ++r) {
    uint32_t start = static_cast<uint32_t>(top + r) * console.columns + left;
    if (texts_at(r)[0] == CELL_WIDE_TAIL) put_cell(start, ' ');
    if (texts_at(r)[width - 1] != 0 && texts_at(r)[width - 1] != CELL_WIDE_TAIL) put_cell(start + width - 1, ' ');
  }
  int count = n < 0 ? -n : n;
  if (n == 0 || count >= height) {
    for (int r = 0; r < height; ++r) {
      for (int c = 0; c < width; ++c) row_at(r)[c] = blank;
      std::memset(texts_at(r), 0, width * sizeof cell_texts[0]);
    }
    return;
  }
  if (n > 0 && in_commands && backend != nullptr && left == 0 && top == 0 && width == console.columns &&
      height == console.rows)
    backend->scrolled(count);
  auto move_row = [&](int to, int from) {
    std::memmove(row_at(to), row_at(from), width * 2);
    std::memmove(texts_at(to), texts_at(from), width * sizeof cell_texts[0]);
  };
  auto blank_row = [&](int r) {
    for (int c = 0; c < width; ++c) row_at(r)[c] = blank;
    std::memset(texts_at(r), 0, width * sizeof cell_texts[0]);
  };
  if (n > 0) {
    for (int r = 0; r < height - count; ++r) move_row(r, r + count);
    for (int r = height - count; r < height; ++r) blank_row(r);
  } else {
    for (int r = height - 1; r >= count; --r) move_row(r, r - count);
    for (int r = 0; r < count; ++r) blank_row(r);
  }
}

uint16_t scr_get_cell(uint32_t offset) {
  uint32_t index = offset / 2;
  return index < console.cell_count ? cells[index] : 0;
}

void scr_put_cell(uint32_t offset, uint16_t cell) {
  uint32_t index = offset / 2;
  if (index >= console.cell_count) return;
  // A character's text stays while only its attribute changes (blinking).
  if ((cells[index] & 0xFF) != (cell & 0xFF)) break_wide_pair(index);
  cells[index] = cell;
}

const uint32_t* scr_cell_texts() { return cell_texts; }

std::string_view scr_text_of(uint32_t id) {
  return id != 0 && id <= texts.size() ? std::string_view(texts[id - 1]) : std::string_view();
}

int scr_text_utf8(std::string_view text, int max_cells) {
  uint32_t index = write_index();
  int used = 0;
  while (!text.empty() && used < max_cells) {
    Grapheme g = utf8_next_grapheme(text);
    std::string_view piece = text.substr(0, g.length);
    if (g.stand_in || (g.length == 1 && static_cast<uint8_t>(piece[0]) < 0x80)) {
      // Bytes that are not text, and ASCII, are their own code page 437 glyphs.
      for (size_t i = 0; i < piece.size() && used < max_cells; ++i)
        put_cell(index + used++, static_cast<uint8_t>(piece[i]));
    } else {
      if (used + static_cast<int>(g.width) > max_cells) break;
      char32_t first = 0;
      utf8_decode(piece, first);
      int byte = cp437_from_code_point(first);
      const uint32_t lead = index + static_cast<uint32_t>(used);
      // The right half first: writing it must not blank a new left half.
      if (g.width == 2) put_cell(lead + 1, ' ');
      put_cell(lead, byte > 0 ? static_cast<uint8_t>(byte) : '?');
      if (lead < console.cell_count) cell_texts[lead] = text_id(piece);
      if (g.width == 2 && lead + 1 < console.cell_count) cell_texts[lead + 1] = CELL_WIDE_TAIL;
      used += static_cast<int>(g.width);
    }
    text.remove_prefix(g.length);
  }
  console.write_column = static_cast<uint16_t>(console.write_column + used);
  return used;
}

std::string scr_row_utf8(int row) {
  std::string out;
  if (row < 0 || row >= console.rows) return out;
  for (int c = 0; c < console.columns; ++c) {
    uint32_t i = static_cast<uint32_t>(row) * console.columns + c;
    if (cell_texts[i] == CELL_WIDE_TAIL) continue;
    if (cell_texts[i] != 0) {
      out += scr_text_of(cell_texts[i]);
    } else {
      out += cp437_glyph(static_cast<uint8_t>(cells[i] & 0xFF));
    }
  }
  return out;
}

namespace {

// Teletype output of one byte: the rules scr_printf documents.
void teletype(uint8_t c) {
  switch (c) {
    case '\r': console.write_column = 0; return;
    case '\n':
      console.write_column = 0;
      ++console.write_row;
      break;
    case '\t': do { teletype(' ');
      } while (console.write_column % 8 != 0);
      return;
    case '\b':
      if (console.write_column > 0) --console.write_column;
      return;
    case '\a':
      if (backend != nullptr) backend->bell();
      return;
    default:
      if (console.write_column >= console.columns) {
        console.write_column = 0;
        ++console.write_row;
      }
      if (console.write_row >= console.rows) break;
      put_cell(write_index(), c);
      ++console.write_column;
      return;
  }
  // Past the last row: scroll the whole screen up one row.
  while (console.write_row >= console.rows) {
    std::memmove(cells, cells + console.columns, static_cast<size_t>(console.rows - 1) * console.columns * 2);
    std::memmove(cell_texts, cell_texts + console.columns,
                 static_cast<size_t>(console.rows - 1) * console.columns * sizeof cell_texts[0]);
    clear_texts(static_cast<uint32_t>(console.rows - 1) * console.columns, console.cell_count);
    const uint16_t blank = static_cast<uint16_t>(console.current_attr << 8 | ' ');
    for (int col = 0; col < console.columns; ++col) cells[(console.rows - 1) * console.columns + col] = blank;
    --console.write_row;
  }
  if (c != '\n') teletype(c);
}

}  // namespace

void scr_printf(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) return;
  if (n >= static_cast<int>(sizeof text)) n = sizeof text - 1;
  for (int i = 0; i < n; ++i) teletype(static_cast<uint8_t>(text[i]));
  scr_place_cursor();
}

uint16_t kbd_peek() {
  if (ending()) {
    key_count = 0;
    return KEY_ESC;
  }
  refresh_keyboard();
  if (key_count == 0) return 0;
  uint16_t key = key_buffer[key_head];
  return key == 0 ? 0xFFFF : key;
}

uint16_t kbd_read() {
  kbd_wait();
  // The program is to end once the changes are applied: a prompt on the
  // way is answered as if Esc were pressed.
  if (ending() || key_count == 0) return ending_answer();
  uint16_t key = key_buffer[key_head];
  last_key_text = key_texts[key_head];
  key_head = (key_head + 1) % KEY_BUFFER_SIZE;
  --key_count;
  paste_cut = false;  // the key that follows takes a line's message away anyway
  return key;
}

bool kbd_take_paste_cut() {
  refresh_keyboard();
  const bool cut = paste_cut;
  paste_cut = false;
  return cut;
}

void kbd_flush() {
  if (ending()) {
    key_count = 0;
    return;
  }
  while (kbd_peek() != 0) {
    key_head = (key_head + 1) % KEY_BUFFER_SIZE;
    --key_count;
  }
}

void kbd_wait() {
  while (kbd_peek() == 0) {
    burst_bell_sounded = false;  // the keys have all been taken: a burst is over
    scr_update();
    if (backend == nullptr) std::abort();  // nothing could ever arrive
    backend->wait_input(-1);
  }
}

uint16_t kbd_wait_timeout(int timeout_ms) {
  if (ending()) return ending_answer();
  uint16_t key = kbd_peek();
  if (key != 0) return key;
  burst_bell_sounded = false;
  scr_update();
  if (backend != nullptr) backend->wait_input(timeout_ms);
  return kbd_peek();
}

uint16_t kbd_wait_timeout_or(int timeout_ms, int fd) {
  if (backend == nullptr || fd < 0) return kbd_wait_timeout(timeout_ms);
  // Only this wait wakes on it: another (a prompt's) would find it ready
  // again at once, with nobody to take its input.
  backend->set_extra_wake(fd);
  const uint16_t key = kbd_wait_timeout(timeout_ms);
  backend->set_extra_wake(-1);
  return key;
}

bool kbd_store(uint16_t key) {
  if (key_count == KEY_BUFFER_SIZE) return false;
  key_buffer[(key_head + key_count) % KEY_BUFFER_SIZE] = key;
  key_texts[(key_head + key_count) % KEY_BUFFER_SIZE] = 0;
  ++key_count;
  return true;
}

char32_t kbd_text() { return last_key_text; }

bool kbd_detect_enhanced() {
  if (!kbd_store(0x0101)) return false;
  for (int i = 0; i < 16; ++i) {
    if (kbd_peek() == 0) break;
    if (kbd_read() == 0x0101) {
      return true;
    }
  }
  return false;
}

void spk_tone(unsigned frequency, unsigned ms) {
  (void)frequency;  // a terminal has one bell, whatever the pitch
  if (backend != nullptr) backend->bell();
  sys_delay(ms);
}

void spk_key_tone(unsigned frequency, unsigned ms) {
  if (kbd_peek() != 0) {
    if (!burst_bell_sounded && backend != nullptr) backend->bell();
    burst_bell_sounded = true;
    return;
  }
  // The last key of a burst: its bell has sounded already.
  if (burst_bell_sounded) {
    burst_bell_sounded = false;
    return;
  }
  spk_tone(frequency, ms);
}

int sys_delay(unsigned ms) {
  scr_update();
  if (backend != nullptr) backend->sleep_ms(static_cast<int>(ms));
  return 0;
}

TimeOfDay sys_time_of_day() {
  if (backend != nullptr) return backend->time_of_day();
  return TimeOfDay{0, 0, 0, 0};
}

TimeOfDay time_of_day_from_ticks(uint32_t ticks) {
  if (ticks >= 0x1800B0) ticks = 0;
  // H = T * 327,680 / 59,659, rounded: the BIOS tick lasts 59,659/327,680 s.
  uint64_t product = static_cast<uint64_t>(ticks) * 327680;
  uint32_t h = static_cast<uint32_t>(product / 59659);
  if (product % 59659 >= 29829) ++h;
  TimeOfDay t;
  t.hundredths = static_cast<uint8_t>(h % 100);
  t.seconds = static_cast<uint8_t>((h / 100) % 60);
  t.minutes = static_cast<uint8_t>((h / 6000) % 60);
  t.hours = static_cast<uint8_t>(h / 360000);
  return t;
}

int rows_from_bios_byte(int byte) { return byte >= 8 && byte <= 69 ? byte + 1 : 25; }

}  // namespace kivo
