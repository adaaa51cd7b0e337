// The profile: found, read and applied at start-up.
#pragma once

namespace kivo {

// Leaves profile_error (-1 or -3) and the start-up command in the program
// state.
void load_profile();

}  // namespace kivo
