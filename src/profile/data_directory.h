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

// The source tree's data folder when executable lies in a build tree (the
// build's marker file beside it, written by its owner or root, names an
// existing folder); "" for any other executable.
std::string build_tree_data_directory(const std::string& executable);

}  // namespace kivo
