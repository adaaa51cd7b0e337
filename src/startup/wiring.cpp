// One place to see how the floors are joined: the upward calls (an editor
// runs a command line or a key's command, which only the interpreter above
// it understands) and the state resets of the subsystems above the ground
// floor.
#include "startup/wiring.h"

#include "commands/follow_disk.h"
#include "commands/command_line.h"
#include "core/state.h"
#include "dos/journal.h"
#include "edit/apply_changes.h"
#include "lists/descriptions.h"
#include "lists/background_read.h"
#include "screen/list_screen.h"
#include "screen/status_line.h"
#include "startup/cmdline.h"
#include "startup/main_loop.h"
#include "startup/startup.h"

namespace kivo {

UpCalls program_up_calls() { return UpCalls{execute_command, run_key_command, read_entries_now}; }

void wire_program(const UpCalls& calls) {
  up_calls = calls;
  require_up_calls();
  add_state_reset(reset_list_screen_state);
  add_state_reset(reset_status_line_state);
  add_state_reset(reset_apply_changes_state);
  add_state_reset(reset_command_line_state);
  add_state_reset(reset_follow_disk);
  add_state_reset(stop_background_read);
  add_state_reset(reset_journal_state);
  add_state_reset(reset_new_descriptions);
  add_state_reset(reset_cmdline_state);
  add_state_reset(reset_main_loop_state);
  add_state_reset(reset_startup_state);
  set_background_wait_hook(show_read_progress);
}

}  // namespace kivo
