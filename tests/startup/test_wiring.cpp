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
#include "startup/wiring.h"

namespace kivo {
namespace {

TEST(Wiring, FillsTheUpCallsWithTheInterpreter) {
  up_calls = UpCalls{};
  wire_program();
  EXPECT_EQ(up_calls.execute_command, &execute_command);
  EXPECT_EQ(up_calls.run_key_command, &run_key_command);
  EXPECT_EQ(up_calls.read_pending_entries, &read_entries_now);
}

TEST(Wiring, HandsEverySubsystemsResetToTheProgramReset) {
  wire_program();
  applying_changes = 1;
  last_clock_second = 42;
  list_screen.screen_resized = true;
  column_layout.command_width = 7;
  executed_field_offset = 9;
  reset_program_state();
  EXPECT_EQ(applying_changes, 0);
  EXPECT_EQ(last_clock_second, 0);
  EXPECT_EQ(list_screen.screen_resized, 0);
  EXPECT_EQ(column_layout.command_width, 0);
  EXPECT_EQ(executed_field_offset, 0);
}

TEST(Wiring, TwiceIsOnce) {
  wire_program();
  wire_program();
  executed_field_offset = 3;
  reset_program_state();
  EXPECT_EQ(executed_field_offset, 0);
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
