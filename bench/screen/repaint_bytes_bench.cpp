// Bytes sent to the terminal by list repaints: a full repaint onto an empty
// terminal, the cursor moving down one entry (its old and new lines
// redrawn), one typed character and one message on a line, at 80 x 25 and
// 132 x 60.  The figures are the renderer's output for the grid before and
// after the repaint; the "bytes" counter is per repaint.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/entries.h"
#include "core/message_codes.h"
#include "console/console.h"
#include "console/headless_backend.h"
#include "screen/list_screen.h"
#include "screen/status_line.h"
#include "console/terminal_output.h"
#include "core/arena.h"
#include "core/state.h"

namespace kivo {
namespace {

uint8_t bcd(int v) { return static_cast<uint8_t>((v / 10) << 4 | v % 10); }

// A screen of the list with one group and as many files as there are rows,
// drawn as start-up draws it.
void draw_list(HeadlessBackend& backend, int columns, int rows) {
  backend.set_size(columns, rows);
  reset_program_state();
  reset_free_stacks();
  console_attach(&backend);
  display.screen_columns = console.columns;
  display.screen_rows = console.rows;
  create_arena_paragraphs(65536);
  session.enhanced_keyboard = true;
  Group& g = level_stack.current_level->groups[level_stack.current_level->group_count++];
  std::memcpy(g.drive, "C:", 3);
  std::memcpy(g.path, "\\HOME\\USER\\", 11);
  std::memcpy(g.name_pattern, "*", 2);
  std::memcpy(g.ext_pattern, ".*", 3);
  for (int i = 0; i < rows; ++i) {
    Handle h = allocate_entry(*level_stack.current_level);
    FileEntry& e = entry_at(h);
    std::memcpy(e.drive, "C:", 3);
    std::string name = "FILE" + std::to_string(i);
    std::memcpy(e.name, name.c_str(), name.size());
    std::memcpy(e.ext, "TXT", 3);
    e.attribute = ATTR_ARCHIVE;
    set_entry_size(e, static_cast<uint64_t>(i % 100) * 100 + 42);
    e.year = bcd(91);
    e.month = bcd(1 + i % 12);
    e.day = bcd(1 + i % 28);
    e.hour = bcd(i % 24);
    e.minute = bcd(i % 60);
    std::memcpy(e.description, "a description of this file", 26);
    ++level_stack.current_level->entry_count;
  }
  view.top_entry = view.cursor_entry = level_stack.current_level->first_entry;
  console.current_attr = profile.colour_table[2];
  scr_clear();
  compute_column_layout();
  draw_status_line(1);
  draw_frame_rules();
  repaint_list();
  draw_key_labels();
}

std::vector<uint16_t> snapshot() {
  return std::vector<uint16_t>(scr_cells(), scr_cells() + console.columns * console.rows);
}

CursorView cursor_view() { return CursorView{console.cursor_column, console.cursor_row, console.cursor_shape}; }

// The pen as the terminal stands after the previous update.
TerminalPen pen_after(const std::vector<uint16_t>& cells) {
  TerminalPen pen;
  CursorView cursor = cursor_view();
  render_changes(nullptr, cells.data(), console.columns, console.rows, &pen, &cursor);
  return pen;
}

void full_repaint(benchmark::State& state) {
  HeadlessBackend backend;
  draw_list(backend, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const std::vector<uint16_t> cells = snapshot();
  size_t bytes = 0;
  for (auto _ : state) {
    TerminalPen pen;
    CursorView cursor = cursor_view();
    std::string out = render_changes(nullptr, cells.data(), console.columns, console.rows, &pen, &cursor);
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

// One change to the list, repainted incrementally, and the bytes it costs.
template <typename Change>
void incremental(benchmark::State& state, Change change) {
  HeadlessBackend backend;
  draw_list(backend, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::vector<uint16_t> before = snapshot();
    TerminalPen pen = pen_after(before);
    change();
    repaint_list();
    const std::vector<uint16_t> after = snapshot();
    state.ResumeTiming();
    CursorView cursor = cursor_view();
    std::string out = render_changes(before.data(), after.data(), console.columns, console.rows, &pen, &cursor);
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["line_cells"] = static_cast<double>(console.columns);
}

void cursor_down(benchmark::State& state) {
  incremental(state, [] {
    // Down and back up, alternately, so that every pass moves one line.
    Handle from = view.cursor_entry;
    Handle to = next_entry(from) != 0 && from == view.top_entry ? next_entry(from) : view.top_entry;
    entry_at(from).repaint = 1;
    entry_at(to).repaint = 1;
    view.cursor_entry = to;
  });
}

void typed_character(benchmark::State& state) {
  int n = 0;
  incremental(state, [&n] {
    Handle record = get_command_record(view.cursor_entry, *level_stack.current_level);
    command_at(record).text[0] = static_cast<char>('a' + n++ % 26);
    editing.field_offset = 1;
    entry_at(view.cursor_entry).repaint = 1;
  });
}

void message_on_line(benchmark::State& state) {
  int n = 0;
  incremental(state, [&n] {
    Handle e = step_forward(view.top_entry, 3);
    set_entry_message(e, n++ % 2 == 0 ? ERR_ACCESS_DENIED : NO_MESSAGE);
  });
}

BENCHMARK(full_repaint)->Args({80, 25})->Args({132, 60});
BENCHMARK(cursor_down)->Args({80, 25})->Args({132, 60});
BENCHMARK(typed_character)->Args({80, 25})->Args({132, 60});
BENCHMARK(message_on_line)->Args({80, 25})->Args({132, 60});

}  // namespace
}  // namespace kivo

BENCHMARK_MAIN();
