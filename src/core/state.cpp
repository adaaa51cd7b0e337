// Definitions and initial values of the program-wide state.
#include "core/state.h"

#include <cstring>

#include "core/char_class.h"
#include "core/description_texts.h"
#include "core/edit_state.h"
#include "core/host_names.h"
#include "core/up_calls.h"

namespace kivo {

// Each record starts at its member initialisers; reset_program_state()
// below puts them back, again by every start and test.
LevelStack level_stack;

View view;

Display display;
ReadProgress read_progress;
Profile profile;
Session session;

namespace {

// Filled by start-up (startup/wiring.cpp), once per subsystem above this
// floor that keeps state of its own.
constexpr int MAX_STATE_RESETS = 16;
void (*state_resets[MAX_STATE_RESETS])();
int state_reset_count;

}  // namespace

void reset_program_state() {
  level_stack = LevelStack{};
  level_stack.current_level = &level_stack.levels[0];  // the copy's pointed into the temporary
  reset_host_names();                                  // the entries that named them are gone with the levels

  view = View{};

  display = Display{};
  read_progress = ReadProgress{};
  profile = Profile{};
  session = Session{};

  forget_description_texts();
  build_char_class_tables();
  reset_edit_state();
  for (int i = 0; i < state_reset_count; ++i) state_resets[i]();
}

void add_state_reset(void (*reset)()) {
  for (int i = 0; i < state_reset_count; ++i) {
    if (state_resets[i] == reset) return;
  }
  if (reset == nullptr || state_reset_count == MAX_STATE_RESETS) wiring_fault("a state reset");
  state_resets[state_reset_count++] = reset;
}

namespace {
// The documented initial values hold even before anything calls the reset.
struct InitialValues {
  InitialValues() { reset_program_state(); }
} initial_values;
}  // namespace

}  // namespace kivo
