// An entry's metadata as a directory search reads it: the attribute record
// read by name inside the open directory (not by walking the path again),
// and a file system that keeps no extended attributes not asked again for
// the files of its device, while files elsewhere still are.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/records.h"
#include "dos/dos_internal.h"
#include "support/fixture.h"

namespace kivo::test {
namespace {

using dos::EntryInfo;
using dos::read_entry_info;
using dos::XattrShortcut;

constexpr char HIDDEN_SYSTEM[] = "0x26";  // A, S and H

void store(const std::string& path, const char* value) {
  ASSERT_EQ(setxattr(path.c_str(), "user.DOSATTRIB", value, std::strlen(value) + 1, 0), 0) << path;
}

bool kernel_reads_attributes_at() {
#if defined(__x86_64__) || defined(__aarch64__)
  errno = 0;
  syscall(464, AT_FDCWD, "/", 0, "user.DOSATTRIB", nullptr, 0);
  return errno != ENOSYS;
#else
  return false;
#endif
}

// The directory's path changes after it was opened: what is read through
// the descriptor is still that directory's file, as the names in hand are.
TEST(EntryInfoTest, ReadsTheAttributeRelativeToTheOpenDirectory) {
  if (!kernel_reads_attributes_at()) GTEST_SKIP() << "the kernel cannot read an attribute relative to a directory";
  FixtureDir fixture;
  fixture.file("before/file.txt", "x");
  store(fixture.host("before/file.txt"), HIDDEN_SYSTEM);
  int dirfd = open(fixture.host("before").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dirfd, 0);
  ASSERT_EQ(rename(fixture.host("before").c_str(), fixture.host("after").c_str()), 0);
  EntryInfo info{};
  const std::string stale = fixture.host("before/file.txt");
  ASSERT_TRUE(read_entry_info(dirfd, "file.txt", stale.c_str(), false, &info));
  close(dirfd);
  EXPECT_EQ(info.attribute, ATTR_ARCHIVE | ATTR_SYSTEM | ATTR_HIDDEN);
}

// The attribute of a file, a directory and a link to the file, through the
// descriptor, each as its own kind gives it.
TEST(EntryInfoTest, EachKindOfEntryKeepsItsStoredBits) {
  FixtureDir fixture;
  fixture.file("file.txt", "abc");
  fixture.dir("folder");
  store(fixture.host("file.txt"), HIDDEN_SYSTEM);
  store(fixture.host("folder"), "0x12");  // D and H
  ASSERT_EQ(symlink("file.txt", fixture.host("link").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", fixture.host("dangling").c_str()), 0);
  int dirfd = open(fixture.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dirfd, 0);
  struct Case {
    const char* name;
    uint8_t attribute;
    uint32_t size;
  };
  const Case cases[] = {
      {"file.txt", ATTR_ARCHIVE | ATTR_SYSTEM | ATTR_HIDDEN, 3},
      {"folder", ATTR_DIRECTORY | ATTR_HIDDEN, 0},
      {"link", ATTR_ARCHIVE | ATTR_SYSTEM | ATTR_HIDDEN, 3},  // the file's record, through the link
      {"dangling", ATTR_ARCHIVE, 7},                          // a plain file of its own
  };
  XattrShortcut shortcut;
  for (const Case& c : cases) {
    EntryInfo info{};
    const std::string full = fixture.host(c.name);
    ASSERT_TRUE(read_entry_info(dirfd, c.name, full.c_str(), false, &info, &shortcut)) << c.name;
    EXPECT_EQ(info.attribute, c.attribute) << c.name;
    EXPECT_EQ(info.size, c.size) << c.name;
  }
  close(dirfd);
  EXPECT_EQ(shortcut.unsupported_device.load(), 0u) << "this file system keeps attributes";
}

// /proc answers that it keeps no extended attributes: the shortcut learns
// its device, and a file on another file system is still read.
TEST(EntryInfoTest, AFileSystemWithoutAttributesDoesNotHideOthers) {
  if (getxattr("/proc/self/status", "user.DOSATTRIB", nullptr, 0) >= 0 ||
      (errno != ENOTSUP && errno != EOPNOTSUPP))
    GTEST_SKIP() << "/proc does not answer ENOTSUP here";
  FixtureDir fixture;
  fixture.file("file.txt", "x");
  store(fixture.host("file.txt"), HIDDEN_SYSTEM);
  XattrShortcut shortcut;
  int proc = open("/proc/self", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(proc, 0);
  EntryInfo info{};
  ASSERT_TRUE(read_entry_info(proc, "status", "/proc/self/status", false, &info, &shortcut));
  close(proc);
  EXPECT_EQ(info.attribute, ATTR_ARCHIVE | ATTR_READ_ONLY);  // its mode is 0444
  EXPECT_NE(shortcut.unsupported_device.load(), 0u);
  int dirfd = open(fixture.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dirfd, 0);
  const std::string full = fixture.host("file.txt");
  ASSERT_TRUE(read_entry_info(dirfd, "file.txt", full.c_str(), false, &info, &shortcut));
  close(dirfd);
  EXPECT_EQ(info.attribute, ATTR_ARCHIVE | ATTR_SYSTEM | ATTR_HIDDEN);
}

}  // namespace
}  // namespace kivo::test
