// Placeholder: the change stays pending until the file step lands.
#include "edit/apply_changes.h"

namespace kivo {

int apply_attributes(Handle) { return 0; }

}  // namespace kivo
