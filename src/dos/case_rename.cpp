// A rename that only changes a name's case, on a store that compares names
// without case (FAT and exFAT, through the kernel or FUSE; a casefolded
// directory).  There the no-replace rename finds the new name taken, by the
// file itself, and refuses.  Whether the name is the file's own is told by
// the directory's listing, the one answer such a store gives spelt as
// stored: FUSE drivers number each name they are asked about anew, so two
// spellings of one file have two inode numbers, and a stat of a name the
// file no longer has may still answer from the kernel's cache.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "core/char_class.h"
#include "dos/dos_internal.h"

namespace kivo::dos {
namespace {

bool same_but_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

constexpr int LISTS_FROM = 1;
constexpr int LISTS_TO = 2;

// Which of the two names the directory lists, spelt exactly (LISTS_FROM,
// LISTS_TO); -1 when it cannot be read.
int listed(int dir, std::string_view from, std::string_view to) {
  const int fd = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  int found = 0;
  alignas(8) char buffer[32768];
  for (;;) {
    const long n = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
    if (n < 0) found = -1;
    if (n <= 0) break;
    for (long at = 0; at < n;) {
      const auto* d = reinterpret_cast<const struct dirent64*>(buffer + at);
      const std::string_view name(d->d_name);
      if (name == from) found |= LISTS_FROM;
      if (name == to) found |= LISTS_TO;
      at += d->d_reclen;
    }
  }
  close(fd);
  return found;
}

// A rename that never replaces a file, on a store with or without the
// no-replace form.  0 or an errno.
int move_no_replace(int dir, const char* from, const char* to) {
  if (renameat2(dir, from, dir, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (faccessat(dir, to, F_OK, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  if (errno != ENOENT) return errno;
  return renameat(dir, from, dir, to) == 0 ? 0 : errno;
}

}  // namespace

// The case change through a name of its own, for a store that takes a
// rename between two spellings of one entry as one that changes nothing
// (the kernel does, where both spellings are one cached entry).
int rename_through_free_name(int dir, const char* from, const char* to) {
  char free_name[48];
  int e = EEXIST;
  for (int attempt = 0; attempt < 100 && e == EEXIST; ++attempt) {
    std::snprintf(free_name, sizeof free_name, ".kivo-case-%ld-%d", static_cast<long>(getpid()), attempt);
    e = move_no_replace(dir, from, free_name);
  }
  if (e != 0) return e;
  e = move_no_replace(dir, free_name, to);
  if (e != 0) {
    // The name was another file's after all, or the store failed: back
    // under the old name.
    move_no_replace(dir, free_name, from);
    return e;
  }
  return 0;
}

namespace {

int change_case_in(int dir, const char* from, const char* to) {
  if (std::strcmp(from, to) == 0) return EEXIST;
  struct stat a {};
  struct stat b {};
  if (fstatat(dir, from, &a, AT_SYMLINK_NOFOLLOW) != 0 || fstatat(dir, to, &b, AT_SYMLINK_NOFOLLOW) != 0)
    return EEXIST;
  // Worth a look only where the name taken may be this file: the same
  // inode (the kernel's stores), or the same name but for its case.
  if ((a.st_dev != b.st_dev || a.st_ino != b.st_ino) && !same_but_case(from, to)) return EEXIST;
  // The file itself only when no entry is spelt as the new name: the store
  // matched it to another spelling, and that of a name that differs from
  // the file's in case alone (or of the same inode) is the file's.
  const int before = listed(dir, from, to);
  if (before < 0) return EIO;
  if (before != LISTS_FROM) return EEXIST;
  // The new name is the file itself, so a plain rename replaces nothing.
  if (renameat(dir, from, dir, to) != 0) return errno;
  const int after = listed(dir, from, to);
  if (after == LISTS_TO) return 0;
  if (after != LISTS_FROM) return EIO;
  const int e = rename_through_free_name(dir, from, to);
  if (e != 0) return e;
  return listed(dir, from, to) == LISTS_TO ? 0 : EIO;
}

}  // namespace

int change_name_case(int dir_fd, const char* from, const char* to) {
  const char* from_slash = std::strrchr(from, '/');
  const char* to_slash = std::strrchr(to, '/');
  if (from_slash == nullptr && to_slash == nullptr) return change_case_in(dir_fd, from, to);
  // Whole paths: one directory, named alike in both.
  if (from_slash == nullptr || to_slash == nullptr) return EEXIST;
  const std::string_view from_dir(from, static_cast<size_t>(from_slash - from));
  const std::string_view to_dir(to, static_cast<size_t>(to_slash - to));
  if (from_dir != to_dir) return EEXIST;
  const std::string dir_path = from_dir.empty() ? std::string("/") : std::string(from_dir);
  const int dir = openat(dir_fd, dir_path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return errno;
  const int e = change_case_in(dir, from_slash + 1, to_slash + 1);
  close(dir);
  return e;
}

}  // namespace kivo::dos
