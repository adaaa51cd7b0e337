// The detectors of extended and expanded memory.  Both drivers belong to a
// DOS machine; this host has virtual memory and swaps nothing, so they are
// never found, and the runner, which would choose a swap medium, always runs
// the command directly (run_in_place, in shell_spawn.cpp).
#include "exec/memory_managers.h"

namespace kivo {

int detect_xms() { return 0; }
int detect_ems() { return 0; }
void detect_save_area() {}

}  // namespace kivo
