// Placeholder: nothing is found until file location lands.
#include "profile/locate_file.h"

#include <cstdlib>

namespace kivo {

int locate_file(const char*) { return -1; }
const char* find_environment_variable(const char* name) { return std::getenv(name); }

}  // namespace kivo
