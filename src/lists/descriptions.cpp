// Placeholder: no descriptions are read or written until description files land.
#include "lists/descriptions.h"

namespace kivo {

int read_description_file(Handle, int) { return 1; }
int rewrite_description_file(Level&, int) { return 0; }
void mark_other_levels_stale(Level&, int) {}

}  // namespace kivo
