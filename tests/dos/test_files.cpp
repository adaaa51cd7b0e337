// Attribute changes (R through the permissions, A/S/H through
// user.DOSATTRIB, the dot-file H rule), file handles, Create and Create
// Unique, Delete, Rename (new names in lower case, dot files keep their dot),
// and setting a file's date and time by handle.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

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

// The string is built from the returned length, so a NUL stored as part of the value is kept and
// counts in comparisons. A missing attribute and a failed read both give an empty string.
std::string stored_dosattrib(const std::string& path) {
  char buffer[32] = {};
  ssize_t n = getxattr(path.c_str(), "user.DOSATTRIB", buffer, sizeof buffer - 1);
  return n < 0 ? "" : std::string(buffer, n);
}

// The mask drops the file type bits. If stat fails, the zeroed structure makes the result 0.
mode_t mode_of(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 0777;
}

// Drive C and drive D are two separate temporary directories, so neither root lies inside the
// other. Members are destroyed in reverse order, so the working directory and environment guards
// end before the directories they refer to.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env = std::make_unique<ScopedEnv>("KIVO_DRIVES", "C=" + fixture.path() + ";D=" + other.path());
    cwd = std::make_unique<ScopedCwd>(fixture.path());
    fixture.file("plain.txt", "hello");
    fixture.file(".profile", "dot");
    fixture.dir("folder");
    dos_init();
  }
  // The result code is dropped. The value starts as 0xFFFF so that a call which writes nothing is
  // not taken for a file with attribute 0.
  uint16_t attributes(const char* path) {
    uint16_t a = 0xFFFF;
    dos_get_file_attributes(path, &a);
    return a;
  }
  FixtureDir fixture;
  FixtureDir other;
  std::unique_ptr<ScopedEnv> env;
  std::unique_ptr<ScopedCwd> cwd;
};

TEST_F(FilesTest, ReadOnlyFollowsTheOwnerWriteBit) {
  // The group may write at the start, which shows that the round trip loses something: 0664
  // becomes 0444 when R is set, and only 0644 when it is cleared.
  chmod(fixture.host("plain.txt").c_str(), 0664);
  EXPECT_EQ(attributes("C:\\PLAIN.TXT"), ATTR_ARCHIVE);
  ASSERT_EQ(dos_set_file_attributes("C:\\PLAIN.TXT", ATTR_READ_ONLY | ATTR_ARCHIVE), DOS_OK);
  EXPECT_EQ(mode_of(fixture.host("plain.txt")), 0444u) << "setting R removes every write bit";
  EXPECT_EQ(attributes("C:\\PLAIN.TXT"), ATTR_READ_ONLY | ATTR_ARCHIVE);
  ASSERT_EQ(dos_set_file_attributes("C:\\PLAIN.TXT", ATTR_ARCHIVE), DOS_OK);
  EXPECT_EQ(mode_of(fixture.host("plain.txt")), 0644u) << "clearing R adds the owner's";
  EXPECT_EQ(stored_dosattrib(fixture.host("plain.txt")), "") << "nothing to store for a plain archive file";
}

TEST_F(FilesTest, ArchiveSystemHiddenLiveInTheExtendedAttribute) {
  // Hidden is 2 and system is 4, so the stored number is 6, without the archive bit. The expected
  // string is built with an explicit length of 4, three characters and the NUL, because the plain
  // constructor would stop before the NUL.
  ASSERT_EQ(dos_set_file_attributes("C:\\PLAIN.TXT", ATTR_HIDDEN | ATTR_SYSTEM), DOS_OK);
  // As a file server writes it: lower-case hex without padding, and its NUL.
  EXPECT_EQ(stored_dosattrib(fixture.host("plain.txt")), std::string("0x6\0", 4));
  EXPECT_EQ(attributes("C:\\PLAIN.TXT"), ATTR_HIDDEN | ATTR_SYSTEM);
  // A file with no stored value reads as archive, so 0 has to be stored explicitly to be told
  // apart from that default.
  ASSERT_EQ(dos_set_file_attributes("C:\\PLAIN.TXT", 0), DOS_OK);
  EXPECT_EQ(attributes("C:\\PLAIN.TXT"), 0) << "a stored 0 clears the default archive bit";
  ASSERT_EQ(dos_set_file_attributes("C:\\FOLDER", ATTR_DIRECTORY | ATTR_HIDDEN), DOS_OK);
  EXPECT_EQ(attributes("C:\\FOLDER"), ATTR_DIRECTORY | ATTR_HIDDEN);
  // A value written by a file server is read the same way.
  ASSERT_EQ(setxattr(fixture.host("plain.txt").c_str(), "user.DOSATTRIB", "0x24", 4, 0), 0);
  // 0x24 is 0x20 for archive plus 0x04 for system. It was stored as 4 bytes without a NUL, so the
  // reader must accept a value with or without one.
  EXPECT_EQ(attributes("C:\\PLAIN.TXT"), ATTR_ARCHIVE | ATTR_SYSTEM);
}

TEST_F(FilesTest, RefusedAttributeChanges) {
  // The request is refused because it leaves out the hidden bit, which the leading dot of .profile
  // implies. The same file accepts a change that includes the bit, as the call after next shows.
  EXPECT_EQ(dos_set_file_attributes("C:\\PROFILE", ATTR_ARCHIVE), DOS_ACCESS_DENIED) << "a dot file stays hidden";
  EXPECT_EQ(attributes("C:\\PROFILE"), ATTR_HIDDEN | ATTR_ARCHIVE);
  EXPECT_EQ(dos_set_file_attributes("C:\\PROFILE", ATTR_HIDDEN | ATTR_READ_ONLY), DOS_OK);
  EXPECT_EQ(dos_set_file_attributes("C:\\PLAIN.TXT", ATTR_DIRECTORY), DOS_ACCESS_DENIED);
  EXPECT_EQ(dos_set_file_attributes("C:\\PLAIN.TXT", ATTR_VOLUME), DOS_ACCESS_DENIED);
  // A missing file, a missing directory and an unmapped drive each have their own error code, and
  // callers can rely on the difference.
  EXPECT_EQ(dos_set_file_attributes("C:\\NOSUCH.TXT", 0), DOS_FILE_NOT_FOUND);
  EXPECT_EQ(session.last_dos_error, DOS_FILE_NOT_FOUND);
  EXPECT_EQ(dos_set_file_attributes("C:\\NODIR\\PLAIN.TXT", 0), DOS_PATH_NOT_FOUND);
  EXPECT_EQ(dos_set_file_attributes("X:\\PLAIN.TXT", 0), DOS_INVALID_DRIVE);
}

TEST_F(FilesTest, GetAttributesOfPathsAndDirectories) {
  EXPECT_EQ(attributes("C:\\FOLDER"), ATTR_DIRECTORY);
  EXPECT_EQ(attributes("C:\\FOLDER\\.."), ATTR_DIRECTORY);
  // "." and ".." name directories below the root as well.
  fixture.dir("folder/inner");
  EXPECT_EQ(attributes("C:\\FOLDER\\INNER\\.."), ATTR_DIRECTORY);
  EXPECT_EQ(attributes("C:\\FOLDER\\."), ATTR_DIRECTORY);
  // With INNER as the current directory, ".." stands for FOLDER and "C:." for INNER itself,
  // neither of which has a name of its own to look up.
  ASSERT_EQ(dos_change_directory("\\FOLDER\\INNER"), DOS_OK);
  EXPECT_EQ(attributes(".."), ATTR_DIRECTORY);
  EXPECT_EQ(attributes("C:."), ATTR_DIRECTORY);
  ASSERT_EQ(dos_change_directory("\\"), DOS_OK);
  EXPECT_EQ(attributes("folder"), ATTR_DIRECTORY) << "relative to the current directory";
  uint16_t a = 0;
  EXPECT_EQ(dos_get_file_attributes("C:\\FOLDER\\", &a), DOS_FILE_NOT_FOUND)
      << "a trailing backslash names no file";
  EXPECT_EQ(dos_get_file_attributes("C:", &a), DOS_FILE_NOT_FOUND);
  EXPECT_EQ(dos_get_file_attributes("C:\\*.*", &a), DOS_FILE_NOT_FOUND);
  // The path is 133 characters long, and is refused as a bad path rather than as a file that was
  // not found.
  EXPECT_EQ(dos_get_file_attributes(("C:\\" + std::string(130, 'A')).c_str(), &a), DOS_PATH_NOT_FOUND);
}

TEST_F(FilesTest, OpenReadWriteClose) {
  uint16_t handle = 0;
  ASSERT_EQ(dos_open("C:\\PLAIN.TXT", 2, &handle), DOS_OK);
  char buffer[16] = {};
  uint16_t done = 0;
  ASSERT_EQ(dos_read(handle, buffer, sizeof buffer, &done), DOS_OK);
  EXPECT_EQ(std::string(buffer, done), "hello");
  ASSERT_EQ(dos_write(handle, " world", 6, &done), DOS_OK);
  EXPECT_EQ(done, 6);
  EXPECT_EQ(dos_close(handle), DOS_OK);
  EXPECT_EQ(read_bytes(fixture.host("plain.txt")), "hello world");
  EXPECT_EQ(dos_close(handle), DOS_INVALID_HANDLE);
  EXPECT_EQ(dos_read(handle, buffer, 1, &done), DOS_INVALID_HANDLE);
  EXPECT_EQ(dos_open("C:\\FOLDER", 0, &handle), DOS_ACCESS_DENIED);
  EXPECT_EQ(dos_open("C:\\NOSUCH", 0, &handle), DOS_FILE_NOT_FOUND);
  EXPECT_EQ(dos_open("C:\\PLAIN.TXT", 0x40, &handle), DOS_OK) << "sharing bits are accepted";
  EXPECT_EQ(dos_close(handle), DOS_OK);
  // A read-only file is not opened for writing, even by the host's root.
  chmod(fixture.host("plain.txt").c_str(), 0444);
  EXPECT_EQ(dos_open("C:\\PLAIN.TXT", 2, &handle), DOS_ACCESS_DENIED);
  EXPECT_EQ(dos_open("C:\\PLAIN.TXT", 0, &handle), DOS_OK);
  EXPECT_EQ(dos_close(handle), DOS_OK);
}

// Runs call in a child process and returns its exit status, or -1 when it
// has not ended within two seconds (the child is then killed).
template <typename Call>
int status_within_two_seconds(Call call) {
  pid_t child = fork();
  // _exit ends the child without running exit handlers or flushing output buffers copied from the
  // parent. Only the low 8 bits of the result reach the parent, which is enough for the DOS codes
  // compared here.
  if (child == 0) _exit(call());
  // 200 rounds of 10000 microseconds make the two seconds. Polling with WNOHANG is what lets the
  // parent give up on a child that hangs.
  for (int i = 0; i < 200; ++i) {
    int status = 0;
    // A child ended by a signal gives -2, which differs both from the timeout's -1 and from every
    // exit status, since those are 0 to 255.
    if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    usleep(10000);
  }
  kill(child, SIGKILL);
  // The killed child still has to be waited for, or it would remain as a zombie.
  waitpid(child, nullptr, 0);
  return -1;
}

TEST_F(FilesTest, OnlyRegularFilesAreOpenedAndNothingBlocks) {
  // The mode lets the owner write, so the refusals below come from the kind of file and not from
  // the read-only attribute.
  ASSERT_EQ(mkfifo(fixture.host("pipe").c_str(), 0644), 0);
  // A FIFO nobody writes to: opening it must neither hang nor give a handle
  // whose reads never end.
  EXPECT_EQ(status_within_two_seconds([] {
              uint16_t handle = 0;
              return static_cast<int>(dos_open("C:\\PIPE", 0, &handle));
            }),
            DOS_ACCESS_DENIED);
  // Creating is the opposite case: a plain open for writing on a FIFO waits for a reader, and
  // there is none.
  EXPECT_EQ(status_within_two_seconds([] {
              uint16_t handle = 0;
              return static_cast<int>(dos_create("C:\\PIPE", ATTR_ARCHIVE, &handle));
            }),
            DOS_ACCESS_DENIED);
  // A regular file opened the same way reads and writes normally.
  uint16_t handle = 0;
  ASSERT_EQ(dos_open("C:\\PLAIN.TXT", 0, &handle), DOS_OK);
  char buffer[8] = {};
  uint16_t done = 0;
  EXPECT_EQ(dos_read(handle, buffer, sizeof buffer, &done), DOS_OK);
  EXPECT_EQ(std::string(buffer, done), "hello");
  EXPECT_EQ(dos_close(handle), DOS_OK);
}

TEST_F(FilesTest, CreateMakesLowerCaseHostNamesAndTruncates) {
  uint16_t handle = 0;
  ASSERT_EQ(dos_create("C:\\FOLDER\\DESCRIPT.ION", ATTR_HIDDEN | ATTR_ARCHIVE, &handle), DOS_OK);
  uint16_t done = 0;
  ASSERT_EQ(dos_write(handle, "x y\n", 4, &done), DOS_OK);
  ASSERT_EQ(dos_close(handle), DOS_OK);
  EXPECT_EQ(read_bytes(fixture.host("folder/descript.ion")), "x y\n");
  EXPECT_EQ(attributes("C:\\FOLDER\\DESCRIPT.ION"), ATTR_HIDDEN | ATTR_ARCHIVE);
  ASSERT_EQ(dos_create("C:\\FOLDER\\descript.ion", ATTR_HIDDEN | ATTR_ARCHIVE, &handle), DOS_OK);
  ASSERT_EQ(dos_close(handle), DOS_OK);
  EXPECT_EQ(read_bytes(fixture.host("folder/descript.ion")), "") << "create truncates the existing file";
  EXPECT_EQ(dos_create("C:\\FOLDER\\BAD*.TXT", 0, &handle), DOS_PATH_NOT_FOUND);
  EXPECT_EQ(dos_create("C:\\NODIR\\A.TXT", 0, &handle), DOS_PATH_NOT_FOUND);
  EXPECT_EQ(dos_create("C:\\FOLDER", 0, &handle), DOS_ACCESS_DENIED);
}

TEST_F(FilesTest, WriteOfNothingEndsTheFile) {
  uint16_t handle = 0;
  ASSERT_EQ(dos_open("C:\\PLAIN.TXT", 2, &handle), DOS_OK);
  char buffer[2];
  uint16_t done = 0;
  ASSERT_EQ(dos_read(handle, buffer, 2, &done), DOS_OK);
  ASSERT_EQ(dos_write(handle, buffer, 0, &done), DOS_OK);
  ASSERT_EQ(dos_close(handle), DOS_OK);
  EXPECT_EQ(read_bytes(fixture.host("plain.txt")), "he");
}

TEST_F(FilesTest, CreateUniqueAppendsItsName) {
  // The path is both input and output: it comes in as a directory with a trailing backslash, and
  // the generated name is added in place, so the array needs spare room. "C:\FOLDER\" is 10
  // characters, which is why the name is taken from index 10.
  char path[80] = "C:\\FOLDER\\";
  uint16_t handle = 0;
  ASSERT_EQ(dos_create_unique(path, ATTR_ARCHIVE, &handle), DOS_OK);
  ASSERT_EQ(dos_close(handle), DOS_OK);
  std::string name = std::string(path).substr(10);
  EXPECT_EQ(name.size(), 8u);
  EXPECT_FALSE(dos_host_path(path).empty());
  char second[80] = "C:\\FOLDER\\";
  ASSERT_EQ(dos_create_unique(second, ATTR_ARCHIVE, &handle), DOS_OK);
  ASSERT_EQ(dos_close(handle), DOS_OK);
  EXPECT_STRNE(path, second);
  EXPECT_EQ(dos_delete(path), DOS_OK);
  EXPECT_EQ(dos_delete(second), DOS_OK);
  // An empty folder also shows that making the two names left no other files behind.
  EXPECT_TRUE(std::filesystem::is_empty(fixture.host("folder")));
  char missing[80] = "C:\\NODIR\\";
  EXPECT_EQ(dos_create_unique(missing, 0, &handle), DOS_PATH_NOT_FOUND);
}

TEST_F(FilesTest, DeleteRefusesDirectoriesAndReadOnlyFiles) {
  EXPECT_EQ(dos_delete("C:\\FOLDER"), DOS_ACCESS_DENIED);
  // The host lets a file be unlinked whatever its own mode, since that depends on the directory's
  // permissions. The refusal therefore has to be made by dos_delete.
  chmod(fixture.host("plain.txt").c_str(), 0444);
  EXPECT_EQ(dos_delete("C:\\PLAIN.TXT"), DOS_ACCESS_DENIED);
  chmod(fixture.host("plain.txt").c_str(), 0644);
  EXPECT_EQ(dos_delete("C:\\PLAIN.TXT"), DOS_OK);
  EXPECT_FALSE(std::filesystem::exists(fixture.host("plain.txt")));
  EXPECT_EQ(dos_delete("C:\\PLAIN.TXT"), DOS_FILE_NOT_FOUND);
}

TEST_F(FilesTest, RenameCreatesLowerCaseNames) {
  fixture.file("Mixed Case Name.TXT", "m");
  dos_init();
  uint16_t a = 0;
  FindBuffer buffer{};
  dos_set_dta(&buffer);
  ASSERT_EQ(dos_find_first("C:\\M*.TXT", 0), DOS_OK);
  std::string alias = std::string("C:\\") + buffer.name;
  dos_set_dta(nullptr);
  ASSERT_EQ(dos_rename(alias.c_str(), "C:\\NEWNAME.DOC"), DOS_OK);
  EXPECT_EQ(read_bytes(fixture.host("newname.doc")), "m");
  EXPECT_EQ(dos_get_file_attributes("C:\\NEWNAME.DOC", &a), DOS_OK);
  EXPECT_EQ(dos_get_file_attributes(alias.c_str(), &a), DOS_FILE_NOT_FOUND);
  // A dot file keeps its leading dot.
  ASSERT_EQ(dos_rename("C:\\PROFILE", "C:\\LOGIN"), DOS_OK);
  EXPECT_EQ(read_bytes(fixture.host(".login")), "dot");
  EXPECT_EQ(attributes("C:\\LOGIN"), ATTR_HIDDEN | ATTR_ARCHIVE);
  // Into another directory of the same drive.
  ASSERT_EQ(dos_rename("C:\\NEWNAME.DOC", "C:\\FOLDER\\MOVED.DOC"), DOS_OK);
  EXPECT_EQ(read_bytes(fixture.host("folder/moved.doc")), "m");
}

// Renames made here keep the cached tables of both directories: their new
// times are taken as known, so no rename makes the next one read the
// directory again.
TEST_F(FilesTest, RenamesKeepTheDirectoryTables) {
  for (const char* name : {"a1.txt", "a2.txt", "a3.txt"}) fixture.file(name, "x");
  dos_init();
  dos::Resolved root;
  ASSERT_EQ(dos::resolve_path("C:\\A1.TXT", true, &root), DOS_OK);
  dos::Resolved folder;
  // NEW.TXT does not exist. The path is resolved only to get the host directory of FOLDER.
  ASSERT_EQ(dos::resolve_path("C:\\FOLDER\\NEW.TXT", true, &folder), DOS_OK);
  uint16_t e = 0;
  // The ids identify the two tables. If they are unchanged after the renames, the same tables were
  // updated in place rather than replaced by a fresh read.
  const uint32_t root_id = dos::directory_table(root.host_dir, true, &e)->id;
  const uint32_t folder_id = dos::directory_table(folder.host_dir, false, &e)->id;
  ASSERT_EQ(dos_rename("C:\\A1.TXT", "C:\\B1.TXT"), DOS_OK);
  ASSERT_EQ(dos_rename("C:\\A2.TXT", "C:\\B2.TXT"), DOS_OK);
  // This rename changes both directories, so both tables have to follow. The next one renames an
  // entry that was itself just renamed, which works only if the table already holds B1.TXT.
  ASSERT_EQ(dos_rename("C:\\A3.TXT", "C:\\FOLDER\\B3.TXT"), DOS_OK);
  ASSERT_EQ(dos_rename("C:\\B1.TXT", "C:\\C1.TXT"), DOS_OK);
  EXPECT_EQ(dos::directory_table(root.host_dir, true, &e)->id, root_id);
  EXPECT_EQ(dos::directory_table(folder.host_dir, false, &e)->id, folder_id);
  EXPECT_EQ(attributes("C:\\C1.TXT"), ATTR_ARCHIVE);
  EXPECT_EQ(attributes("C:\\B2.TXT"), ATTR_ARCHIVE);
  EXPECT_EQ(attributes("C:\\FOLDER\\B3.TXT"), ATTR_ARCHIVE);
  uint16_t a = 0;
  EXPECT_EQ(dos_get_file_attributes("C:\\B1.TXT", &a), DOS_FILE_NOT_FOUND);
  EXPECT_TRUE(std::filesystem::exists(fixture.host("c1.txt")));
  EXPECT_TRUE(std::filesystem::exists(fixture.host("folder/b3.txt")));
}

TEST_F(FilesTest, RefusedRenames) {
  fixture.file("other.txt", "o");
  EXPECT_EQ(dos_rename("C:\\PLAIN.TXT", "C:\\OTHER.TXT"), DOS_ACCESS_DENIED) << "the target exists";
  EXPECT_EQ(read_bytes(fixture.host("other.txt")), "o");
  EXPECT_EQ(dos_rename("C:\\PLAIN.TXT", "D:\\PLAIN.TXT"), DOS_NOT_SAME_DEVICE);
  EXPECT_EQ(dos_rename("C:\\NOSUCH.TXT", "C:\\NEW.TXT"), DOS_FILE_NOT_FOUND);
  EXPECT_EQ(dos_rename("C:\\PLAIN.TXT", "C:\\BAD NAME.TXT"), DOS_ACCESS_DENIED);
  EXPECT_EQ(dos_rename("C:\\PLAIN.TXT", "C:\\TOOLONGNAME.TXT"), DOS_ACCESS_DENIED);
  EXPECT_EQ(dos_rename("C:\\PLAIN.TXT", "C:\\NODIR\\A.TXT"), DOS_PATH_NOT_FOUND);
  EXPECT_EQ(dos_rename("C:\\FOLDER", "C:\\FOLDER\\INSIDE"), DOS_ACCESS_DENIED);
  EXPECT_TRUE(std::filesystem::exists(fixture.host("plain.txt")));
}

// The names a directory lists, spelt as stored, sorted.
std::string listing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
  return out;
}

// A name that differs from the file's in case alone, or another name of the
// same inode, is still refused where it is another entry: here names keep
// their case, so README.TXT is another file, and a hard link another name.
TEST_F(FilesTest, ANameTakenInAnotherCaseOrByALinkIsRefused) {
  const std::string dir = fixture.host("case");
  fixture.file("case/README.TXT", "upper");
  fixture.file("case/readme.txt", "lower");
  fixture.file("case/one.txt", "linked");
  ASSERT_EQ(link(fixture.host("case/one.txt").c_str(), fixture.host("case/two.txt").c_str()), 0);
  for (bool batch : {false, true}) {
    if (batch) dos_begin_batch();
    EXPECT_EQ(dos_rename_to_host_name("C:\\CASE\\README.TXT", "readme.txt"), DOS_ACCESS_DENIED) << batch;
    EXPECT_EQ(dos_rename_to_host_name("C:\\CASE\\ONE.TXT", "two.txt"), DOS_ACCESS_DENIED) << batch;
    if (batch) dos_end_batch();
    EXPECT_EQ(listing(dir), "README.TXT one.txt readme.txt two.txt") << batch;
    EXPECT_EQ(read_bytes(dir + "/README.TXT"), "upper");
    EXPECT_EQ(read_bytes(dir + "/readme.txt"), "lower");
  }
}

// The last resort of a case change: through a name of its own, never over
// another file, and back under the old name when the new one is taken.
TEST_F(FilesTest, ACaseChangeThroughAFreeNameLeavesNoOtherName) {
  const std::string dir = fixture.host("case");
  fixture.file("case/readme.txt", "mine");
  fixture.file("case/taken.txt", "other");
  const int fd = open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(dos::rename_through_free_name(fd, "readme.txt", "README.TXT"), 0);
  EXPECT_EQ(listing(dir), "README.TXT taken.txt");
  EXPECT_EQ(dos::rename_through_free_name(fd, "README.TXT", "taken.txt"), EEXIST);
  EXPECT_EQ(listing(dir), "README.TXT taken.txt");
  EXPECT_EQ(read_bytes(dir + "/README.TXT"), "mine");
  EXPECT_EQ(read_bytes(dir + "/taken.txt"), "other");
  close(fd);
}

// A file the table still holds but the host no longer has: the rename says
// it is not found, whether or not the new name is taken.
TEST_F(FilesTest, RenameOfAFileGoneBehindTheTable) {
  fixture.file("gone.txt", "g");
  fixture.file("taken.txt", "t");
  uint16_t a = 0;
  ASSERT_EQ(dos_get_file_attributes("C:\\GONE.TXT", &a), DOS_OK);  // the table holds it now
  ASSERT_EQ(unlink(fixture.host("gone.txt").c_str()), 0);
  EXPECT_EQ(dos_rename("C:\\GONE.TXT", "C:\\NEW.TXT"), DOS_FILE_NOT_FOUND);
  EXPECT_EQ(dos_rename("C:\\GONE.TXT", "C:\\TAKEN.TXT"), DOS_FILE_NOT_FOUND);
  EXPECT_FALSE(std::filesystem::exists(fixture.host("new.txt")));
  EXPECT_EQ(read_bytes(fixture.host("taken.txt")), "t");
}

// In a batch a rename's new directory time is taken later; the end of the
// batch takes it, so that a change another program makes afterwards still
// reads as one made behind the table's back (here one that also sets the
// directory's time far back, where no fresh read within the same clock
// tick would catch it).
TEST_F(FilesTest, ABatchTakesTheDirectoryTimeWhenItEnds) {
  fixture.file("a1.txt", "x");
  uint16_t a = 0;
  ASSERT_EQ(dos_get_file_attributes("C:\\A1.TXT", &a), DOS_OK);
  dos_begin_batch();
  // The second rename starts from the name the first one made, so the table must be current inside
  // the batch even though the directory's time is not yet taken.
  ASSERT_EQ(dos_rename("C:\\A1.TXT", "C:\\B1.TXT"), DOS_OK);
  ASSERT_EQ(dos_rename("C:\\B1.TXT", "C:\\C1.TXT"), DOS_OK);
  dos_end_batch();
  fixture.file("late.txt", "l");
  const timespec long_ago[2] = {{1000000000, 0}, {1000000000, 0}};
  // The order matters: creating late.txt sets the directory's time to now, so the old time has to
  // be set after it.
  ASSERT_EQ(utimensat(AT_FDCWD, fixture.path().c_str(), long_ago, 0), 0);
  EXPECT_EQ(dos_get_file_attributes("C:\\LATE.TXT", &a), DOS_OK) << "the other program's file is seen";
  EXPECT_EQ(a, ATTR_ARCHIVE);
  EXPECT_EQ(dos_get_file_attributes("C:\\C1.TXT", &a), DOS_OK);
}

// Within a batch a directory is walked to once; each later rename checks
// that its path still leads to that directory.  One replaced, moved away or
// removed meanwhile fails the rename as a path not found, and no file of
// another directory now at that path is renamed in its place.
TEST_F(FilesTest, ABatchRefusesRenamesInADirectoryChangedUnderIt) {
  struct Case {
    const char* name;
    void (*change)(const FixtureDir&);
  };
  const Case cases[] = {
      {"replaced",
       [](const FixtureDir& f) {
         std::filesystem::rename(f.host("outer/photos"), f.host("outer/photos.old"));
         f.file("outer/photos/b.txt", "impostor");
       }},
      {"an ancestor replaced",
       [](const FixtureDir& f) {
         std::filesystem::rename(f.host("outer"), f.host("outer.old"));
         f.file("outer/photos/b.txt", "impostor");
       }},
      {"moved away", [](const FixtureDir& f) { std::filesystem::rename(f.host("outer"), f.host("moved")); }},
      {"removed",
       [](const FixtureDir& f) {
         std::filesystem::remove_all(f.host("outer/photos"));
         f.file("outer/photos");  // a file where the directory was
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* name : {"outer", "outer.old", "moved"}) std::filesystem::remove_all(fixture.host(name));
    fixture.file("outer/photos/a.txt", "a");
    fixture.file("outer/photos/b.txt", "b");
    uint16_t a = 0;
    ASSERT_EQ(dos_get_file_attributes("C:\\OUTER\\PHOTOS\\B.TXT", &a), DOS_OK);
    dos_begin_batch();
    ASSERT_EQ(dos_rename("C:\\OUTER\\PHOTOS\\A.TXT", "C:\\OUTER\\PHOTOS\\A2.TXT"), DOS_OK);
    c.change(fixture);
    EXPECT_EQ(dos_rename_to_host_name("C:\\OUTER\\PHOTOS\\B.TXT", "b2.txt"), DOS_PATH_NOT_FOUND);
    EXPECT_EQ(dos_rename("C:\\OUTER\\PHOTOS\\B.TXT", "C:\\OUTER\\PHOTOS\\B3.TXT"), DOS_PATH_NOT_FOUND);
    dos_end_batch();
    for (const char* dir : {"outer/photos", "outer/photos.old", "outer.old/photos", "moved/photos"}) {
      EXPECT_FALSE(std::filesystem::exists(fixture.host(std::string(dir) + "/b2.txt"))) << dir;
      EXPECT_FALSE(std::filesystem::exists(fixture.host(std::string(dir) + "/b3.txt"))) << dir;
    }
  }
  // After the batch the path is walked again: the directory there now.
  EXPECT_EQ(dos_rename("C:\\OUTER\\PHOTOS\\B.TXT", "C:\\OUTER\\PHOTOS\\B2.TXT"), DOS_PATH_NOT_FOUND)
      << "the path leads to a file";
  std::filesystem::remove(fixture.host("outer/photos"));
  fixture.file("outer/photos/b.txt", "new");
  dos_begin_batch();
  EXPECT_EQ(dos_rename("C:\\OUTER\\PHOTOS\\B.TXT", "C:\\OUTER\\PHOTOS\\B2.TXT"), DOS_OK);
  dos_end_batch();
  EXPECT_EQ(read_bytes(fixture.host("outer/photos/b2.txt")), "new");
}

// The batch's renames go to the directory its walk found, every one, with
// each new name in the tables for the look-ups that follow.
TEST_F(FilesTest, ABatchRenamesInItsDirectoryAndLooksNewNamesUp) {
  fixture.file("outer/photos/a.txt", "a");
  fixture.file("outer/photos/b.txt", "b");
  fixture.file("outer/photos/c.txt", "c");
  dos_begin_batch();
  ASSERT_EQ(dos_rename("C:\\OUTER\\PHOTOS\\A.TXT", "C:\\OUTER\\PHOTOS\\A2.TXT"), DOS_OK);
  char alias[13] = {};
  ASSERT_EQ(dos_rename_to_host_name("C:\\OUTER\\PHOTOS\\B.TXT", "A long name.txt", alias), DOS_OK);
  EXPECT_EQ(dos_rename("C:\\OUTER\\PHOTOS\\A2.TXT", "C:\\OUTER\\PHOTOS\\A.TXT"), DOS_OK);
  EXPECT_EQ(dos_rename("C:\\OUTER\\PHOTOS\\A.TXT", "C:\\OUTER\\PHOTOS\\A.TXT"), DOS_OK);
  EXPECT_EQ(dos_rename("C:\\OUTER\\PHOTOS\\A2.TXT", "C:\\OUTER\\PHOTOS\\A3.TXT"), DOS_FILE_NOT_FOUND);
  uint16_t a = 0;
  EXPECT_EQ(dos_get_file_attributes(("C:\\OUTER\\PHOTOS\\" + std::string(alias)).c_str(), &a), DOS_OK);
  EXPECT_EQ(dos_get_file_attributes("C:\\OUTER\\PHOTOS\\C.TXT", &a), DOS_OK) << "a name not renamed";
  EXPECT_EQ(dos_get_file_attributes("C:\\OUTER\\PHOTOS\\B.TXT", &a), DOS_FILE_NOT_FOUND);
  EXPECT_EQ(dos_rename("C:\\OUTER\\PHOTOS\\C.TXT", "C:\\OUTER\\PHOTOS\\A.TXT"), DOS_ACCESS_DENIED)
      << "the name renamed back is taken";
  dos_end_batch();
  EXPECT_EQ(read_bytes(fixture.host("outer/photos/a.txt")), "a");
  EXPECT_EQ(read_bytes(fixture.host("outer/photos/A long name.txt")), "b");
  EXPECT_FALSE(std::filesystem::exists(fixture.host("outer/photos/a2.txt")));
}

TEST_F(FilesTest, SetDateAndTimeByHandle) {
  struct stat before {};
  stat(fixture.host("plain.txt").c_str(), &before);
  uint16_t handle = 0;
  ASSERT_EQ(dos_open("C:\\PLAIN.TXT", 2, &handle), DOS_OK);
  // The year since 1980 sits from bit 9 up, the month in bits 5 to 8 and the day in the low 5
  // bits: 15, 7 and 14 give 0x1EEE.
  uint16_t date = static_cast<uint16_t>(((1995 - 1980) << 9) | (7 << 5) | 14);
  // Hours start at bit 11 and minutes at bit 5. The low 5 bits count two-second units, so the 10
  // stands for 20 seconds, which makes the expected 0 below a real check that they are dropped.
  uint16_t time = static_cast<uint16_t>((13 << 11) | (45 << 5) | 10);
  ASSERT_EQ(dos_set_file_date_time(handle, date, time), DOS_OK);
  ASSERT_EQ(dos_close(handle), DOS_OK);
  struct stat after {};
  stat(fixture.host("plain.txt").c_str(), &after);
  tm local{};
  // DOS dates and times carry no time zone, so the host time is turned back into local time before
  // it is compared.
  localtime_r(&after.st_mtime, &local);
  EXPECT_EQ(local.tm_year + 1900, 1995);
  EXPECT_EQ(local.tm_mon + 1, 7);
  EXPECT_EQ(local.tm_mday, 14);
  EXPECT_EQ(local.tm_hour, 13);
  EXPECT_EQ(local.tm_min, 45);
  EXPECT_EQ(local.tm_sec, 0) << "seconds are 0";
  // The test never reads through the handle, so a changed access time could only come from setting
  // the date.
  EXPECT_EQ(after.st_atim.tv_sec, before.st_atim.tv_sec) << "the access time is left alone";
  EXPECT_EQ(dos_set_file_date_time(handle, date, time), DOS_INVALID_HANDLE);
}

}  // namespace
}  // namespace kivo
