// Placeholder: nothing is found until file location lands.
#include "profile/locate_file.h"

namespace kivo {

int locate_file(const char*) { return -1; }
const char* find_environment_variable(const char*) { return nullptr; }

}  // namespace kivo
