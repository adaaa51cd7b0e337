// The stores that keep DOS attributes of their own, through a recorded fake
// of the kernel interfaces this machine may lack (the FAT and exFAT
// attribute ioctls, ntfs3's system.ntfs_attrib_be, an SMB mount's
// user.cifs.dosattrib): the files are real, the file system type and the
// attribute word come from the fake, which logs every call.  What is
// checked: the store is recognised from its type and its answer, once per
// directory searched; R, H, S and A are read from the word whatever the
// mode; each is written there and never to user.DOSATTRIB; a store that
// says yes and keeps nothing is refused; a DESCRIPT.ION rewrite comes out
// hidden in the store's own word.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/records.h"
#include "dos/dos.h"
#include "dos/dos_internal.h"
#include "dos/journal.h"
#include "support/fixture.h"

namespace kivo::test {
namespace {

using dos::Store;

constexpr long EXT4 = 0xEF53;
constexpr long MSDOS = 0x4d44;
constexpr long EXFAT = 0x2011BAB0;
constexpr long NTFS3 = 0x7366746e;
constexpr long FUSE = 0x65735546;
constexpr long CIFS = static_cast<long>(0xFF534D42u);
constexpr long SMB2 = static_cast<long>(0xFE534D42u);

// The kernel as the fake plays it.
struct Fake {
  long magic = EXT4;
  const char* xattr = nullptr;  // the word's name, or null (the ioctls, or none)
  bool big_endian = false;
  bool ioctls = false;
  bool drop_writes = false;  // success, and nothing kept (as FUSE drivers do)
  std::map<ino_t, uint32_t> words;
  std::vector<std::string> log;

  uint32_t& word_of(const struct stat& st) {
    auto it = words.find(st.st_ino);
    if (it == words.end()) it = words.emplace(st.st_ino, S_ISDIR(st.st_mode) ? 0x10u : 0x20u).first;
    return it->second;
  }
};
Fake* fake = nullptr;

std::string hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%#x", v);
  return text;
}

int fake_statfs(const char* path, struct statfs* out) {
  fake->log.push_back("statfs");
  if (statfs(path, out) != 0) return -1;
  out->f_type = fake->magic;
  return 0;
}
int fake_fstatfs(int fd, struct statfs* out) {
  fake->log.push_back("statfs");
  if (fstatfs(fd, out) != 0) return -1;
  out->f_type = fake->magic;
  return 0;
}
ssize_t answer(const struct stat& st, const char* name, void* value, size_t size) {
  if (fake->xattr == nullptr || std::strcmp(name, fake->xattr) != 0) {
    errno = ENODATA;
    return -1;
  }
  if (size < 4) {
    errno = ERANGE;
    return -1;
  }
  const uint32_t w = fake->word_of(st);
  auto* p = static_cast<uint8_t*>(value);
  if (fake->big_endian) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(w >> (24 - 8 * i));
  } else {
    std::memcpy(p, &w, 4);
  }
  return 4;
}
ssize_t fake_getxattr(const char* path, const char* name, void* value, size_t size) {
  fake->log.push_back(std::string("get ") + name);
  struct stat st {};
  if (stat(path, &st) != 0) return -1;
  return answer(st, name, value, size);
}
ssize_t fake_fgetxattr(int fd, const char* name, void* value, size_t size) {
  fake->log.push_back(std::string("get ") + name);
  struct stat st {};
  if (fstat(fd, &st) != 0) return -1;
  return answer(st, name, value, size);
}
int fake_setxattr(const char* path, const char* name, const void* value, size_t size) {
  struct stat st {};
  if (stat(path, &st) != 0) return -1;
  if (fake->xattr == nullptr || std::strcmp(name, fake->xattr) != 0 || size != 4) {
    fake->log.push_back(std::string("set ") + name);
    errno = ENOTSUP;
    return -1;
  }
  const auto* p = static_cast<const uint8_t*>(value);
  uint32_t w = 0;
  if (fake->big_endian) {
    for (int i = 0; i < 4; ++i) w = w << 8 | p[i];
  } else {
    std::memcpy(&w, p, 4);
  }
  fake->log.push_back(std::string("set ") + name + " " + hex(w));
  if (!fake->drop_writes) fake->word_of(st) = w;
  return 0;
}
int fake_ioctl_get(int fd, uint32_t* attributes) {
  fake->log.push_back("ioctl get");
  struct stat st {};
  if (!fake->ioctls || fstat(fd, &st) != 0) {
    errno = ENOTTY;
    return -1;
  }
  *attributes = fake->word_of(st);
  return 0;
}
int fake_ioctl_set(int fd, uint32_t attributes) {
  fake->log.push_back("ioctl set " + hex(attributes));
  struct stat st {};
  if (!fake->ioctls || fstat(fd, &st) != 0) {
    errno = ENOTTY;
    return -1;
  }
  if (!fake->drop_writes) fake->word_of(st) = attributes;
  return 0;
}

const dos::StoreCalls FAKE_CALLS = {fake_statfs,   fake_fstatfs,   fake_getxattr, fake_fgetxattr,
                                    fake_setxattr, fake_ioctl_get, fake_ioctl_set};

// How each kernel interface looks to the fake.
struct Kernel {
  const char* label;
  long magic;
  const char* xattr;
  bool big_endian;
  bool ioctls;
};
constexpr Kernel NTFS3_KERNEL = {"ntfs3", NTFS3, "system.ntfs_attrib_be", true, false};
constexpr Kernel VFAT_KERNEL = {"vfat", MSDOS, nullptr, false, true};
constexpr Kernel EXFAT_KERNEL = {"exfat", EXFAT, nullptr, false, true};
constexpr Kernel CIFS_KERNEL = {"cifs", CIFS, "user.cifs.dosattrib", false, false};

class StoreFake : public ::testing::Test {
 protected:
  FixtureDir fixture;
  ScopedCwd cwd{fixture.path()};
  ScopedEnv drives{"KIVO_DRIVES", "C=" + fixture.path()};
  Fake state;

  void SetUp() override {
    fake = &state;
    dos::set_store_calls(&FAKE_CALLS);
    fixture.file("file.txt", "x");
    fixture.dir("sub");
    dos_init();
  }
  void TearDown() override {
    dos::set_store_calls(nullptr);
    fake = nullptr;
  }
  void as(const Kernel& k) {
    state.magic = k.magic;
    state.xattr = k.xattr;
    state.big_endian = k.big_endian;
    state.ioctls = k.ioctls;
  }
  uint32_t& word(const std::string& relative) {
    struct stat st {};
    EXPECT_EQ(stat(fixture.host(relative).c_str(), &st), 0);
    return state.word_of(st);
  }
  uint16_t shown(const char* path) {
    uint16_t a = 0;
    EXPECT_EQ(dos_get_file_attributes(path, &a), DOS_OK) << path;
    return a;
  }
  bool has_dosattrib(const std::string& relative) const {
    char value[64];
    return getxattr(fixture.host(relative).c_str(), "user.DOSATTRIB", value, sizeof value) >= 0;
  }
  bool logged(const std::string& prefix) const {
    for (const std::string& line : state.log)
      if (line.rfind(prefix, 0) == 0) return true;
    return false;
  }
};

TEST_F(StoreFake, TheStoreIsKnownByItsTypeAndItsAnswer) {
  struct Case {
    const char* label;
    long magic;
    const char* xattr;
    bool ioctls;
    Store expected;
  };
  const Case cases[] = {
      {"ext4", EXT4, nullptr, false, Store::Plain},
      {"vfat", MSDOS, nullptr, true, Store::Fat},
      {"exfat", EXFAT, nullptr, true, Store::Fat},
      {"exfat without the ioctls", EXFAT, nullptr, false, Store::Plain},
      {"ntfs3", NTFS3, "system.ntfs_attrib_be", false, Store::Ntfs},
      {"ntfs-3g", FUSE, "system.ntfs_attrib_be", false, Store::Ntfs},
      {"another FUSE driver", FUSE, nullptr, false, Store::Plain},
      {"cifs", CIFS, "user.cifs.dosattrib", false, Store::Smb},
      {"smb2 without the attribute", SMB2, nullptr, false, Store::Plain},
      {"an NTFS word on ext4", EXT4, "system.ntfs_attrib_be", false, Store::Plain},
  };
  for (const Case& c : cases) {
    state.magic = c.magic;
    state.xattr = c.xattr;
    state.big_endian = true;
    state.ioctls = c.ioctls;
    EXPECT_EQ(dos::store_of_directory(-1, fixture.path().c_str()), c.expected) << c.label;
    int fd = open(fixture.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(dos::store_of_directory(fd, nullptr), c.expected) << c.label << " (open)";
    close(fd);
  }
}

// The word alone says R, H, S and A, whatever the mode says.
TEST_F(StoreFake, AttributesAreTheStoresWord) {
  for (const Kernel& k : {NTFS3_KERNEL, VFAT_KERNEL, EXFAT_KERNEL, CIFS_KERNEL}) {
    as(k);
    struct Case {
      uint32_t word;
      mode_t mode;
      uint16_t file;
    };
    const Case cases[] = {
        {0x21, 0644, ATTR_READ_ONLY | ATTR_ARCHIVE},
        {0x20, 0444, ATTR_ARCHIVE},
        {0x06, 0644, ATTR_HIDDEN | ATTR_SYSTEM},
        {0x80, 0644, 0},  // NTFS's "normal"
    };
    for (const Case& c : cases) {
      word("file.txt") = c.word;
      ASSERT_EQ(chmod(fixture.host("file.txt").c_str(), c.mode), 0);
      EXPECT_EQ(shown("C:\\FILE.TXT"), c.file) << k.label << " " << hex(c.word);
    }
    word("sub") = 0x12;
    EXPECT_EQ(shown("C:\\SUB"), ATTR_DIRECTORY | ATTR_HIDDEN) << k.label;
    ASSERT_EQ(chmod(fixture.host("file.txt").c_str(), 0644), 0);
  }
}

TEST_F(StoreFake, EachBitIsWrittenToTheStoreAndNeverToDosattrib) {
  struct Bit {
    const char* letter;
    uint8_t mask;
  };
  const Bit bits[] = {{"R", ATTR_READ_ONLY}, {"H", ATTR_HIDDEN}, {"S", ATTR_SYSTEM}, {"A", ATTR_ARCHIVE}};
  for (const Kernel& k : {NTFS3_KERNEL, VFAT_KERNEL, EXFAT_KERNEL, CIFS_KERNEL}) {
    as(k);
    for (const Bit& b : bits) {
      word("file.txt") = 0x20;
      word("sub") = 0x10;
      state.log.clear();
      const uint16_t set = (ATTR_ARCHIVE | b.mask);
      ASSERT_EQ(dos_set_file_attributes("C:\\FILE.TXT", set), DOS_OK) << k.label << " " << b.letter;
      EXPECT_EQ(word("file.txt") & 0x27, set) << k.label << " " << b.letter;
      ASSERT_EQ(dos_set_file_attributes("C:\\FILE.TXT", set & ~b.mask), DOS_OK) << k.label << " " << b.letter;
      EXPECT_EQ(word("file.txt") & 0x27, set & ~b.mask) << k.label << " " << b.letter;
      EXPECT_TRUE(logged(k.xattr != nullptr ? std::string("set ") + k.xattr : "ioctl set"))
          << k.label << " " << b.letter;
      EXPECT_FALSE(logged("set user.DOSATTRIB")) << k.label << " " << b.letter;
      EXPECT_FALSE(has_dosattrib("file.txt")) << k.label << " " << b.letter;
      // A directory keeps its D in the word.
      ASSERT_EQ(dos_set_file_attributes("C:\\SUB", ATTR_DIRECTORY | b.mask), DOS_OK) << k.label << " " << b.letter;
      EXPECT_EQ(word("sub"), 0x10u | b.mask) << k.label << " " << b.letter;
    }
    // No bit at all: NTFS and SMB want "normal" for it.
    ASSERT_EQ(dos_set_file_attributes("C:\\FILE.TXT", 0), DOS_OK) << k.label;
    EXPECT_EQ(word("file.txt"), k.xattr != nullptr ? 0x80u : 0u) << k.label;
  }
}

TEST_F(StoreFake, AStoreThatKeepsNothingIsRefused) {
  for (const Kernel& k : {NTFS3_KERNEL, VFAT_KERNEL, CIFS_KERNEL}) {
    as(k);
    word("file.txt") = 0x20;
    state.drop_writes = true;
    EXPECT_EQ(dos_set_file_attributes("C:\\FILE.TXT", ATTR_ARCHIVE | ATTR_HIDDEN), DOS_ACCESS_DENIED) << k.label;
    EXPECT_EQ(shown("C:\\FILE.TXT"), ATTR_ARCHIVE) << k.label;
    state.drop_writes = false;
  }
}

// A dot file is hidden by its name: a change of another bit leaves the
// store's own H as it was.
TEST_F(StoreFake, ADotFilesHiddenBitStaysAsItWas) {
  as(NTFS3_KERNEL);
  fixture.file(".dot", "x");
  dos_init();
  word(".dot") = 0x20;
  const uint16_t before = shown("C:\\DOT");
  ASSERT_EQ(before, ATTR_ARCHIVE | ATTR_HIDDEN);
  ASSERT_EQ(dos_set_file_attributes("C:\\DOT", before | ATTR_SYSTEM), DOS_OK);
  EXPECT_EQ(word(".dot"), 0x24u);
}

// A search asks for the store once for the directory, not for each file.
TEST_F(StoreFake, ASearchFindsTheStoreOncePerDirectory) {
  as(VFAT_KERNEL);
  for (int i = 0; i < 20; ++i) fixture.file("many/f" + std::to_string(i) + ".txt", "x");
  fixture.file("many/hidden.txt", "x");
  dos_init();
  word("many/hidden.txt") = 0x22;
  state.log.clear();
  ASSERT_EQ(dos_find_first("C:\\MANY\\*.*", ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY), DOS_OK);
  int hidden = 0;
  do {
    const FindBuffer* found = dos_get_dta();
    if (std::strcmp(found->name, "HIDDEN.TXT") == 0) hidden = found->attribute;
  } while (dos_find_next() == DOS_OK);
  EXPECT_EQ(hidden, ATTR_HIDDEN | ATTR_ARCHIVE);
  int statfs_calls = 0;
  for (const std::string& line : state.log) statfs_calls += line == "statfs";
  EXPECT_LE(statfs_calls, 2) << "21 files";
}

TEST_F(StoreFake, ARewrittenDescriptionFileIsHiddenInTheStoresWord) {
  for (const Kernel& k : {NTFS3_KERNEL, VFAT_KERNEL, CIFS_KERNEL}) {
    as(k);
    uint16_t handle = 0;
    ASSERT_EQ(dos_create_replacement("C:\\DESCRIPT.ION", ATTR_HIDDEN | ATTR_ARCHIVE, &handle), DOS_OK) << k.label;
    uint16_t done = 0;
    ASSERT_EQ(dos_write(handle, "FILE.TXT x\r\n", 12, &done), DOS_OK);
    ASSERT_EQ(dos_commit_replacement(handle), DOS_OK) << k.label;
    EXPECT_EQ(word("descript.ion") & 0x27, 0x22u) << k.label;
    EXPECT_FALSE(has_dosattrib("descript.ion")) << k.label;
    EXPECT_EQ(shown("C:\\DESCRIPT.ION"), ATTR_HIDDEN | ATTR_ARCHIVE) << k.label;
  }
}

// An attribute change on a store of its own leaves a journal: /u puts the
// store's word back while it is as the change left it, and leaves it (told
// as changed since) once another program changed it again.
TEST_F(StoreFake, AStoreWordChangeIsJournalledAndUndoneThroughTheStore) {
  FixtureDir state_home;
  ScopedEnv xdg("XDG_STATE_HOME", state_home.path());
  for (const Kernel& k : {NTFS3_KERNEL, VFAT_KERNEL, CIFS_KERNEL}) {
    for (const bool changed_since : {false, true}) {
      as(k);
      reset_journal_state();
      word("file.txt") = 0x20;
      journal_begin();
      ASSERT_EQ(dos_set_file_attributes("C:\\FILE.TXT", ATTR_ARCHIVE | ATTR_HIDDEN), DOS_OK) << k.label;
      EXPECT_TRUE(journal_end()) << k.label;
      ASSERT_EQ(word("file.txt") & 0x27u, 0x22u) << k.label;
      if (changed_since) word("file.txt") = 0x23;
      std::vector<JournalRecord> records;
      const JournalLoad load = journal_load(&records, {fixture.path()});
      ASSERT_EQ(load.status, 0) << k.label << ": no journal of the change";
      UndoContext context;
      ASSERT_TRUE(journal_settle(records, context)) << k.label;
      int changes = 0;
      for (size_t i = records.size(); i-- > 0;) {
        if (records[i].kind == JournalKind::DIRECTORY || records[i].state == JournalState::NOT_MADE) continue;
        ++changes;
        EXPECT_EQ(undo_journal_record(records[i], context), changed_since ? UndoStep::CHANGED : UndoStep::DONE)
            << k.label;
      }
      EXPECT_EQ(changes, 1) << k.label;
      EXPECT_EQ(word("file.txt") & 0x27u, changed_since ? 0x23u : 0x20u) << k.label;
      EXPECT_FALSE(has_dosattrib("file.txt")) << k.label;
      journal_discard();
    }
  }
}

}  // namespace
}  // namespace kivo::test
