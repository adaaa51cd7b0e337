// The calls a floor makes into the one above it: every program that links
// the library has each floor's entry filled in (a test binary of the ground
// floor alone included, since nothing there names those floors), and an
// entry left empty does nothing.
#include <gtest/gtest.h>

#include "core/up_calls.h"

namespace kivo {
namespace {

TEST(UpCalls, EveryFloorAboveFillsItsEntry) {
  EXPECT_NE(up_calls.execute_command, nullptr);
  EXPECT_NE(up_calls.run_key_command, nullptr);
  EXPECT_NE(up_calls.run_dos_command, nullptr);
  EXPECT_NE(up_calls.show_help, nullptr);
}

TEST(UpCalls, AnEmptyEntryDoesNothing) {
  const UpCalls saved = up_calls;
  up_calls = UpCalls{};
  EXPECT_EQ(up_execute_command("/q", 0), 0);
  up_run_key_command("/q");
  EXPECT_EQ(up_run_dos_command("true", 0), 0);
  EXPECT_EQ(up_show_help("/h", 0), 0);
  up_calls = saved;
}

}  // namespace
}  // namespace kivo
