// The full DOS names the apply steps hand to the file services: drive,
// ":", the group's path (it begins and ends with a backslash), the name and,
// when there is one, "." and the extension.
#pragma once

#include <cstddef>

#include "core/records.h"

namespace kivo {

// Room for the longest full name: drive, colon, path, 8 + 1 + 3, NUL.
constexpr size_t FULL_NAME_ROOM = 2 + PATH_LENGTH + 13;

// name and ext are read up to their first NUL, at most 8 and 3 characters.
void build_full_name(const FileEntry& entry, const char* name, const char* ext, char* out);
// The entry's file as it is on disk (its disk name and extension).
void build_disk_name(const FileEntry& entry, char* out);

}  // namespace kivo
