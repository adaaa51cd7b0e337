// FAT through the kernel keeps a short name for every long name
// (VFAT_IOCTL_READDIR_SHORT gives it): that is the file's DOS name.  The
// kernel makes LONGDO~1.TXT of "Long Document Name.txt" and LONGDO~2.TXT of
// the next such name.  Skipped where the kernel's vfat cannot be mounted
// here (it needs root and the vfat module).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "dos/dos.h"
#include "support/fixture.h"

namespace kivo {
namespace {

using test::FixtureDir;
using test::ScopedCwd;
using test::ScopedEnv;

int run(const std::string& command) {
  const int s = std::system(("( " + command + " ) >/dev/null 2>&1").c_str());
  return WIFEXITED(s) ? WEXITSTATUS(s) : -1;
}

TEST(FatShortNames, TheKernelsShortNamesAreTheDosNames) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a FAT image needs root";
  if (run("command -v mkfs.vfat") != 0) GTEST_SKIP() << "mkfs.vfat is not installed";
  FixtureDir fixture;
  fixture.dir("mnt");
  const std::string image = fixture.host("fat.img");
  const std::string mnt = fixture.host("mnt");
  if (run("truncate -s 8M '" + image + "' && mkfs.vfat '" + image + "' && mount -t vfat -o loop '" + image +
          "' '" + mnt + "'") != 0)
    GTEST_SKIP() << "the kernel's vfat cannot be mounted here";
  struct Unmount {
    std::string dir;
    ~Unmount() { run("umount '" + dir + "'"); }
  } unmount{mnt};
  for (const char* name : {"Long Document Name.txt", "Long Documents Too.txt", "readme.txt"})
    ASSERT_EQ(run("touch '" + mnt + "/" + name + "'"), 0);
  ScopedEnv drives("KIVO_DRIVES", "C=" + mnt);
  ScopedCwd cwd(mnt);
  dos_init();
  EXPECT_EQ(dos_host_path("C:\\LONGDO~1.TXT"), mnt + "/Long Document Name.txt");
  EXPECT_EQ(dos_host_path("C:\\LONGDO~2.TXT"), mnt + "/Long Documents Too.txt");
  EXPECT_EQ(dos_host_path("C:\\README.TXT"), mnt + "/readme.txt");
}

}  // namespace
}  // namespace kivo
