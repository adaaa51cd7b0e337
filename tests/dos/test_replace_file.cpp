// The safe replacement of a whole file: the new contents reach the old
// name only on commit, with the attributes asked for and the old file's
// permissions; abandoning or any failure (a short write through the seam, a
// failed rename) leaves the old file and no temporary file; a file that is
// a link is replaced where the link points; and the write seam touches only
// writes into replacements.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "dos/dos.h"
#include "dos/dos_internal.h"
#include "core/records.h"
#include "core/state.h"
#include "support/fixture.h"

namespace kivo {
namespace {

using test::FixtureDir;
using test::read_bytes;
using test::ScopedCwd;
using test::ScopedEnv;

class ReplaceFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env = std::make_unique<ScopedEnv>("KIVO_DRIVES", "C=" + fixture.path());
    cwd = std::make_unique<ScopedCwd>(fixture.path());
    fixture.file("doc/old.txt", "old contents");
    dos_init();
  }
  void TearDown() override {
    dos_fail_replacement_write(0);
    dos_fail_replacement_rename(false);
  }
  // Writes text through a replacement of path; the result of the first
  // failing step (0 when all succeed).
  static uint16_t replace(const char* path, const std::string& text, bool commit = true) {
    uint16_t handle = 0;
    uint16_t e = dos_create_replacement(path, ATTR_HIDDEN | ATTR_ARCHIVE, &handle);
    if (e != DOS_OK) return e;
    uint16_t done = 0;
    e = dos_write(handle, text.data(), static_cast<uint16_t>(text.size()), &done);
    if (e != DOS_OK || done != text.size()) {
      dos_abandon_replacement(handle);
      return e != DOS_OK ? e : DOS_GENERAL_FAILURE;
    }
    if (!commit) {
      dos_abandon_replacement(handle);
      return DOS_OK;
    }
    return dos_commit_replacement(handle);
  }
  int leftovers() const {
    int n = 0;
    for (const auto& item : std::filesystem::directory_iterator(fixture.host("doc")))
      if (item.path().filename().string().rfind(".kivo-", 0) == 0) ++n;
    return n;
  }
  FixtureDir fixture;
  std::unique_ptr<ScopedEnv> env;
  std::unique_ptr<ScopedCwd> cwd;
};

TEST_F(ReplaceFileTest, CommitPutsTheNewContentsInPlaceWithTheirAttributesAndTheOldPermissions) {
  ASSERT_EQ(chmod(fixture.host("doc/old.txt").c_str(), 0640), 0);
  ASSERT_EQ(replace("C:\\DOC\\OLD.TXT", "new contents"), DOS_OK);
  EXPECT_EQ(read_bytes(fixture.host("doc/old.txt")), "new contents");
  struct stat st {};
  ASSERT_EQ(stat(fixture.host("doc/old.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  uint16_t attributes = 0;
  ASSERT_EQ(dos_get_file_attributes("C:\\DOC\\OLD.TXT", &attributes), DOS_OK);
  EXPECT_EQ(attributes, ATTR_HIDDEN | ATTR_ARCHIVE);
  EXPECT_EQ(leftovers(), 0);
  // Stored as the attribute code stores them, so other readers of the
  // attribute see one form.
  fixture.file("doc/other.txt", "x");
  ASSERT_EQ(dos_set_file_attributes("C:\\DOC\\OTHER.TXT", ATTR_HIDDEN | ATTR_ARCHIVE), DOS_OK);
  auto raw = [](const std::string& path) {
    char value[64];
    ssize_t n = getxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value);
    return n < 0 ? std::string("<none>") : std::string(value, static_cast<size_t>(n));
  };
  EXPECT_EQ(raw(fixture.host("doc/old.txt")), raw(fixture.host("doc/other.txt")));
}

TEST_F(ReplaceFileTest, ANewNameIsCreatedInLowerCaseAndFoundAtOnce) {
  ASSERT_EQ(replace("C:\\DOC\\DESCRIPT.ION", "A.TXT x\n"), DOS_OK);
  EXPECT_EQ(read_bytes(fixture.host("doc/descript.ion")), "A.TXT x\n");
  uint16_t attributes = 0;
  EXPECT_EQ(dos_get_file_attributes("C:\\DOC\\DESCRIPT.ION", &attributes), DOS_OK);
}

struct FailureCase {
  const char* what;
  uint32_t failing_write;
  bool failing_rename;
  bool commit;
};

class ReplaceFailureTest : public ReplaceFileTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ReplaceFailureTest, TheOldFileStaysAndNoTemporaryFileIsLeft) {
  const FailureCase& f = GetParam();
  dos_fail_replacement_write(f.failing_write);
  dos_fail_replacement_rename(f.failing_rename);
  uint16_t e = replace("C:\\DOC\\OLD.TXT", "new contents", f.commit);
  if (f.commit) {
    EXPECT_NE(e, DOS_OK) << f.what;
  }
  EXPECT_EQ(read_bytes(fixture.host("doc/old.txt")), "old contents") << f.what;
  EXPECT_EQ(leftovers(), 0) << f.what;
}

const FailureCase FAILURES[] = {
    {"abandoned", 0, false, false},
    {"a short write", 1, false, true},
    {"a failed rename", 0, true, true},
};
INSTANTIATE_TEST_SUITE_P(Failures, ReplaceFailureTest, ::testing::ValuesIn(FAILURES));

TEST_F(ReplaceFileTest, ALinkIsReplacedWhereItPoints) {
  fixture.file("shared.txt", "shared");
  std::filesystem::create_symlink(fixture.host("shared.txt"), fixture.host("doc/link.txt"));
  dos_init();
  ASSERT_EQ(replace("C:\\DOC\\LINK.TXT", "through the link"), DOS_OK);
  EXPECT_TRUE(std::filesystem::is_symlink(fixture.host("doc/link.txt")));
  EXPECT_EQ(read_bytes(fixture.host("shared.txt")), "through the link");
}

// Someone else's link to the user's file, left in a directory both can
// write: kivo would otherwise rewrite the user's file through it.
TEST_F(ReplaceFileTest, AStrangersLinkIsNotFollowed) {
  fixture.file("private.txt", "private");
  std::filesystem::create_symlink(fixture.host("private.txt"), fixture.host("doc/link.txt"));
  const uid_t stranger = geteuid() == 65534 ? 65533 : 65534;
  if (lchown(fixture.host("doc/link.txt").c_str(), stranger, static_cast<gid_t>(-1)) != 0)
    GTEST_SKIP() << "giving a link to another user needs root";
  dos_init();
  EXPECT_EQ(replace("C:\\DOC\\LINK.TXT", "through the link"), DOS_ACCESS_DENIED);
  EXPECT_EQ(read_bytes(fixture.host("private.txt")), "private");
  EXPECT_TRUE(std::filesystem::is_symlink(fixture.host("doc/link.txt")));
  EXPECT_EQ(leftovers(), 0);

  // The same link made by the file's owner is followed.
  ASSERT_EQ(lchown(fixture.host("doc/link.txt").c_str(), stranger, static_cast<gid_t>(-1)), 0);
  ASSERT_EQ(chown(fixture.host("private.txt").c_str(), stranger, static_cast<gid_t>(-1)), 0);
  dos_init();
  EXPECT_EQ(replace("C:\\DOC\\LINK.TXT", "through the link"), DOS_OK);
  EXPECT_EQ(read_bytes(fixture.host("private.txt")), "through the link");
}

TEST_F(ReplaceFileTest, TheWriteSeamTouchesOnlyReplacements) {
  dos_fail_replacement_write(1);
  uint16_t handle = 0;
  ASSERT_EQ(dos_open("C:\\DOC\\OLD.TXT", 1, &handle), DOS_OK);
  uint16_t done = 0;
  EXPECT_EQ(dos_write(handle, "plain", 5, &done), DOS_OK);
  EXPECT_EQ(done, 5);
  dos_close(handle);
  EXPECT_EQ(replace("C:\\DOC\\OLD.TXT", "0123456789"), DOS_GENERAL_FAILURE) << "the seam was still armed";
}

}  // namespace
}  // namespace kivo

namespace kivo {
namespace {

// What killed rewrites leave: the next rewrite of the directory removes a
// temporary file whose maker is gone for sure, and nothing else; a search
// never lists one.
class LeftoverTest : public ReplaceFileTest {
 protected:
  // This process's temporary name up to its process number, learnt from a
  // rewrite that is still open.
  std::string own_prefix() const {
    uint16_t handle = 0;
    EXPECT_EQ(dos_create_replacement("C:\\DOC\\OLD.TXT", ATTR_ARCHIVE, &handle), DOS_OK);
    std::string name;
    for (const auto& item : std::filesystem::directory_iterator(fixture.host("doc")))
      if (item.path().filename().string().rfind(".kivo-new-", 0) == 0) name = item.path().filename().string();
    dos_abandon_replacement(handle);
    const std::string pid = "-" + std::to_string(getpid()) + "-";
    const size_t at = name.find(pid);
    EXPECT_NE(at, std::string::npos) << name;
    return at == std::string::npos ? "" : name.substr(0, at + 1);  // ".kivo-new-MMMMMMMM-BBBBBBBB-"
  }
  static pid_t dead_pid() {
    pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
  }
};

TEST_F(LeftoverTest, OnlyFilesOfGoneProcessesAreRemoved) {
  const std::string prefix = own_prefix();
  ASSERT_FALSE(prefix.empty());
  const std::string machine = prefix.substr(0, prefix.size() - 9);  // ".kivo-new-MMMMMMMM-"
  pid_t sleeper = fork();
  if (sleeper == 0) {
    pause();
    _exit(0);
  }
  const pid_t dead = dead_pid();
  // Ended but not reaped: gone all the same.
  const pid_t zombie = fork();
  if (zombie == 0) _exit(0);
  for (int i = 0; i < 200; ++i) {
    std::ifstream stat_file("/proc/" + std::to_string(zombie) + "/stat");
    std::string line;
    std::getline(stat_file, line);
    if (line.find(") Z") != std::string::npos) break;
    usleep(5000);
  }
  struct Case {
    std::string name;
    bool removed;
  };
  const Case cases[] = {
      {prefix + std::to_string(dead) + "-a1b2c3", true},                    // this boot, the process is gone
      {machine + "0badb007-" + std::to_string(sleeper) + "-d4e5f6", true},  // an earlier boot
      {prefix + std::to_string(sleeper) + "-g7h8i9", false},                // a live process
      {prefix + std::to_string(getpid()) + "-j0k1l2", false},               // this one
      {".kivo-new-00000000-" + prefix.substr(prefix.size() - 9) + std::to_string(dead) + "-m3n4o5",
       false},                                              // another machine
      {".kivo-new-p6q7r8", false},                          // no maker in the name
      {prefix + std::to_string(dead) + "-locked", false},   // its writer holds the lock
      {prefix + std::to_string(zombie) + "-zombie", true},  // ended, not yet reaped
  };
  for (const Case& c : cases) fixture.file("doc/" + c.name, "partial");
  int lock = open(fixture.host("doc/" + cases[6].name).c_str(), O_RDONLY);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  dos_init();

  // A search lists none of them.
  ASSERT_EQ(dos_find_first("C:\\DOC\\*.*", ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY), DOS_OK);
  int listed = 0;
  do {
    ++listed;
  } while (dos_find_next() == DOS_OK);
  EXPECT_EQ(listed, 3) << ". .. and OLD.TXT";

  ASSERT_EQ(replace("C:\\DOC\\OLD.TXT", "new contents"), DOS_OK);
  for (const Case& c : cases)
    EXPECT_EQ(std::filesystem::exists(fixture.host("doc/" + c.name)), !c.removed) << c.name;
  close(lock);
  waitpid(zombie, nullptr, 0);
  kill(sleeper, SIGKILL);
  waitpid(sleeper, nullptr, 0);
}

}  // namespace
}  // namespace kivo

namespace kivo {
namespace {

TEST(ReplacementName, TheMakerIsReadOnlyFromAWholeName) {
  struct Case {
    const char* name;
    bool parsed;
    uint32_t machine, boot;
    long pid;
  };
  const Case cases[] = {
      {".kivo-new-0a1b2c3d-ffffffff-4242-Ab12Cd", true, 0x0a1b2c3d, 0xffffffff, 4242},
      {".kivo-new-0-1-7-xxxxxx", true, 0, 1, 7},
      {".kivo-new-AbCdEf", false, 0, 0, 0},                                // the old form
      {".kivo-new-0a1b2c3d-ffffffff-4242-Ab12C", false, 0, 0, 0},          // five letters
      {".kivo-new-0a1b2c3d-ffffffff-4242-Ab12Cde", false, 0, 0, 0},        // seven
      {".kivo-new-0a1b2c3d-ffffffff--Ab12Cd", false, 0, 0, 0},             // no process
      {".kivo-new-0a1b2c3d-ffffffff-0-Ab12Cd", false, 0, 0, 0},            // process 0
      {".kivo-new-0a1b2c3d-ffffffff-12x4-Ab12Cd", false, 0, 0, 0},         // not decimal
      {".kivo-new-0a1b2c3dd-ffffffff-4242-Ab12Cd", false, 0, 0, 0},        // nine hex digits
      {".kivo-new-0a1b2c3d-ffffffff-99999999999-Ab12Cd", false, 0, 0, 0},  // too large
      {".kivo-new-0a1b2c3d-ffffffff-4242-5-Ab12Cd", false, 0, 0, 0},       // a field too many
      {"kivo-new-0a1b2c3d-ffffffff-4242-Ab12Cd", false, 0, 0, 0},          // not the prefix
  };
  for (const Case& c : cases) {
    dos::ReplacementMaker m{};
    ASSERT_EQ(dos::parse_replacement_name(c.name, &m), c.parsed) << c.name;
    if (!c.parsed) continue;
    EXPECT_EQ(m.machine, c.machine) << c.name;
    EXPECT_EQ(m.boot, c.boot) << c.name;
    EXPECT_EQ(m.pid, c.pid) << c.name;
  }
}

}  // namespace
}  // namespace kivo
