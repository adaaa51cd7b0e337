// Groups following a renamed directory (see group_paths.h).
#include "lists/group_paths.h"

#include <sys/stat.h>
#include <sys/statfs.h>

#include <cstring>
#include <string>

#include "core/char_class.h"
#include "core/state.h"
#include "dos/dos.h"

namespace kivo {
namespace {

uint32_t moves = 0;

std::string_view field(const char* text, size_t size) { return {text, strnlen(text, size)}; }

// The drive's current directory from the root, ending with a backslash.
std::string current_directory(char drive) {
  char buffer[256] = {};
  const int number = ascii_upper(drive) - 'A' + 1;
  if (number < 1 || number > 26 || dos_get_current_directory(static_cast<uint8_t>(number), buffer) != DOS_OK)
    return "\\";
  std::string path = "\\";
  path += buffer;
  if (path.back() != '\\') path += '\\';
  return path;
}

// DOS paths compare without regard to case, as the file services resolve them.
bool starts_with(std::string_view path, std::string_view prefix) {
  if (path.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (ascii_upper(path[i]) != ascii_upper(prefix[i])) return false;
  return true;
}

template <typename Visit>
void each_open_group(char drive, Visit visit) {
  for (int l = 0; l < LEVEL_COUNT; ++l) {
    if (!level_stack.level_active[l]) continue;
    Level& level = level_stack.levels[l];
    for (int g = 0; g < level.group_count && g < GROUP_LIMIT; ++g)
      if (ascii_upper(level.groups[g].drive[0]) == ascii_upper(drive)) visit(level.groups[g]);
  }
}

uint64_t host_directory_hash(const std::string& host) {
  if (host.empty()) return 0;
  uint64_t hash = 0xCBF29CE484222325u;  // FNV-1a
  for (char c : host) hash = (hash ^ static_cast<uint8_t>(c)) * 0x100000001B3u;
  return hash == 0 ? 1 : hash;
}

// FUSE stores and SMB clients may number a directory anew once the kernel
// has let go of it: their inode numbers say nothing across minutes.
bool keeps_inode_numbers(const char* host) {
  struct statfs fs {};
  if (statfs(host, &fs) != 0) return false;
  constexpr unsigned long FUSE = 0x65735546, CIFS = 0xFF534D42, SMB2 = 0xFE534D42, SMB = 0x517B;
  const auto type = static_cast<unsigned long>(fs.f_type) & 0xFFFFFFFFu;
  return type != FUSE && type != CIFS && type != SMB2 && type != SMB;
}

}  // namespace

std::string group_host_directory(const Group& group) {
  const std::string dos =
      std::string(field(group.drive, sizeof group.drive)) + std::string(field(group.path, sizeof group.path));
  std::string host = dos_host_path(dos.c_str());
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  return host;
}

void group_note_host_directory(Group& group) {
  const std::string host = group_host_directory(group);
  group.host_dir_hash = host_directory_hash(host);
  group.host_dir_device = group.host_dir_inode = 0;
  struct stat st {};
  if (!host.empty() && stat(host.c_str(), &st) == 0 && keeps_inode_numbers(host.c_str())) {
    group.host_dir_device = st.st_dev;
    group.host_dir_inode = st.st_ino;
  }
}

bool group_lists_its_directory(const Group& group) {
  if (group.host_dir_hash == 0) return true;
  const std::string host = group_host_directory(group);
  const uint64_t now = host_directory_hash(host);
  if (now != 0 && now != group.host_dir_hash) return false;
  // The same path, but another directory put there (or a link to one)
  // since the list was read: its files are not the ones shown.
  struct stat st {};
  if (group.host_dir_inode == 0 || host.empty() || stat(host.c_str(), &st) != 0) return true;
  return st.st_dev == group.host_dir_device && st.st_ino == group.host_dir_inode;
}

std::string dos_path_from_root(char drive, std::string_view path) {
  if (!path.empty() && path[0] == '\\') return std::string(path);
  return current_directory(drive) + std::string(path);
}

bool groups_can_follow(char drive, std::string_view old_dir, size_t new_length) {
  // The component renamed: what follows the second last backslash.
  if (old_dir.size() < 3) return false;
  const size_t old_length = old_dir.size() - old_dir.rfind('\\', old_dir.size() - 2) - 2;
  bool fits = true;
  each_open_group(drive, [&](const Group& group) {
    const std::string path = dos_path_from_root(drive, field(group.path, sizeof group.path));
    // One byte stays for the terminator.
    if (starts_with(path, old_dir) && path.size() - old_length + new_length >= sizeof group.path) fits = false;
  });
  return fits;
}

int groups_follow(char drive, std::string_view old_dir, std::string_view new_dir) {
  // A group's path relative to the current directory stays relative, unless
  // the current directory itself was renamed: it then follows too.
  const std::string current = current_directory(drive);
  const bool current_moves = starts_with(current, old_dir);
  int followed = 0;
  each_open_group(drive, [&](Group& group) {
    const std::string_view held = field(group.path, sizeof group.path);
    const bool relative = held.empty() || held[0] != '\\';
    const std::string path = dos_path_from_root(drive, held);
    if (!starts_with(path, old_dir)) return;
    std::string moved = std::string(new_dir) + path.substr(old_dir.size());
    if (relative && !current_moves) moved.erase(0, current.size());
    if (moved.size() >= sizeof group.path) return;  // groups_can_follow said so first
    std::memset(group.path, 0, sizeof group.path);
    std::memcpy(group.path, moved.data(), moved.size());
    group_note_host_directory(group);
    ++followed;
  });
  if (current_moves) {
    const std::string now = std::string(1, drive) + ":" + std::string(new_dir) + current.substr(old_dir.size());
    dos_change_directory(now.c_str());
  }
  if (followed > 0) ++moves;
  return followed;
}

bool group_take_host_directory(Group& group, const std::string& host_dir) {
  std::string dos = dos_path_from_host(host_dir.c_str());
  if (dos.size() < 3 || dos[1] != ':') return false;
  if (dos.back() != '\\') dos += '\\';
  if (dos.size() - 2 >= sizeof group.path) return false;
  group.drive[0] = dos[0];
  std::memset(group.path, 0, sizeof group.path);
  std::memcpy(group.path, dos.data() + 2, dos.size() - 2);
  group_note_host_directory(group);
  ++moves;
  return true;
}

uint32_t group_paths_moved() { return moves; }

}  // namespace kivo
