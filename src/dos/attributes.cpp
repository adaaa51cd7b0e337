// DOS attributes of host files.  D: a directory (links followed; a dangling
// or looping link is a plain file).  Devices, sockets and FIFOs are files of
// size 0 with S.  A name with a leading dot is always hidden.
//
// On a store that keeps DOS attributes of its own (stores.cpp) R, H, S and
// A are the store's word.  Elsewhere A, S and H live in the extended
// attribute user.DOSATTRIB as "0x" and hex digits (the form Linux file
// servers use, or their full form, which is kept: dosattrib.cpp); without it
// a regular file has A and a directory nothing.  R is the stored value's R
// bit where there is a value, as a file server keeps it (so that a client
// clearing R clears it here too), else the owner write bit clear.
//
// Drivers return success for changes they drop, so every change is read
// back, and one that did not come out as asked is refused.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "dos/dos.h"
#include "dos/dos_internal.h"
#include "dos/journal.h"
#include "core/records.h"

namespace kivo::dos {
namespace {

constexpr uint8_t STORED_BITS = ATTR_ARCHIVE | ATTR_SYSTEM | ATTR_HIDDEN;
constexpr uint8_t SHOWN_BITS = STORED_BITS | ATTR_READ_ONLY;

// The whole stored value; false when there is none (or it cannot be read).
bool read_dosattrib(const char* full_path, bool follow, std::vector<uint8_t>* value) {
  value->resize(DOSATTRIB_ROOM);
  ssize_t n = follow ? getxattr(full_path, DOSATTRIB_NAME, value->data(), value->size())
                     : lgetxattr(full_path, DOSATTRIB_NAME, value->data(), value->size());
  if (n < 0) {
    value->clear();
    return false;
  }
  value->resize(static_cast<size_t>(n));
  return n > 0;
}

// getxattrat (Linux 6.13) reads the value by a name inside an open
// directory, where getxattr would walk the whole path again for every entry.
#if defined(__NR_getxattrat)
constexpr long GETXATTRAT = __NR_getxattrat;
#elif defined(__x86_64__) || defined(__aarch64__) || defined(__riscv)
constexpr long GETXATTRAT = 464;
#else
constexpr long GETXATTRAT = -1;
#endif
struct XattrArgs {
  uint64_t value;
  uint32_t size;
  uint32_t flags;
};
std::atomic<bool> getxattrat_missing{GETXATTRAT < 0};

ssize_t get_dosattrib(int dirfd, const char* name, const char* full_path, bool follow, uint8_t* buffer,
                      size_t size) {
  if (!getxattrat_missing.load(std::memory_order_relaxed)) {
    XattrArgs args{reinterpret_cast<uintptr_t>(buffer), static_cast<uint32_t>(size), 0};
    long n =
        syscall(GETXATTRAT, dirfd, name, follow ? 0 : AT_SYMLINK_NOFOLLOW, DOSATTRIB_NAME, &args, sizeof args);
    if (n >= 0 || (errno != ENOSYS && errno != EINVAL && errno != EPERM)) return n;
    // An older kernel, or a filter that refuses the call: the path form,
    // for good unless it was only this call that was refused.
    if (errno != EPERM) getxattrat_missing.store(true, std::memory_order_relaxed);
  }
  return follow ? getxattr(full_path, DOSATTRIB_NAME, buffer, size)
                : lgetxattr(full_path, DOSATTRIB_NAME, buffer, size);
}

// The stored attribute word, or -1 when there is no readable value.  A file
// system that answers that it keeps no such attributes at all is not asked
// again for the files of the same device.
long stored_bits(int dirfd, const char* name, const char* full_path, bool follow, uint64_t device,
                 XattrShortcut* shortcut) {
  if (shortcut != nullptr && shortcut->unsupported_device.load(std::memory_order_relaxed) == device + 1) return -1;
  uint8_t buffer[DOSATTRIB_ROOM];
  ssize_t n = get_dosattrib(dirfd, name, full_path, follow, buffer, sizeof buffer);
  if (n < 0 && (errno == ENOTSUP || errno == EOPNOTSUPP) && shortcut != nullptr)
    shortcut->unsupported_device.store(device + 1, std::memory_order_relaxed);
  return n > 0 ? dosattrib_decode(buffer, static_cast<size_t>(n)) : -1;
}

struct HostFacts {
  uint8_t attribute;  // as read
  bool is_dir;
  bool is_regular;
  bool is_device;
  bool dot_name;
  mode_t mode;
};

// What attribute change touches: the current facts of a resolved entry.
uint16_t host_facts(const Resolved& r, HostFacts* facts) {
  struct stat st {};
  if (stat(r.host_path.c_str(), &st) != 0) {
    if (lstat(r.host_path.c_str(), &st) != 0) return error_from_errno(errno);
    st.st_mode = S_IFREG | (st.st_mode & 07777);  // a dangling link counts as a plain file
  }
  facts->attribute = r.attribute;
  facts->is_dir = S_ISDIR(st.st_mode);
  facts->is_regular = S_ISREG(st.st_mode);
  facts->is_device = !facts->is_dir && !facts->is_regular;
  facts->dot_name = !r.host_name.empty() && r.host_name[0] == '.';
  facts->mode = st.st_mode;
  return DOS_OK;
}

}  // namespace

bool read_entry_info(int dirfd, const char* name, const char* full_path, bool is_dot_name, EntryInfo* info,
                     XattrShortcut* shortcut) {
  struct statx sx {};
  const unsigned mask = STATX_TYPE | STATX_MODE | STATX_MTIME | STATX_SIZE;
  bool link_broken = false;
  if (statx(dirfd, name, AT_STATX_DONT_SYNC, mask, &sx) != 0) {
    if (errno != ENOENT && errno != ELOOP) return false;
    // A dangling or looping link is a plain file of its own.
    if (statx(dirfd, name, AT_STATX_DONT_SYNC | AT_SYMLINK_NOFOLLOW, mask, &sx) != 0) return false;
    link_broken = true;
  }
  Store store = shortcut != nullptr ? shortcut->store.load(std::memory_order_relaxed) : Store::Unknown;
  if (store == Store::Unknown) {
    store = dirfd >= 0 ? store_of_directory(dirfd, nullptr) : store_of_parent(full_path);
    if (shortcut != nullptr) shortcut->store.store(store, std::memory_order_relaxed);
  }
  uint8_t attribute = 0;
  uint64_t size = sx.stx_size;
  const long own = store != Store::Plain && !link_broken ? read_store_attributes(store, full_path) : -1;
  if (S_ISDIR(sx.stx_mode) && !link_broken) {
    attribute = ATTR_DIRECTORY;
    size = 0;
  } else if (!link_broken && !S_ISREG(sx.stx_mode)) {
    attribute = ATTR_SYSTEM;
    size = 0;
  }
  if (own >= 0) {
    attribute |= static_cast<uint8_t>(own) & SHOWN_BITS;
  } else {
    const uint64_t device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    // A store's own word that cannot be read: never user.DOSATTRIB there.
    const long stored =
        store == Store::Plain ? stored_bits(dirfd, name, full_path, !link_broken, device, shortcut) : -1;
    if (stored >= 0) {
      attribute |= static_cast<uint8_t>(stored) & SHOWN_BITS;
    } else {
      if ((attribute & (ATTR_DIRECTORY | ATTR_SYSTEM)) == 0) attribute |= ATTR_ARCHIVE;
      if ((sx.stx_mode & S_IWUSR) == 0) attribute |= ATTR_READ_ONLY;
    }
  }
  if (is_dot_name) attribute |= ATTR_HIDDEN;
  info->attribute = attribute;
  info->size = size;
  fat_date_time(sx.stx_mtime.tv_sec, &info->date, &info->time);
  return true;
}

}  // namespace kivo::dos

namespace kivo {

using namespace dos;

uint16_t dos_get_file_attributes(const char* path, uint16_t* attributes) {
  Resolved r;
  uint16_t e = resolve_path(path, true, &r);
  if (e != DOS_OK) return fail(e);
  // A trailing backslash or a bare drive names no file; "." and ".." (found
  // by the resolver) name directories at any depth.
  if (!r.found) return fail(DOS_FILE_NOT_FOUND);
  *attributes = r.attribute;
  return ok();
}

namespace {

// The stored value as it was before (none: none again).
void put_back_value(const char* host, bool stored, const std::vector<uint8_t>& value) {
  if (stored) {
    setxattr(host, DOSATTRIB_NAME, value.data(), value.size(), 0);
  } else {
    removexattr(host, DOSATTRIB_NAME);
  }
}

uint16_t set_file_attributes(const char* path, uint16_t attributes) {
  Resolved r;
  uint16_t e = resolve_path(path, true, &r);
  if (e != DOS_OK) return fail(e);
  if (!r.found) return fail(DOS_FILE_NOT_FOUND);
  if (r.host_name.empty()) return fail(DOS_ACCESS_DENIED);  // a root, "." or ".."
  HostFacts facts{};
  e = host_facts(r, &facts);
  if (e != DOS_OK) return fail(e);
  if ((attributes & ~0x3F) != 0 || (attributes & ATTR_VOLUME) != 0) return fail(DOS_ACCESS_DENIED);
  if ((attributes & ATTR_DIRECTORY) != 0 && !facts.is_dir) return fail(DOS_ACCESS_DENIED);
  if (facts.dot_name && (attributes & ATTR_HIDDEN) == 0) return fail(DOS_ACCESS_DENIED);

  uint8_t wanted = attributes & SHOWN_BITS;
  if (facts.is_device) wanted |= ATTR_SYSTEM;  // devices are always system files
  const Store store = store_of_directory(-1, r.host_dir.c_str());
  const char* host = r.host_path.c_str();
  if (store != Store::Plain) {
    const long word = read_store_attributes(store, host);
    if (word >= 0) {
      // A dot file's H is its name's; the store's own H bit stays as it was.
      const uint8_t goal =
          facts.dot_name ? static_cast<uint8_t>((wanted & ~ATTR_HIDDEN) | (word & ATTR_HIDDEN)) : wanted;
      const uint32_t next = (static_cast<uint32_t>(word) & ~static_cast<uint32_t>(SHOWN_BITS)) | goal;
      if (next == static_cast<uint32_t>(word)) return ok();
      // The undo journal has the word before and the one asked for, and
      // whether the store's word came out other than before.
      const JournalMark mark =
          journal_recording()
              ? journal_store_intent(r.host_path, capture_file(r.host_path, true), static_cast<uint8_t>(store),
                                     static_cast<uint32_t>(word), next)
              : NO_MARK;
      if (!write_store_attributes(store, host, next)) {
        const int error = errno;
        const long now = read_store_attributes(store, host);
        journal_store_outcome(mark, r.host_path, now >= 0 && (now & SHOWN_BITS) != (word & SHOWN_BITS));
        return fail(error_from_errno(error) == DOS_FILE_NOT_FOUND ? DOS_FILE_NOT_FOUND : DOS_ACCESS_DENIED);
      }
      const long after = read_store_attributes(store, host);
      journal_store_outcome(mark, r.host_path, after < 0 || (after & SHOWN_BITS) != (word & SHOWN_BITS));
      return after >= 0 && (after & SHOWN_BITS) == goal ? ok() : fail(DOS_ACCESS_DENIED);
    }
    // Nothing of the store's own to change: user.DOSATTRIB is never
    // written there in its place.
    return fail(DOS_ACCESS_DENIED);
  }
  std::vector<uint8_t> old_value;
  const bool stored = read_dosattrib(host, true, &old_value);
  const long old_word = stored ? dosattrib_decode(old_value.data(), old_value.size()) : -1;
  const bool mode_read_only = (facts.mode & S_IWUSR) == 0;
  const bool want_read_only = (wanted & ATTR_READ_ONLY) != 0;
  const uint8_t have = facts.attribute & STORED_BITS;
  // A stored value always carries the attribute shown, R included, so that
  // a server's R survives a change of A, S or H; a file without one gets
  // one only when A, S or H change.  Bits this program does not know stay.
  uint32_t word = old_word >= 0 ? static_cast<uint32_t>(old_word) : (facts.is_dir ? ATTR_DIRECTORY : 0u);
  word = (word & ~static_cast<uint32_t>(SHOWN_BITS)) | wanted;
  // With a stored value R is its bit alone: the write bits stay, so that a
  // client of the server that clears R can write the file again (the server
  // leaves the mode as it is).  Without one, setting R takes every write bit
  // away.  Clearing R gives the owner's write bit back in either case.
  const bool shown_read_only = old_word >= 0 ? (old_word & ATTR_READ_ONLY) != 0 : mode_read_only;
  const mode_t old_mode = facts.mode & 07777;
  mode_t mode = old_mode;
  if (want_read_only && !shown_read_only && old_word < 0) mode &= ~static_cast<mode_t>(0222);
  if (!want_read_only && shown_read_only && mode_read_only) mode |= S_IWUSR;
  auto set_mode = [&](mode_t m) { return chmod(host, m) == 0; };
  mode_t now = old_mode;
  const bool write_value =
      old_word >= 0 ? word != static_cast<uint32_t>(old_word) : (wanted & STORED_BITS) != have;
  if (write_value) {
    std::vector<uint8_t> value = dosattrib_encode(old_value.data(), old_value.size(), word);
    // The kernel lets only a writer change a user attribute: a read-only
    // file is made writable by its owner for as long as the value is written.
    const bool lent = mode_read_only && set_mode(old_mode | S_IWUSR);
    if (setxattr(host, DOSATTRIB_NAME, value.data(), value.size(), 0) != 0) {
      if (lent) set_mode(old_mode);
      return fail(DOS_ACCESS_DENIED);
    }
    if (lent) now = old_mode | S_IWUSR;
  }
  // The mode wanted: a lent write bit goes again unless R was cleared.  A
  // mode refused (a file one may write but not own) takes the stored value
  // back, so that the file is not left half changed.
  if (mode != now && !set_mode(mode)) {
    const uint16_t e = error_from_errno(errno) == DOS_FILE_NOT_FOUND ? DOS_FILE_NOT_FOUND : DOS_ACCESS_DENIED;
    if (write_value) put_back_value(host, stored, old_value);
    return fail(e);
  }
  // What the store made of it: a driver may have said yes and kept nothing.
  // R read from a stored value says nothing of the mode: its write bits too.
  EntryInfo after{};
  if (!read_entry_info(AT_FDCWD, host, host, facts.dot_name, &after)) return fail(DOS_FILE_NOT_FOUND);
  struct stat st {};
  const bool mode_kept = mode == old_mode || (stat(host, &st) == 0 && (st.st_mode & 0222) == (mode & 0222));
  return mode_kept && (after.attribute & SHOWN_BITS) == wanted ? ok() : fail(DOS_ACCESS_DENIED);
}

}  // namespace

// While Enter records, the file's mode and stored value before the change
// go to the undo journal when either changed, even if a later step failed;
// on a store of its own, its word (journalled where it is written).
uint16_t dos_set_file_attributes(const char* path, uint16_t attributes) {
  if (!journal_recording()) return set_file_attributes(path, attributes);
  Resolved r;
  if (resolve_path(path, true, &r) != DOS_OK || !r.found || r.host_name.empty() ||
      store_of_directory(-1, r.host_dir.c_str()) != Store::Plain)
    return set_file_attributes(path, attributes);
  const FileBefore before = capture_file(r.host_path, true);
  const JournalMark mark = journal_attributes_intent(r.host_path, before);
  const uint16_t result = set_file_attributes(path, attributes);
  journal_attributes_outcome(mark, r.host_path, before);
  return result;
}

}  // namespace kivo
