// R, H, S and A between kivo and a real file server: the tests' private
// smbd (support/samba_server.h), storing DOS attributes, sharing the
// directory that kivo sees as C:.  Each bit is set and cleared through the
// server (smbclient setmode) and read here, then set and cleared here and
// read through the server (allinfo).  A server's R survives a change of H
// made here, and so does the creation time it stored.  A date, a rename and
// a description file, each set on one side and read on the other.  Skipped
// where Samba is not installed, or not as root (smbd must be able to become
// the user it serves).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "core/records.h"
#include "dos/dos.h"
#include "support/fixture.h"
#include "support/samba_server.h"

namespace kivo::test {
namespace {

class SambaInterop : public ::testing::Test {
 protected:
  FixtureDir fixture;
  ScopedCwd cwd{fixture.path()};
  std::unique_ptr<SambaServer> server;
  std::string seed;

  void SetUp() override {
    fixture.dir("share");
    server =
        std::make_unique<SambaServer>(fixture.path(), fixture.host("share"), "  store dos attributes = yes\n");
    if (!server->available()) GTEST_SKIP() << server->why();
    ASSERT_TRUE(server->running()) << server->why();
    fixture.file("seed.txt", "x");
    seed = fixture.host("seed.txt");
    ScopedEnv drives("KIVO_DRIVES", "C=" + fixture.host("share"));
    dos_init();
  }

  std::string client(const std::string& commands) const { return server->client(commands); }

  // The attribute word the server reports ("attributes: RA (21)"), -1 if none.
  long server_attributes(const std::string& name) const {
    std::string out = client("allinfo " + name);
    size_t at = out.find("attributes:");
    size_t open_paren = at == std::string::npos ? at : out.find('(', at);
    if (open_paren == std::string::npos) return -1;
    return std::strtol(out.c_str() + open_paren + 1, nullptr, 16);
  }
  std::string server_create_time(const std::string& name) const {
    std::string out = client("allinfo " + name);
    size_t at = out.find("create_time:");
    return at == std::string::npos ? "" : out.substr(at, out.find('\n', at) - at);
  }
  uint16_t kivo_attributes(const std::string& name) const {
    uint16_t a = 0;
    EXPECT_EQ(dos_get_file_attributes(("C:\\" + name).c_str(), &a), DOS_OK) << name;
    return a;
  }
};

struct Bit {
  const char* letter;
  uint8_t mask;
};
constexpr Bit BITS[] = {{"r", ATTR_READ_ONLY}, {"h", ATTR_HIDDEN}, {"s", ATTR_SYSTEM}, {"a", ATTR_ARCHIVE}};

const char* seen(bool b) { return b ? "seen" : "NOT SEEN"; }

TEST_F(SambaInterop, EachBitSetAndClearedOnOneSideIsReadOnTheOther) {
  std::cout
      << "bit | server sets, kivo reads | server clears, kivo reads | kivo sets, server reads | kivo clears, "
         "server reads\n";
  for (const Bit& bit : BITS) {
    const std::string upper(1, static_cast<char>(std::toupper(bit.letter[0])));
    const std::string by_server = upper + "1.TXT";
    const std::string by_kivo = upper + "2.TXT";
    // Made through the server, as files on a share are: each has the value
    // the server stores.  Each side starts from the bit cleared.
    client("put " + seed + " " + by_server + "; put " + seed + " " + by_kivo);
    client("setmode " + by_server + " -" + bit.letter);
    client("setmode " + by_server + " +" + bit.letter);
    const bool server_set = (kivo_attributes(by_server) & bit.mask) != 0;
    client("setmode " + by_server + " -" + bit.letter);
    const bool server_cleared = (kivo_attributes(by_server) & bit.mask) == 0;

    const std::string path = "C:\\" + by_kivo;
    ASSERT_EQ(dos_set_file_attributes(path.c_str(), kivo_attributes(by_kivo) & ~bit.mask), DOS_OK);
    ASSERT_EQ(dos_set_file_attributes(path.c_str(), kivo_attributes(by_kivo) | bit.mask), DOS_OK);
    const long after_set = server_attributes(by_kivo);
    ASSERT_GE(after_set, 0) << client("allinfo " + by_kivo);
    const bool kivo_set = (after_set & bit.mask) != 0;
    ASSERT_EQ(dos_set_file_attributes(path.c_str(), kivo_attributes(by_kivo) & ~bit.mask), DOS_OK);
    const long after_clear = server_attributes(by_kivo);
    ASSERT_GE(after_clear, 0);
    const bool kivo_cleared = (after_clear & bit.mask) == 0;

    std::cout << upper << " | " << seen(server_set) << " | " << seen(server_cleared) << " | " << seen(kivo_set)
              << " | " << seen(kivo_cleared) << "\n";
    EXPECT_TRUE(server_set) << upper;
    EXPECT_TRUE(server_cleared) << upper;
    EXPECT_TRUE(kivo_set) << upper;
    EXPECT_TRUE(kivo_cleared) << upper;
  }
}

TEST_F(SambaInterop, AServersReadOnlyAndCreationTimeSurviveAChangeOfHidden) {
  client("put " + seed + " KEPT.TXT; setmode KEPT.TXT +r");
  const std::string created = server_create_time("KEPT.TXT");
  ASSERT_NE(created, "");
  const uint16_t shown = kivo_attributes("KEPT.TXT");
  EXPECT_NE(shown & ATTR_READ_ONLY, 0);
  // As the attribute field would: what is shown, and H.
  ASSERT_EQ(dos_set_file_attributes("C:\\KEPT.TXT", shown | ATTR_HIDDEN), DOS_OK);
  const long after = server_attributes("KEPT.TXT");
  EXPECT_EQ(after & (ATTR_READ_ONLY | ATTR_HIDDEN), ATTR_READ_ONLY | ATTR_HIDDEN) << client("allinfo KEPT.TXT");
  EXPECT_EQ(server_create_time("KEPT.TXT"), created);
}

// R set here on a file the server gave a stored value (H, through the
// client): the server reads R beside its H and its creation time, and the
// write bits stay, so that once a client clears R again it may write the
// file: the server changes the stored bit and leaves the mode alone.
TEST_F(SambaInterop, ReadOnlySetHereIsTheServersBitAClientCanClear) {
  client("put " + seed + " LOCKED.TXT; setmode LOCKED.TXT +h");
  const std::string created = server_create_time("LOCKED.TXT");
  ASSERT_NE(created, "");
  const std::string host = fixture.host("share/LOCKED.TXT");
  auto mode = [&] {
    struct stat st {};
    EXPECT_EQ(stat(host.c_str(), &st), 0) << host;
    return st.st_mode & 07777;
  };
  const auto before = mode();
  ASSERT_NE(before & 0222, 0u) << "the server left write bits";
  const uint16_t shown = kivo_attributes("LOCKED.TXT");
  ASSERT_EQ(dos_set_file_attributes("C:\\LOCKED.TXT", shown | ATTR_READ_ONLY), DOS_OK);
  EXPECT_EQ(server_attributes("LOCKED.TXT") & (ATTR_READ_ONLY | ATTR_HIDDEN), ATTR_READ_ONLY | ATTR_HIDDEN)
      << client("allinfo LOCKED.TXT");
  EXPECT_EQ(kivo_attributes("LOCKED.TXT") & ATTR_READ_ONLY, ATTR_READ_ONLY);
  EXPECT_EQ(mode(), before);
  EXPECT_EQ(server_create_time("LOCKED.TXT"), created);
  client("setmode LOCKED.TXT -r");
  EXPECT_EQ(kivo_attributes("LOCKED.TXT") & ATTR_READ_ONLY, 0u);
  EXPECT_EQ(mode(), before) << "a client that cleared R finds the file as writable as before";
}

// The rest of a file's line: its date, its name and its description, each
// set on one side and read on the other.
TEST_F(SambaInterop, ADateARenameAndADescriptionAreReadOnTheOtherSide) {
  ScopedEnv utc("TZ", "UTC");
  tzset();
  client("put " + seed + " D1.TXT; put " + seed + " D2.TXT; put " + seed + " N1.TXT; put " + seed + " N2.TXT");
  // 4 March 1999 05:06 as FAT words.
  const uint16_t date = (19 << 9) | (3 << 5) | 4;
  const uint16_t time = (5 << 11) | (6 << 5);
  uint16_t handle = 0;
  ASSERT_EQ(dos_open("C:\\D1.TXT", 2, &handle), DOS_OK);
  EXPECT_EQ(dos_set_file_date_time(handle, date, time), DOS_OK);
  dos_close(handle);
  const std::string info = client("allinfo D1.TXT");
  const size_t at = info.find("write_time:");
  const std::string written = at == std::string::npos ? "" : info.substr(at, info.find('\n', at) - at);
  EXPECT_NE(written.find("Mar  4 05:06:00"), std::string::npos) << info;
  EXPECT_NE(written.find("1999"), std::string::npos) << info;

  client("utimes D2.TXT -1 -1 98:07:08-09:10:00 -1");
  ASSERT_EQ(dos_open("C:\\D2.TXT", 0, &handle), DOS_OK);
  uint16_t got_date = 0;
  uint16_t got_time = 0;
  EXPECT_EQ(dos_get_file_date_time(handle, &got_date, &got_time), DOS_OK);
  dos_close(handle);
  EXPECT_EQ(got_date, (18 << 9) | (7 << 5) | 8) << client("allinfo D2.TXT");
  EXPECT_EQ(got_time, (9 << 11) | (10 << 5));

  ASSERT_EQ(dos_rename("C:\\N1.TXT", "C:\\M1.TXT"), DOS_OK);
  client("rename N2.TXT M2.TXT");
  const std::string listing = client("ls");
  EXPECT_NE(listing.find("m1.txt"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("N1.TXT"), std::string::npos) << listing;
  uint16_t attributes = 0;
  EXPECT_EQ(dos_get_file_attributes("C:\\M2.TXT", &attributes), DOS_OK);
  EXPECT_NE(dos_get_file_attributes("C:\\N2.TXT", &attributes), DOS_OK);

  // kivo's description file, as the server gives it out: its line, hidden.
  ASSERT_EQ(dos_create_replacement("C:\\DESCRIPT.ION", ATTR_HIDDEN | ATTR_ARCHIVE, &handle), DOS_OK);
  uint16_t done = 0;
  ASSERT_EQ(dos_write(handle, "M1.TXT set in kivo\r\n", 20, &done), DOS_OK);
  ASSERT_EQ(dos_commit_replacement(handle), DOS_OK);
  const std::string fetched = fixture.host("fetched.ion");
  client("get DESCRIPT.ION " + fetched);
  std::ifstream in(fetched);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "M1.TXT set in kivo\r");
  EXPECT_EQ(server_attributes("DESCRIPT.ION") & ATTR_HIDDEN, ATTR_HIDDEN);
  // One the server wrote, as kivo reads it (elsewhere: a client may not
  // write over a hidden file).
  std::ofstream(fixture.host("upload.ion")) << "M2.TXT set on the server\r\n";
  client("mkdir SUB; put " + fixture.host("upload.ion") + " SUB\\DESCRIPT.ION");
  ASSERT_EQ(dos_open("C:\\SUB\\DESCRIPT.ION", 0, &handle), DOS_OK);
  char text[64] = {};
  EXPECT_EQ(dos_read(handle, text, sizeof text - 1, &done), DOS_OK);
  dos_close(handle);
  EXPECT_STREQ(text, "M2.TXT set on the server\r\n");
}

}  // namespace
}  // namespace kivo::test
