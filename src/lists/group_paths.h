// Groups that follow a directory this program renamed.  A group keeps its
// directory as a DOS path, resolved again at each use: once the directory
// has a new name, the old path names nothing, or, where a name differing
// only in case is left (D renamed, d beside it), another directory.  So
// the moment a rename of a directory is taken, every group of every open
// level that lists it or a directory under it is given the new name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/records.h"

namespace kivo {

// A group's path from the root: one that does not begin with a backslash
// is relative to the drive's current directory.
std::string dos_path_from_root(char drive, std::string_view path);
// A directory's DOS path without the drive, from the root, ending with a
// backslash ("\A\D\").  Whether every group under old_dir on drive (its
// letter) would still fit its path with the last component of old_dir
// replaced by a name of up to new_length characters.
bool groups_can_follow(char drive, std::string_view old_dir, size_t new_length);
// Gives every group under old_dir on drive the path under new_dir instead;
// the drive's current directory follows too when it lies there.  Returns
// how many groups followed.
int groups_follow(char drive, std::string_view old_dir, std::string_view new_dir);
// Gives the group the directory at the host path host_dir, in its DOS
// form: where an undo renamed the group's directory back.  False, the group
// left as it was, when the path has no DOS form.
bool group_take_host_directory(Group& group, const std::string& host_dir);
// Notes the host directory the group's path leads to now, as the one it
// lists.
void group_note_host_directory(Group& group);
// A group's directory as a host path without its trailing slash ("" when
// its path leads nowhere).
std::string group_host_directory(const Group& group);
// False when the group's path now leads to another host directory than the
// one noted (the one the list shows), or to another directory put at the
// same path where the store's inode numbers tell: its edits and commands
// must not be applied there.  True when nothing was noted, or the path leads nowhere
// (the steps then fail on their own).
bool group_lists_its_directory(const Group& group);
// How many times groups have followed a rename: what holds a group's host
// directory (the watches of lists that follow the disk) takes it again
// when this changes.
uint32_t group_paths_moved();

}  // namespace kivo
