// Placeholder until list building lands.
#include "lists/file_list.h"

#include <cstring>

namespace kivo {

int build_file_list(const char*, int) { return 0; }
int parse_file_specification(const char*, Group& group) {
  std::memset(&group, 0, sizeof group);
  return 0;
}

}  // namespace kivo
