// Placeholder until the version screen lands.
#include "help/version_screen.h"

namespace kivo {

void show_version_screen() {}

}  // namespace kivo
