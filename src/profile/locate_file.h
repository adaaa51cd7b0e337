// Finding the profile and the help file by name, and environment look-ups.
#pragma once

namespace kivo {

// Opens the file for reading, searched along the current directory, KIVO,
// PATH, the user's configuration directory and the data directory.  Returns
// the open DOS file handle, or -1 when it is found nowhere.
int locate_file(const char* name);
// The value of the environment variable of exactly that name, or nullptr.
const char* find_environment_variable(const char* name);

}  // namespace kivo
