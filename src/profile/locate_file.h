// Finding the profile and the help file by name, and environment look-ups.
#pragma once

#include <string>
#include <vector>

namespace kivo {

// Opens the file for reading, searched along the current directory, KIVO,
// PATH, the user's configuration directory, the data directory and the one
// beside the running program.  Returns
// the open DOS file handle, or -1 when it is found nowhere.
int locate_file(const char* name);
// The same search over the files the user can trust (dos_file_is_trusted)
// only, for the profile, whose statements run commands.
int locate_trusted_file(const char* name);
// The search with the data directory given (tests use their own).
int locate_file_with_data_directory(const char* name, const std::string& data_dir, bool trusted_only = false);
// The same with a second data directory, searched after the first (the one
// beside the program); an empty one is passed over.
int locate_file_with_data_directories(const char* name, const std::string& data_dir, const std::string& beside_dir,
                                      bool trusted_only = false);
// The files the last search over trusted files passed over, in the order it
// met them: their host paths (a DOS path where none can be named).
const std::vector<std::string>& files_refused_for_trust();
// The value of the environment variable of exactly that name, or nullptr.
const char* find_environment_variable(const char* name);

}  // namespace kivo
