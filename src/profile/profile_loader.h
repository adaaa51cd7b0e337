// The profile: found, read and applied at start-up.
#pragma once

namespace kivo {

// Finds profile_file_name (locate_file), reads it and fills the profile's
// tables in the program state.  Leaves profile_error at ERR_PROFILE_NOT_FOUND
// when no profile was found, ERR_PROFILE_ERRORS when any statement was faulty
// (the good ones still count).
void load_profile();

}  // namespace kivo
