// w toggles show_dscr and moves the cursor between the command field and the
// description field, each keeping its own cursor column.  = puts "=" on the
// next file's command line, so that the next x runs the last command there;
// "." and ".." are passed over, never given a command.
#include "commands/view_commands.h"

#include <cstring>

#include "commands/command_line.h"
#include "core/state.h"
#include "core/edit_state.h"
#include "edit/line_editor.h"
#include "edit/moves.h"
#include "core/entries.h"
#include "screen/list_screen.h"

namespace kivo {

namespace {

// Below 97 columns the description takes the place of the details, so the
// layout follows show_dscr.
constexpr uint16_t DESCRIPTION_SHARES_COLUMNS = 97;

bool is_dot_name(Handle entry) { return entry != 0 && entry_at(entry).name[0] == '.'; }

}  // namespace

int switch_description_command(const char*, Handle) {
  profile.options.show_dscr = !profile.options.show_dscr;
  commit_field();
  editing.saved_field_offset[editing.current_column] = command_line_state.executed_field_offset;
  if (display.screen_columns < DESCRIPTION_SHARES_COLUMNS) {
    compute_column_layout();
    // The screen shows only the list: a rebuild with nothing to hold.
    list_screen.screen_resized = true;
    display.repaint_all = 1;
  }
  view.painted_top_entry = 0;
  if (profile.options.show_dscr && profile.alter_mode[ALTER_DESCRIPTION] != ALTER_NOCHANGE) {
    editing.current_column = FIELD_DESCRIPTION;
    editing.current_field_mode = profile.alter_mode[ALTER_DESCRIPTION];
  } else {
    editing.current_column = FIELD_COMMAND;
  }
  editing.field_offset = editing.saved_field_offset[editing.current_column];
  repaint_entry(view.cursor_entry);
  return 0;
}

int repeat_on_next_command(const char*, Handle) {
  if (editing.current_column != FIELD_COMMAND || view.cursor_entry == 0) return 0;
  const Handle start = view.cursor_entry;
  repaint_entry(view.cursor_entry);
  move_down();
  while (is_dot_name(view.cursor_entry)) {
    Handle before = view.cursor_entry;
    move_down();
    if (view.cursor_entry == before || view.cursor_entry == start) return 1;
  }
  editing.field_offset = 0;
  Handle record = get_command_record(view.cursor_entry, *level_stack.current_level);
  if (record == 0) return 0;
  CommandRecord& r = command_at(record);
  std::memset(r.text, ' ', sizeof r.text);
  r.text[0] = '=';
  repaint_entry(view.cursor_entry);
  return 1;
}

}  // namespace kivo
