// The short names a store keeps of its own, which are the DOS names of its
// files: NTFS keeps one for a file as system.ntfs_dos_name (ntfs-3g and the
// kernel's ntfs3), the kernel's FAT driver gives each entry's short name
// beside its long one (VFAT_IOCTL_READDIR_BOTH; READDIR_SHORT gives the short
// names alone, which would not say whose they are).  exFAT keeps none.  On
// an SMB mount the server's short names cannot be asked for.
#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/char_class.h"
#include "dos/dos_internal.h"

namespace kivo::dos {
namespace {

constexpr long MSDOS_MAGIC = 0x4d44;
constexpr long NTFS3_MAGIC = 0x7366746e;
constexpr long FUSE_MAGIC = 0x65735546;
constexpr long CIFS_MAGIC = static_cast<long>(0xFF534D42u);
constexpr long SMB2_MAGIC = static_cast<long>(0xFE534D42u);
constexpr const char* NTFS_ATTRIBUTES = "system.ntfs_attrib_be";
constexpr const char* NTFS_DOS_NAME = "system.ntfs_dos_name";

// A store's short name ("LONGDO~1.TXT", in whatever case it gives it) in
// directory-entry form; false when it is no DOS name.
bool short_name_fcb(const char* text, size_t length, FcbName out) {
  if (length == 0 || length > 12) return false;
  std::string upper(text, length);
  for (char& c : upper) c = ascii_upper(c);
  return text_to_fcb(upper, out);
}

int kernel_fat_readdir(int fd, struct __fat_dirent* entries) {
  return ioctl(fd, VFAT_IOCTL_READDIR_BOTH, entries);
}
int (*fat_readdir)(int fd, struct __fat_dirent* entries) = kernel_fat_readdir;

bool source_forced = false;
ShortNameSource forced_source = ShortNameSource::None;

}  // namespace

void set_fat_readdir(int (*readdir)(int fd, struct __fat_dirent* entries)) {
  fat_readdir = readdir != nullptr ? readdir : kernel_fat_readdir;
}

void force_short_name_source(const ShortNameSource* source) {
  source_forced = source != nullptr;
  if (source != nullptr) forced_source = *source;
}

ShortNameSource short_name_source(int dirfd) {
  if (source_forced) return forced_source;
  struct statfs fs {};
  if (fstatfs(dirfd, &fs) != 0) return ShortNameSource::None;
  const long magic = static_cast<long>(fs.f_type);
  if (magic == MSDOS_MAGIC) return ShortNameSource::Fat;
  if (magic == CIFS_MAGIC || magic == SMB2_MAGIC) return ShortNameSource::Unknowable;
  // A FUSE driver says nothing of what it is: ntfs-3g is known by its word.
  uint8_t word[4];
  if ((magic == NTFS3_MAGIC || magic == FUSE_MAGIC) &&
      fgetxattr(dirfd, NTFS_ATTRIBUTES, word, sizeof word) == static_cast<ssize_t>(sizeof word))
    return ShortNameSource::Ntfs;
  return ShortNameSource::None;
}

bool read_fat_short_names(int dirfd, ShortNameMap* out) {
  int fd = openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  struct __fat_dirent entries[2];
  int got = 0;
  while ((got = fat_readdir(fd, entries)) > 0) {
    // Entries without a long name are their own short name.
    if (entries[1].d_reclen == 0) continue;
    ShortName name;
    if (short_name_fcb(entries[0].d_name, entries[0].d_reclen, name.fcb))
      out->emplace(std::string(entries[1].d_name, entries[1].d_reclen), name);
  }
  close(fd);
  return got == 0;
}

int read_ntfs_short_name(const char* path, FcbName out) {
  char value[64];
  ssize_t n = getxattr(path, NTFS_DOS_NAME, value, sizeof value);
  if (n < 0) return errno == ENODATA ? 0 : -1;
  return short_name_fcb(value, static_cast<size_t>(n), out) ? 1 : 0;
}

}  // namespace kivo::dos
