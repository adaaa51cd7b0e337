#include "core/up_calls.h"

namespace kivo {

// Constant-initialised, so that a floor's entry set while the program is
// loaded is never overwritten by this definition's own initialisation.
constinit UpCalls up_calls{};

int up_execute_command(const char* text, Handle entry) {
  return up_calls.execute_command != nullptr ? up_calls.execute_command(text, entry) : 0;
}

void up_run_key_command(const char* text) {
  if (up_calls.run_key_command != nullptr) up_calls.run_key_command(text);
}

int up_run_dos_command(const char* text, Handle entry) {
  return up_calls.run_dos_command != nullptr ? up_calls.run_dos_command(text, entry) : 0;
}

int up_show_help(const char* text, Handle entry) {
  return up_calls.show_help != nullptr ? up_calls.show_help(text, entry) : 0;
}

}  // namespace kivo
