// The store's own short names are the DOS names: on NTFS (ntfs-3g on an
// image made for the test) a file given a DOS name with setfattr
// system.ntfs_dos_name shows under it, resolves back to its file by it, and
// the DESCRIPT.ION line a DOS program wrote under it is the file's line and
// survives a rewrite byte for byte.  A file the store keeps no short name
// for has the file server's alias.  Skipped where ntfs-3g cannot run.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "dos/dos_internal.h"
#include "lists/description_test_support.h"

namespace kivo::test {
namespace {

std::string run(const std::string& command, int* status) {
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  const int s = pclose(p);
  *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  return out;
}

bool mount_point(const std::string& dir) {
  struct stat here {};
  struct stat parent {};
  return stat(dir.c_str(), &here) == 0 && stat((dir + "/..").c_str(), &parent) == 0 &&
         here.st_dev != parent.st_dev;
}

class StoreShortNames : public DescriptionTest {
 protected:
  std::string mnt;
  bool mounted = false;

  void SetUp() override {
    int status = 0;
    run("command -v mkntfs && command -v ntfs-3g && command -v setfattr", &status);
    if (status != 0) GTEST_SKIP() << "mkntfs, ntfs-3g or setfattr is not installed";
    if (access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "/dev/fuse is not usable here";
    const std::string image = d.host("ntfs.img");
    c.dir("doc");
    mnt = c.host("doc");
    std::string out = run("( truncate -s 16M '" + image + "' && mkntfs -F -q -f '" + image + "' && ntfs-3g '" +
                              image + "' '" + mnt + "' )",
                          &status);
    mounted = status == 0 && mount_point(mnt);
    if (!mounted) GTEST_SKIP() << "ntfs-3g could not mount here: " << out;
  }
  void TearDown() override {
    if (!mounted) return;
    int status = 0;
    run("fusermount -u '" + mnt + "' || umount '" + mnt + "'", &status);
    for (int i = 0; i < 100 && mount_point(mnt); ++i) usleep(20000);
  }
  void set_dos_name(const std::string& host, const std::string& dos) {
    int status = 0;
    std::string out = run("setfattr -n system.ntfs_dos_name -v '" + dos + "' '" + mnt + "/" + host + "'", &status);
    ASSERT_EQ(status, 0) << out;
  }
};

TEST_F(StoreShortNames, TheStoresShortNameIsTheDosNameAndItsLineStays) {
  c.file("doc/Long Document Name.txt", "long");
  c.file("doc/Meeting notes.txt", "other");
  c.file("doc/edited.txt", "x");
  set_dos_name("Long Document Name.txt", "LONGDOC.TXT");
  const std::string old_file = "LONGDOC.TXT notes\r\nMTI6JD~Z.TXT by the server's alias\r\nEDITED.TXT old\r\n";
  c.file("doc/DESCRIPT.ION", old_file);
  start();
  // The DOS names, and the file each resolves to.
  EXPECT_EQ(dos_host_path("C:\\DOC\\LONGDOC.TXT"), mnt + "/Long Document Name.txt");
  DosDirectoryNames names;
  ASSERT_EQ(dos_directory_names("C:\\DOC\\", &names), DOS_OK);
  std::string other_alias;
  for (const DosHostName& item : names.entries)
    if (std::string(names.host_names.data() + item.host_offset, item.host_length) == "Meeting notes.txt")
      other_alias = item.dos_name;
  EXPECT_EQ(other_alias, "MTI6JD~Z.TXT") << "the server's alias, recorded from smbd";

  list("C:\\DOC\\*.*");
  EXPECT_EQ(description_of("LONGDOC", "TXT"), "notes");
  EXPECT_EQ(description_of(entry_of_host("C:\\DOC\\", "Meeting notes.txt")), "by the server's alias");
  edit(find_listed("EDITED", "TXT"), "new");
  ASSERT_EQ(rewrite(), 0);
  EXPECT_EQ(text_of("doc/DESCRIPT.ION"),
            "LONGDOC.TXT notes\r\nMTI6JD~Z.TXT by the server's alias\r\nedited.txt new\r\n");
}

// A large directory is sampled before each file is asked for its short name
// (through FUSE each question is slow): where the sample has none, none is
// asked for, and a line under a short name that matches no file is kept,
// since a file may still have it; where the sample has them, every file's is
// read.
TEST_F(StoreShortNames, ALargeDirectoryIsSampledFirst) {
  constexpr int COUNT = 4200;
  auto host = [](int i) { return "IMG_20261224_" + std::to_string(100000 + i) + ".jpg"; };
  for (int i = 0; i < COUNT; ++i) {
    int fd = open((mnt + "/" + host(i)).c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  c.file("doc/edited.txt", "x");
  c.file("doc/DESCRIPT.ION", "IMG000~1.JPG by a short name of a file that may be here\nEDITED.TXT old\n");
  start();
  list("C:\\DOC\\*.*");
  edit(find_listed("EDITED", "TXT"), "new");
  ASSERT_EQ(rewrite(), 0);
  EXPECT_EQ(text_of("doc/DESCRIPT.ION"),
            "IMG000~1.JPG by a short name of a file that may be here\nedited.txt new\n");

  // Short names for all of them, as Windows gives them.
  for (int i = 0; i < COUNT; ++i) {
    char dos[13];
    std::snprintf(dos, sizeof dos, "IMG%05d.JPG", i);
    ASSERT_EQ(setxattr((mnt + "/" + host(i)).c_str(), "system.ntfs_dos_name", dos, std::strlen(dos), 0), 0);
  }
  dos::clear_directory_cache();
  EXPECT_EQ(dos_host_path("C:\\DOC\\IMG00000.JPG"), mnt + "/" + host(0));
  EXPECT_EQ(dos_host_path("C:\\DOC\\IMG04199.JPG"), mnt + "/" + host(COUNT - 1));
}

}  // namespace
}  // namespace kivo::test
