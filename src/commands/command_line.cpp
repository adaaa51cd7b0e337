// Placeholder: commands do nothing until command interpretation lands.
#include "commands/command_line.h"

namespace kivo {

int execute_command(const char*, Handle) { return 0; }
void run_key_command(const char*) {}

}  // namespace kivo
