// Which store a directory lives on, and the DOS attributes of the stores
// that keep their own: NTFS (ntfs-3g and the kernel's ntfs3 offer the word
// as system.ntfs_attrib_be), FAT and exFAT through the kernel's attribute
// ioctls, an SMB mount (user.cifs.dosattrib, in host byte order).  The
// attribute bits are DOS's own on all of them (01h R, 02h H, 04h S, 10h D,
// 20h A).  Every host call goes through store_calls, so that tests can put
// a recorded fake of a kernel interface this machine lacks in its place.
#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "dos/dos_internal.h"

namespace kivo::dos {
namespace {

constexpr const char* NTFS_ATTRIBUTES = "system.ntfs_attrib_be";
constexpr const char* SMB_ATTRIBUTES = "user.cifs.dosattrib";

constexpr long MSDOS_MAGIC = 0x4d44;
constexpr long EXFAT_MAGIC = 0x2011BAB0;
constexpr long NTFS3_MAGIC = 0x7366746e;
constexpr long FUSE_MAGIC = 0x65735546;
constexpr long CIFS_MAGIC = static_cast<long>(0xFF534D42u);
constexpr long SMB2_MAGIC = static_cast<long>(0xFE534D42u);

// NTFS has no file with no attribute at all: "normal" stands for none,
// and an SMB server reads a zero word as "leave them as they are".
constexpr uint32_t NORMAL = 0x80;

int host_statfs(const char* path, struct statfs* out) { return statfs(path, out); }
int host_fstatfs(int fd, struct statfs* out) { return fstatfs(fd, out); }
ssize_t host_getxattr(const char* path, const char* name, void* value, size_t size) {
  return getxattr(path, name, value, size);
}
ssize_t host_fgetxattr(int fd, const char* name, void* value, size_t size) {
  return fgetxattr(fd, name, value, size);
}
int host_setxattr(const char* path, const char* name, const void* value, size_t size) {
  return setxattr(path, name, value, size, 0);
}
int host_ioctl_get(int fd, uint32_t* attributes) { return ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, attributes); }
int host_ioctl_set(int fd, uint32_t attributes) { return ioctl(fd, FAT_IOCTL_SET_ATTRIBUTES, &attributes); }

const StoreCalls HOST_CALLS = {host_statfs,   host_fstatfs,   host_getxattr, host_fgetxattr,
                               host_setxattr, host_ioctl_get, host_ioctl_set};

uint32_t from_big_endian(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         static_cast<uint32_t>(p[3]);
}
void to_big_endian(uint32_t v, uint8_t* p) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// A descriptor for the attribute ioctls, which any open file takes.
int open_for_ioctl(const char* path) { return open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); }

}  // namespace

const StoreCalls* store_calls = &HOST_CALLS;

#ifdef KIVO_TEST_SEAMS  // test builds only (CMakeLists.txt)
void set_store_calls(const StoreCalls* calls) { store_calls = calls != nullptr ? calls : &HOST_CALLS; }
#endif

Store store_of_directory(int dirfd, const char* dir_path) {
  const StoreCalls& c = *store_calls;
  const bool by_fd = dirfd >= 0;
  struct statfs fs {};
  if ((by_fd ? c.fstatfs(dirfd, &fs) : c.statfs(dir_path, &fs)) != 0) return Store::Plain;
  const long magic = static_cast<long>(fs.f_type);
  uint8_t word[4];
  auto has_xattr = [&](const char* name) {
    return (by_fd ? c.fgetxattr(dirfd, name, word, sizeof word) : c.getxattr(dir_path, name, word, sizeof word)) ==
           static_cast<ssize_t>(sizeof word);
  };
  // A FUSE driver says nothing of what it is: ntfs-3g is known by its word.
  if (magic == NTFS3_MAGIC || magic == FUSE_MAGIC) return has_xattr(NTFS_ATTRIBUTES) ? Store::Ntfs : Store::Plain;
  if (magic == CIFS_MAGIC || magic == SMB2_MAGIC) return has_xattr(SMB_ATTRIBUTES) ? Store::Smb : Store::Plain;
  if (magic == MSDOS_MAGIC || magic == EXFAT_MAGIC) {
    // An older exFAT driver has no attribute ioctls: its R is the mode.
    int fd = by_fd ? dirfd : open_for_ioctl(dir_path);
    uint32_t attributes = 0;
    const bool answered = fd >= 0 && c.ioctl_get(fd, &attributes) == 0;
    if (!by_fd && fd >= 0) close(fd);
    return answered ? Store::Fat : Store::Plain;
  }
  return Store::Plain;
}

Store store_of_parent(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return store_of_directory(-1, ".");
  if (slash == path) return store_of_directory(-1, "/");
  return store_of_directory(-1, std::string(path, static_cast<size_t>(slash - path)).c_str());
}

long read_store_attributes(Store store, const char* path) {
  const StoreCalls& c = *store_calls;
  uint8_t value[4];
  switch (store) {
    case Store::Ntfs:
      if (c.getxattr(path, NTFS_ATTRIBUTES, value, sizeof value) != static_cast<ssize_t>(sizeof value)) return -1;
      return static_cast<long>(from_big_endian(value));
    case Store::Smb: {
      uint32_t word = 0;
      if (c.getxattr(path, SMB_ATTRIBUTES, &word, sizeof word) != static_cast<ssize_t>(sizeof word)) return -1;
      return static_cast<long>(word);
    }
    case Store::Fat: {
      int fd = open_for_ioctl(path);
      if (fd < 0) return -1;
      uint32_t word = 0;
      const int got = c.ioctl_get(fd, &word);
      close(fd);
      return got == 0 ? static_cast<long>(word) : -1;
    }
    case Store::Unknown:
    case Store::Plain: break;
  }
  return -1;
}

bool write_store_attributes(Store store, const char* path, uint32_t word) {
  const StoreCalls& c = *store_calls;
  switch (store) {
    case Store::Ntfs: {
      word &= ~NORMAL;
      if (word == 0) word = NORMAL;
      uint8_t value[4];
      to_big_endian(word, value);
      return c.setxattr(path, NTFS_ATTRIBUTES, value, sizeof value) == 0;
    }
    case Store::Smb:
      word &= ~NORMAL;
      if (word == 0) word = NORMAL;
      return c.setxattr(path, SMB_ATTRIBUTES, &word, sizeof word) == 0;
    case Store::Fat: {
      int fd = open_for_ioctl(path);
      if (fd < 0) return false;
      const bool set = c.ioctl_set(fd, word) == 0;
      close(fd);
      return set;
    }
    case Store::Unknown:
    case Store::Plain: break;
  }
  errno = ENOTSUP;
  return false;
}

}  // namespace kivo::dos
