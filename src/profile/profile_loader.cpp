// Placeholder: the built-in defaults stand until the profile loader lands.
#include "profile/profile_loader.h"

namespace kivo {

void load_profile() {}

}  // namespace kivo
