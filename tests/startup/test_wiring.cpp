// How start-up joins the floors: the interpreter's entries for the editors
// below it, checked as they are filled (a missing one stops the program
// with its name instead of leaving a key that silently does nothing), and
// every subsystem's state reset reached by reset_program_state().
#include <gtest/gtest.h>

#include "commands/command_line.h"
#include "core/state.h"
#include "core/up_calls.h"
#include "lists/background_read.h"
#include "edit/apply_changes.h"
#include "screen/list_screen.h"
#include "screen/status_line.h"
#include "lists/descriptions.h"
#include "startup/cmdline.h"
#include "startup/main_loop.h"
#include "startup/startup.h"
#include "startup/wiring.h"
#include "screen/screen_builder.h"
#include "support/fixture.h"

namespace kivo {
namespace {

TEST(Wiring, TheEditorsReachTheInterpreterThroughTheUpCalls) {
  HeadlessBackend backend(80, 25);
  test::fresh_state(backend);
  up_calls = UpCalls{};
  wire_program();
  // A command line run from below the interpreter is interpreted: /q on the
  // only level ends the program, a key's command likewise.
  test::add_group("C:", "\\", "*", ".*");
  Handle entry = test::add_entry("A", "TXT", 0, 0);
  session.quit_requested = false;
  EXPECT_EQ(up_execute_command("/q", entry), 0);
  EXPECT_TRUE(session.quit_requested);
  session.quit_requested = false;
  up_run_key_command("/q");
  EXPECT_TRUE(session.quit_requested);
  // The list screen's read of pending lines reaches the read: in a list
  // read whole no line is pending, so none vanishes.
  EXPECT_FALSE(up_read_pending_entries(entry, 1));
}

TEST(Wiring, HandsEverySubsystemsResetToTheProgramReset) {
  wire_program();
  // A field of every record above the ground floor away from its initial
  // value; the reset brings each back.
  apply_walk.depth = 1;
  apply_walk.ends = true;
  status_line_state.clock_second = 42;
  list_screen.screen_resized = true;
  column_layout.command_width = 7;
  command_line_state.executed_field_offset = 9;
  new_descriptions.utf8 = true;
  invocation.quiet_start = 2;
  invocation.utf8_output_forced = true;
  main_loop_state.pending_key = 0x011B;
  main_loop_state.counted_shown = 5;
  startup_state.saved_cursor_shape = 0x0607;
  reset_program_state();
  EXPECT_EQ(apply_walk.depth, 0);
  EXPECT_FALSE(apply_walk.ends);
  EXPECT_EQ(status_line_state.clock_second, 0);
  EXPECT_EQ(list_screen.screen_resized, 0);
  EXPECT_EQ(column_layout.command_width, 0);
  EXPECT_EQ(command_line_state.executed_field_offset, 0);
  EXPECT_FALSE(new_descriptions.utf8);
  EXPECT_EQ(invocation.quiet_start, 0);
  EXPECT_FALSE(invocation.utf8_output_forced);
  EXPECT_EQ(main_loop_state.pending_key, 0);
  EXPECT_EQ(main_loop_state.counted_shown, UINT32_MAX);
  EXPECT_EQ(startup_state.saved_cursor_shape, 0);
}

TEST(Wiring, TwiceIsOnce) {
  wire_program();
  wire_program();
  command_line_state.executed_field_offset = 3;
  reset_program_state();
  EXPECT_EQ(command_line_state.executed_field_offset, 0);
}

using WiringDeathTest = ::testing::Test;

TEST_F(WiringDeathTest, AMissingEntryStopsTheStartNamingIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(wire_program(UpCalls{execute_command, nullptr, read_entries_now}),
               "kivo: up_calls.run_key_command was never wired in at start-up");
  EXPECT_DEATH(wire_program(UpCalls{nullptr, run_key_command, read_entries_now}),
               "kivo: up_calls.execute_command was never wired in at start-up");
  EXPECT_DEATH(wire_program(UpCalls{execute_command, run_key_command, nullptr}),
               "kivo: up_calls.read_pending_entries was never wired in at start-up");
}

TEST_F(WiringDeathTest, ACallThroughAnEmptyEntryStopsInsteadOfDoingNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  up_calls = UpCalls{};
  EXPECT_DEATH(up_execute_command("/q", 0), "up_calls.execute_command was never wired in");
  EXPECT_DEATH(up_run_key_command("/q"), "up_calls.run_key_command was never wired in");
  EXPECT_DEATH(up_read_pending_entries(0, 1), "up_calls.read_pending_entries was never wired in");
}

}  // namespace
}  // namespace kivo
