// Placeholder: commands for the shell do nothing until the runner lands.
#include "exec/run_command.h"

namespace kivo {

int run_dos_command(const char*, Handle) { return 1; }

}  // namespace kivo
