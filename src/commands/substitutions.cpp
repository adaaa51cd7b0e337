// Placeholder: nothing is expanded until command interpretation lands.
#include "commands/substitutions.h"

namespace kivo {

int expand_substitutions(Handle, const char*, char* out, int size, int, SubstitutionTarget) {
  if (size > 0) out[0] = '\0';
  return 0;
}
const char* apply_synonym(char*, int) { return ""; }

}  // namespace kivo
