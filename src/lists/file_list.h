// Building a file list: a file specification parsed into a Group, read with
// the DOS directory search and turned into entries of the current level.
#pragma once

#include "lists/records.h"

namespace kivo {

constexpr int LIST_REPLACE = 0;
constexpr int LIST_ADD = 1;

int build_file_list(const char* text, int mode);
int parse_file_specification(const char* text, Group& group);

}  // namespace kivo
