// Whole reads and writes through a file descriptor.  A short write
// continues and a read goes on to the end; a signal's interruption is
// retried.  False on any other failure (a full disk, a closed pipe, an
// I/O error), the descriptor left open for the caller to close.
#pragma once

#include <string>

namespace kivo {

bool write_all(int fd, const std::string& bytes);
// Appends what is left to read, to the end of the file.
bool read_all(int fd, std::string* bytes);

}  // namespace kivo
