// Placeholder: pending changes stay pending until applying lands.
#include "edit/apply_changes.h"

namespace kivo {

int apply_changes(const char*, Handle) { return 0; }

}  // namespace kivo
