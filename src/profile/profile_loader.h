// The profile: found, read and applied at start-up.
#pragma once

#include <string>
#include <vector>

namespace kivo {

// Finds profile_file_name (locate_file), reads it and fills the profile's
// tables in the program state.  Leaves profile_error at ERR_PROFILE_NOT_FOUND
// when no profile was found, ERR_PROFILE_ERRORS when any statement was faulty
// (the good ones still count).
void load_profile();

// The profiles the last load_profile passed over because the user cannot
// trust them (another user's, or writable by others), to be named when the
// program ends: on the screen they show only as "Profile Not Found", or not
// at all when another profile was read.
const std::vector<std::string>& profiles_refused();

}  // namespace kivo
