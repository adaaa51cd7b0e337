// Levels.  Each level keeps its view (top, bottom and cursor entries) while
// another one is current.  A level that another level's description rewrite
// made stale is read again when it becomes current.  Opening a level copies
// the current level's record (so it keeps the sort key) without its lists;
// a level that cannot be built is given up and leaves nothing behind.
#include "commands/level_commands.h"

#include <cstring>

#include "commands/list_commands.h"
#include "core/char_class.h"
#include "core/message_codes.h"
#include "core/state.h"
#include "core/edit_state.h"
#include "core/entries.h"
#include "lists/file_list.h"
#include "screen/status_line.h"

namespace kivo {

namespace {

void save_view() {
  Level& level = *level_stack.current_level;
  level.saved_top = view.top_entry;
  level.saved_bottom = view.bottom_entry;
  level.saved_cursor = view.cursor_entry;
}

void restore_view() {
  const Level& level = *level_stack.current_level;
  view.top_entry = level.saved_top != 0 ? level.saved_top : level.first_entry;
  view.bottom_entry = level.saved_bottom != 0 ? level.saved_bottom : level.last_entry;
  view.cursor_entry = level.saved_cursor != 0 ? level.saved_cursor : level.first_entry;
  view.painted_top_entry = 0;
}

void make_current(int number) {
  level_stack.current_level = &level_stack.levels[number];
  level_stack.current_level_number = static_cast<uint16_t>(number);
}

// The next active number from the current one in steps of step (wrapping);
// the current level itself when it is the only one.
int next_active(int step) {
  int k = level_stack.current_level_number;
  for (int i = 0; i < LEVEL_COUNT; ++i) {
    k = (k + step + LEVEL_COUNT) % LEVEL_COUNT;
    if (level_stack.level_active[k]) return k;
  }
  return level_stack.current_level_number;
}

int switch_to(int number) {
  save_view();
  make_current(number);
  restore_view();
  Level& level = *level_stack.current_level;
  if (level.stale_group != 0) {
    level.stale_group = 0;
    mark_busy();
    show_list_result(reread_all_groups());
  }
  draw_status_line(1);
  return 0;
}

void clear_lists(Level& level) {
  level.group_count = 0;
  level.first_entry = level.last_entry = 0;
  ++entry_links_version;
  level.saved_top = level.saved_bottom = level.saved_cursor = 0;
  level.first_command_record = level.last_command_record = 0;
  level.entry_count = 0;
  level.total_bytes = 0;
  level.stale_group = 0;
}

int first_inactive_from(int start) {
  for (int k = start; k < LEVEL_COUNT; ++k) {
    if (!level_stack.level_active[k]) return k;
  }
  return -1;
}

int open_level(const char* argument, Handle entry) {
  if (level_stack.active_level_count >= LEVEL_COUNT) return set_entry_message(entry, ERR_MAXIMUM_LEVELS);
  int number = first_inactive_from(level_stack.current_level_number + 1);
  if (number < 0) number = first_inactive_from(0);
  if (number < 0) return set_entry_message(entry, ERR_MAXIMUM_LEVELS);

  // The executing entry's whole name needs its own level's groups.
  char spec[FILE_SPEC_SIZE];
  file_spec_argument(argument, entry, spec);

  const int old_number = level_stack.current_level_number;
  const Handle old_top = view.top_entry, old_bottom = view.bottom_entry, old_cursor = view.cursor_entry;
  const Handle old_painted = view.painted_top_entry;
  save_view();
  Level& level = level_stack.levels[number];
  level = *level_stack.current_level;
  clear_lists(level);
  make_current(number);

  mark_busy();
  // An empty specification would read nothing and leave a level without a
  // line to type on (nor a way back by command): it counts as the failed
  // expansion it comes from.
  int code = spec[0] != '\0' ? build_file_list(spec, LIST_REPLACE) : ERR_SUBSTITUTION_TOO_LONG;
  if (code != 0) {
    release_entries(level.first_entry, level.last_entry, level);
    clear_lists(level);
    make_current(old_number);
    view.top_entry = old_top;
    view.bottom_entry = old_bottom;
    view.cursor_entry = old_cursor;
    view.painted_top_entry = old_painted;
    return set_entry_message(entry, code);
  }
  ++level_stack.active_level_count;
  level_stack.level_active[number] = true;
  restore_view();
  return show_list_result(0);
}

}  // namespace

int level_command(const char* text, Handle entry) {
  const char operation = text[0] != '\0' && text[1] != '\0' ? text[2] : '\0';
  if (operation == '-') return switch_to(next_active(-1));
  if (operation == '+') return switch_to(next_active(1));
  if (operation >= '0' && operation <= '9') {
    int number = operation - '0';
    if (!level_stack.level_active[number]) return set_entry_message(entry, ERR_LEVEL_NOT_ACTIVE);
    return switch_to(number);
  }
  if (is_blank(static_cast<uint8_t>(operation))) {
    const char* argument = operation == '\0' ? "" : text + 2;
    while (*argument != '\0' && is_blank(static_cast<uint8_t>(*argument))) ++argument;
    return open_level(argument, entry);
  }
  return set_entry_message(entry, ERR_LEVEL_NOT_ACTIVE);
}

int quit_level_command(const char*, Handle) {
  if (level_stack.active_level_count <= 1) {
    session.quit_requested = true;
    return 0;
  }
  const int closing = level_stack.current_level_number;
  switch_to(next_active(-1));
  Level& level = level_stack.levels[closing];
  release_entries(level.first_entry, level.last_entry, level);
  clear_lists(level);
  level_stack.level_active[closing] = false;
  --level_stack.active_level_count;
  // The clipboard may have been one of the released entries.
  editing.clipboard_entry = 0;
  return 0;
}

int end_program_command(const char*, Handle) {
  session.quit_requested = true;
  return 0;
}

}  // namespace kivo
