// Where the help file and the sample profile live: the installed data
// directory, or the source tree's data folder for a kivo run from its build
// tree (so that a freshly built kivo behaves as an installed one does).
#pragma once

#include <string>

namespace kivo {

// The data directory for this process, chosen once from /proc/self/exe.
const std::string& data_directory();
// Tests: the directory data_directory() gives from now on ("" gives back
// the chosen one).
void set_data_directory(const std::string& dir);

// The data directory beside the running program, BINDIR/../share/kivo, for
// an install placed elsewhere than configured (--prefix, ~/.local, a moved
// tree); "" when it is the configured one or cannot be named.  Searched
// after data_directory().
const std::string& data_directory_beside_program();

// BINDIR/../share/kivo for the executable's path, lexically ("" for a path
// with no directory).
std::string data_directory_beside(const std::string& executable);

// The choice itself: source_dir when executable lies inside build_dir (as a
// path, component by component), installed_dir otherwise.
std::string choose_data_directory(const std::string& executable, const std::string& build_dir,
                                  const std::string& source_dir, const std::string& installed_dir);

}  // namespace kivo
