// One pass of the main loop repaints when needed, refreshes the clock, polls
// the keyboard and hands a key to the field editor.  Where a DOS program would
// busy-poll, this one sleeps until a key arrives or the clock's next second,
// and only when nothing is waiting to be repainted.
#include "startup/main_loop.h"

#include "commands/follow_disk.h"
#include "edit/field_editors.h"
#include "edit/line_editor.h"
#include "edit/key_table.h"
#include "core/edit_state.h"
#include "core/entries.h"
#include "core/message_codes.h"
#include "console/console.h"
#include "console/keys.h"
#include "screen/list_screen.h"
#include "screen/status_line.h"
#include "core/char_class.h"
#include "core/state.h"
#include "lists/background_read.h"

namespace kivo {

MainLoopState main_loop_state;

void reset_main_loop_state() { main_loop_state = MainLoopState{}; }

namespace {

uint16_t fixed_name_column() { return 3; }
uint16_t fixed_ext_column() { return 12; }
uint16_t command_column_now() { return column_layout.command_column; }
uint16_t attribute_column_now() { return column_layout.attr_column; }
uint16_t date_column_now() { return column_layout.date_column; }
uint16_t time_column_now() { return column_layout.time_column; }
uint16_t description_column_now() { return column_layout.desc_column; }

// Column-table value to field editor; tried in this order, first match wins.
struct FieldDispatch {
  uint16_t (*column)();
  void (*editor)(uint16_t& key);
};

constexpr FieldDispatch FIELD_DISPATCH[] = {
    {fixed_name_column, name_editor},
    {fixed_ext_column, extension_editor},
    {command_column_now, command_editor},
    {attribute_column_now, attribute_editor},
    {date_column_now, date_editor},
    {time_column_now, time_editor},
    {description_column_now, description_editor},
};

// While a directory's metadata is still being read: how often the loop
// looks for what arrived.
constexpr int BACKGROUND_POLL_MS = 50;
// Runs taken in at a time, about a tenth of a millisecond's work: a key
// that arrives meanwhile waits no longer than that.
constexpr uint32_t MERGE_RUNS = 16;

// Up to n entries back from h, stopping at the first.
Handle back_from(Handle h, uint32_t n) {
  while (h != 0 && n-- > 0 && entry_at(h).prev != 0) h = entry_at(h).prev;
  return h;
}

// Reads at once the entries a key can bring on screen or edit, before it is
// handed on: a move's new page, or the lines shown and their neighbours (a
// key that edits a line, or steps one line on).  What needs more (a command,
// a new list) waits for the rest itself.
void read_what_a_key_shows(uint16_t key) {
  const uint32_t rows = display.screen_rows;
  const Level& level = *level_stack.current_level;
  const Handle top = view.top_entry != 0 ? view.top_entry : level.first_entry;
  switch (read_before_key(key)) {
    case ReadBefore::PAGE_BACK: read_entries_now(back_from(top, rows), 2 * rows); break;
    case ReadBefore::PAGE_ON: read_entries_now(top, 2 * rows + 1); break;
    case ReadBefore::FIRST_PAGE: read_entries_now(level.first_entry, rows); break;
    case ReadBefore::LAST_PAGE: read_entries_now(back_from(level.last_entry, rows), rows + 1); break;
    case ReadBefore::AROUND_WINDOW: read_entries_now(back_from(top, 1), rows + 2); break;
  }
}

// The status line's total, count and reading progress follow the level's,
// whatever changed them (a background read, a command that waited for one).
void show_totals() {
  const Level& level = *level_stack.current_level;
  const uint32_t counted = read_progress.level != nullptr ? read_progress.counted : UINT32_MAX;
  if (level.total_bytes == main_loop_state.total_shown && level.entry_count == main_loop_state.count_shown &&
      counted == main_loop_state.counted_shown)
    return;
  draw_status_totals();
  main_loop_state.total_shown = level.total_bytes;
  main_loop_state.count_shown = level.entry_count;
  main_loop_state.counted_shown = counted;
}

// Takes in what the background read brought; a list that lost a vanished
// file is drawn again.
void merge_background() {
  if (merge_background_read(MERGE_RUNS)) show_totals();
}

bool repaint_due() { return display.repaint_all != 0 || display.key_since_repaint != 0; }

int milliseconds_to_next_second() {
  TimeOfDay now = sys_time_of_day();
  return (100 - now.hundredths) * 10;
}

// A command line left blank is thrown away when the cursor leaves its entry.
void release_blank_command(Handle entry, Level& level) {
  if (entry == 0) return;
  Handle record = entry_at(entry).command_record;
  if (record == 0) return;
  int width = display.screen_columns - column_layout.command_column - 1;
  if (width > COMMAND_LENGTH) width = COMMAND_LENGTH;
  if (width < 0) width = 0;
  if (all_blank(command_at(record).text, width)) release_command_record(entry, level);
}

}  // namespace

ReadWait show_read_progress() {
  // Over the commands' output (an Enter that ran one first) nothing is drawn.
  if (!scr_in_commands()) {
    draw_status_line(2);
    show_totals();
    scr_update();
  }
  // A terminal closed meanwhile is seen here; keys typed ahead stay waiting.
  const uint16_t key = kbd_peek();
  if (scr_termination_requested()) return ReadWait::END;
  if (key != KEY_ESC) return ReadWait::ON;
  kbd_read();
  return ReadWait::GIVE_UP;
}

void dispatch_key(uint16_t& key) {
  uint16_t column = editing.column_table[editing.current_column];
  if (column == 0) return;
  // A character beyond code page 437 means something only to a field that
  // holds UTF-8 text (a description, a command, or the name in the
  // long-name view); to any other it is nothing, as if never typed.
  const bool takes_text = editing.current_column == FIELD_DESCRIPTION || editing.current_column == FIELD_COMMAND ||
                          (editing.current_column == FIELD_NAME && profile.options.longnames);
  if (key == KEY_TEXT && !takes_text) {
    ignore_key();
    key = 0;
    return;
  }
  for (const FieldDispatch& field : FIELD_DISPATCH) {
    if (field.column() == column) {
      field.editor(key);
      return;
    }
  }
}

void main_loop() {
  while (!session.quit_requested) {
    if (scr_take_resize()) {
      list_screen.screen_resized = true;
      ++display.repaint_all;
    }
    if (display.repaint_all != 0 || (display.key_since_repaint != 0 && main_loop_state.pending_key == 0)) {
      repaint_list();
      // A new layout may have taken away the field the cursor was in.
      if (editing.column_table[editing.current_column] == 0) {
        leave_vanished_field();
        repaint_list();
      }
    }
    if (session.quit_requested) break;
    draw_status_line(2);
    show_totals();

    Handle starting_entry = view.cursor_entry;
    Level* starting_level = level_stack.current_level;

    main_loop_state.pending_key = kbd_peek();
    // A paste cut at a line break says so on the line it was typed on.
    if (kbd_take_paste_cut()) {
      set_entry_message(view.cursor_entry, PASTE_STOPPED);
      display.key_since_repaint = KEY_PASTE_CUT;
      continue;
    }
    const bool idle = main_loop_state.pending_key == 0 && !repaint_due() && !session.quit_requested;
    // What the screen owes goes out before the slower work of an idle
    // moment (watching a large directory, starting the reader threads), so
    // that a large list's first screen never waits for it.
    if (idle) scr_update();
    follow_watch();
    if (idle) {
      // What the background read brought is taken in while no key waits
      // and the screen owes nothing, so that keys never wait for it.
      if (background_read_running()) {
        merge_background();
        if (repaint_due()) continue;
      }
      // A listed directory another program changed is read again now.
      if (follow_disk()) continue;
      int timeout = milliseconds_to_next_second();
      if (background_read_running() && timeout > BACKGROUND_POLL_MS)
        timeout = background_runs_ready() ? 0 : BACKGROUND_POLL_MS;
      main_loop_state.pending_key = kbd_wait_timeout_or(timeout, follow_wait_handle());
      // A key that arrives with a resize is taken after the new layout is
      // drawn, so that it goes to the field the user now sees.
      if (scr_take_resize()) {
        list_screen.screen_resized = true;
        ++display.repaint_all;
        main_loop_state.pending_key = 0;
        continue;
      }
    }

    if ((console.shift_state & 0x0F) != main_loop_state.shift_state_shown) {
      main_loop_state.shift_state_shown = console.shift_state & 0x0F;
      draw_key_labels();
    }

    if (main_loop_state.pending_key != 0) {
      main_loop_state.pending_key = display.key_since_repaint = kbd_read();
      if (background_read_running()) read_what_a_key_shows(main_loop_state.pending_key);
      if (view.cursor_entry != 0 && entry_at(view.cursor_entry).message != 0)
        set_entry_message(view.cursor_entry, 0);
      clear_status_notice();
      const KeyRow* first =
          find_list_key(main_loop_state.pending_key, ListStep::BEFORE_FIELDS, editing.current_column);
      if (first == nullptr) {
        dispatch_key(main_loop_state.pending_key);
      } else if (first->action()) {
        main_loop_state.pending_key = 0;
      }
    }

    if (view.cursor_entry != starting_entry) release_blank_command(starting_entry, *starting_level);
  }
}

}  // namespace kivo
