// Putting back kivo's lines of a description file that another program has
// changed since kivo wrote it: only the lines whose names kivo's rewrite
// added, changed or removed go back to what they were before it; every
// other line of the file as it is now stays byte for byte, as every rewrite
// keeps the lines it did not change.  Pure: bytes in, bytes out.
#pragma once

#include <string>
#include <vector>

namespace kivo {

// before: the file before kivo's rewrite; written: what kivo wrote; now: the
// file as it is.  A line is known by its name (compared without case).  A
// line kivo wrote that another program has changed or removed since stays
// as it is now; *left (when given) gets the names of those lines, as they
// are written in the file.
std::string merge_undone_lines(const std::string& before, const std::string& written, const std::string& now,
                               std::vector<std::string>* left = nullptr);

}  // namespace kivo
