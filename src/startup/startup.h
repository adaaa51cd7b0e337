// The program's top level: start-up, the main loop and the shutdown sequence.
#pragma once

#include <cstdint>

#include "console/backend.h"

namespace kivo {

constexpr int EXIT_MEMORY_SIZING = 1;
// The first file list could not be built (the reason is on standard error).
constexpr int EXIT_NO_FIRST_LIST = 2;
constexpr int EXIT_SCREEN_SIZE = 0xE5;
constexpr int EXIT_LOW_MEMORY = 0xE6;

// What start-up keeps for the shutdown.
struct StartupState {
  uint16_t saved_cursor_shape = 0;  // the terminal's cursor shape at start, given back at the end
};
extern StartupState startup_state;
// Puts startup_state back (registered with the program-state reset).
void reset_startup_state();

// Runs kivo on the given display with the host's argument vector and returns
// the exit status.
int kivo_main(int argc, const char* const* argv, ConsoleBackend& backend);

}  // namespace kivo
