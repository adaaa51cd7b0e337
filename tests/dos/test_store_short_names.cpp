// FAT through the kernel keeps a short name for every long name
// (VFAT_IOCTL_READDIR_BOTH gives the pairs): that is the file's DOS name.
// The kernel makes LONGDO~1.TXT of "Long Document Name.txt" and LONGDO~2.TXT
// of the next such name.  Through the real driver where the kernel's vfat
// can be mounted here (it needs root and the vfat module), else skipped; and
// always through a recorded stand-in of the ioctl, as the driver answers it:
// each call one entry (short name first, long name second, empty when the
// entry has none), 0 at the end.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include <linux/msdos_fs.h>

#include <cstring>
#include <vector>

#include "dos/dos.h"
#include "dos/dos_internal.h"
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

struct Answer {
  const char* short_name;
  const char* long_name;
};
std::vector<Answer> answers;
size_t next_answer = 0;
bool driver_fails = false;

int recorded_readdir(int, struct __fat_dirent* entries) {
  if (driver_fails) {
    errno = ENOTTY;
    return -1;
  }
  if (next_answer == answers.size()) {
    next_answer = 0;
    return 0;
  }
  const Answer& a = answers[next_answer++];
  std::memset(entries, 0, 2 * sizeof *entries);
  std::strcpy(entries[0].d_name, a.short_name);
  entries[0].d_reclen = static_cast<unsigned short>(std::strlen(a.short_name));
  std::strcpy(entries[1].d_name, a.long_name);
  entries[1].d_reclen = static_cast<unsigned short>(std::strlen(a.long_name));
  return 1;
}

TEST(FatShortNames, TheDriversAnswersGiveTheDosNames) {
  FixtureDir fixture;
  for (const char* name : {"Long Document Name.txt", "Long Documents Too.txt", "readme.txt", "Meeting notes.txt"})
    fixture.file(name);
  // The driver's names in its own case; the last file it has no long name
  // for (made under DOS), so it names itself.
  answers = {{".", ""},
             {"..", ""},
             {"LONGDO~1.TXT", "Long Document Name.txt"},
             {"longdo~2.txt", "Long Documents Too.txt"},
             {"readme.txt", ""},
             {"MEETIN~1.TXT", "Meeting notes.txt"}};
  next_answer = 0;
  driver_fails = false;
  const dos::ShortNameSource fat = dos::ShortNameSource::Fat;
  dos::force_short_name_source(&fat);
  dos::set_fat_readdir(recorded_readdir);
  struct Restore {
    ~Restore() {
      dos::force_short_name_source(nullptr);
      dos::set_fat_readdir(nullptr);
    }
  } restore;
  ScopedEnv drives("KIVO_DRIVES", "C=" + fixture.path());
  ScopedCwd cwd(fixture.path());
  dos_init();
  EXPECT_EQ(dos_host_path("C:\\LONGDO~1.TXT"), fixture.host("Long Document Name.txt"));
  EXPECT_EQ(dos_host_path("C:\\LONGDO~2.TXT"), fixture.host("Long Documents Too.txt"));
  EXPECT_EQ(dos_host_path("C:\\README.TXT"), fixture.host("readme.txt"));
  EXPECT_EQ(dos_host_path("C:\\MEETIN~1.TXT"), fixture.host("Meeting notes.txt"));
  EXPECT_EQ(dos_host_path("C:\\MTI6JD~Z.TXT"), "") << "the server's alias is not the name here";
  EXPECT_FALSE(dos_directory_short_names_unknowable("C:\\"));

  // A driver that will not answer: the server's aliases, and the short
  // names count as unknown.
  driver_fails = true;
  dos::clear_directory_cache();
  EXPECT_EQ(dos_host_path("C:\\MTI6JD~Z.TXT"), fixture.host("Meeting notes.txt"));
  EXPECT_TRUE(dos_directory_short_names_unknowable("C:\\"));
}

}  // namespace
}  // namespace kivo
