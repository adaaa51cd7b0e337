// Placeholder: no help is shown until the help viewer lands.
#include "help/help_viewer.h"

namespace kivo {

int show_help(const char*, Handle) { return 0; }

}  // namespace kivo
