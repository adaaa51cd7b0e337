// Writing a whole string to a file descriptor: a short write continues, a
// signal's interruption is retried; false on any other failure (a full
// disk, a closed pipe).
#pragma once

#include <string>

namespace kivo {

bool write_all(int fd, const std::string& bytes);

}  // namespace kivo
