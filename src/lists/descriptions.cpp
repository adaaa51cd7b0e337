// Placeholder: no descriptions are read until description files land.
#include "lists/descriptions.h"

namespace kivo {

int read_description_file(Handle, int) { return 1; }

}  // namespace kivo
