// user.DOSATTRIB as file servers keep it: the compatible form (hex text and
// its NUL) and the full form (text, NUL, version 1-5 and its structure).
// Reading takes the text up to its NUL, or the word of a full form whose
// text is empty; writing keeps a full form's structure byte for byte except
// the attribute word, and everything else becomes the compatible form.
// Through the file system: S and H set on a file without the attribute, with
// the compatible form and with version-5 values (with and without the text;
// the server itself writes an empty one), read back as the server reads them.
// R as the server keeps it (bit 01h, the write bits untouched): seen, kept
// when other bits change, written when set here, cleared when cleared here,
// for the text form and the full forms of versions 3, 4 and 5.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/records.h"
#include "dos/dos.h"
#include "dos/dos_internal.h"
#include "support/fixture.h"

namespace kivo::test {
namespace {

using Bytes = std::vector<uint8_t>;

void put16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put64(Bytes& b, uint64_t v) {
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void pad(Bytes& b, size_t to) {
  while (b.size() % to != 0) b.push_back(0);
}

constexpr uint64_t CREATION = 0x01D9A1B2C3D4E5F6ull;
constexpr uint32_t VALID_ATTRIB_AND_CREATE = 0x11;

// The full form, laid out as the server's marshalling does: text and NUL,
// version aligned to 2, the union level, the structure aligned to 4.
Bytes full_form(const std::string& text, uint16_t version, uint32_t attrib) {
  Bytes b(text.begin(), text.end());
  b.push_back(0);
  pad(b, 2);
  put16(b, version);
  put16(b, version);
  pad(b, 4);
  switch (version) {
    case 1:
      put32(b, attrib);
      put32(b, 0);     // ea_size
      put64(b, 1234);  // size
      put64(b, 4096);  // alloc_size
      put64(b, CREATION);
      put64(b, CREATION + 1);  // change_time
      break;
    case 3:
      put32(b, 0x3F);
      put32(b, attrib);
      put32(b, 0);
      put64(b, 1234);
      put64(b, 4096);
      put64(b, CREATION);
      put64(b, CREATION + 1);
      break;
    case 4:
      put32(b, 0x51);
      put32(b, attrib);
      put64(b, CREATION - 7);  // itime
      put64(b, CREATION);
      break;
    case 5:
      put32(b, VALID_ATTRIB_AND_CREATE);
      put32(b, attrib);
      put64(b, CREATION);
      break;
  }
  return b;
}

Bytes text_form(const std::string& text) {
  Bytes b(text.begin(), text.end());
  b.push_back(0);
  return b;
}

// The structure's bytes, with the attribute word blanked: what must not change.
Bytes structure_without_word(const Bytes& value) {
  dos::DosAttribForm form{};
  EXPECT_TRUE(dos::dosattrib_full_form(value.data(), value.size(), &form));
  Bytes body(value.begin() + static_cast<long>(form.body_offset), value.end());
  std::memset(body.data() + (form.attrib_offset - form.body_offset), 0, 4);
  return body;
}

struct DecodeCase {
  const char* name;
  Bytes value;
  long word;
};

TEST(DosAttribDecode, Table) {
  const DecodeCase cases[] = {
      {"compatible", text_form("0x20"), 0x20},
      {"compatible without NUL", Bytes{'0', 'x', '2', '6'}, 0x26},
      {"upper-case hex", text_form("0X1A"), 0x1A},
      {"long word", text_form("0x80020"), 0x80020},
      {"full v5", full_form("0x22", 5, 0x22), 0x22},
      {"full v5 empty text", full_form("", 5, 0x06), 0x06},
      {"full v4 empty text", full_form("", 4, 0x04), 0x04},
      {"full v1 empty text", full_form("", 1, 0x21), 0x21},
      {"full v3 empty text", full_form("", 3, 0x02), 0x02},
      // The server reads a full form by its word, whatever the text says.
      {"full v5 word wins", full_form("0x20", 5, 0x21), 0x21},
      {"not hex", text_form("0xzz"), -1},
      {"no prefix", text_form("20"), -1},
      {"empty", Bytes{}, -1},
      {"bare NUL", Bytes{0}, -1},
      {"truncated full form", Bytes{0, 0, 5, 0, 5, 0, 0, 0, 1}, -1},
      {"unknown version", full_form("", 9, 0x20), -1},
  };
  for (const DecodeCase& c : cases)
    EXPECT_EQ(dos::dosattrib_decode(c.value.data(), c.value.size()), c.word) << c.name;
}

struct EncodeCase {
  const char* name;
  Bytes old_value;
  uint32_t word;
};

TEST(DosAttribEncode, FullFormsKeepTheirStructureByteForByte) {
  const EncodeCase cases[] = {
      // A shorter text moves the structure; its bytes move with it.
      {"v5 text shrinks", full_form("0x20", 5, 0x20), 0x6},
      {"v5 text grows", full_form("0x2", 5, 0x2), 0x1026},
      {"v5 empty text", full_form("", 5, 0x20), 0x22},
      {"v4", full_form("0x20", 4, 0x20), 0x27},
      {"v3", full_form("0x20", 3, 0x20), 0x4},
      {"v1", full_form("0x20", 1, 0x20), 0x2},
  };
  for (const EncodeCase& c : cases) {
    Bytes out = dos::dosattrib_encode(c.old_value.data(), c.old_value.size(), c.word);
    dos::DosAttribForm old_form{};
    dos::DosAttribForm new_form{};
    ASSERT_TRUE(dos::dosattrib_full_form(c.old_value.data(), c.old_value.size(), &old_form)) << c.name;
    ASSERT_TRUE(dos::dosattrib_full_form(out.data(), out.size(), &new_form)) << c.name;
    EXPECT_EQ(new_form.version, old_form.version) << c.name;
    EXPECT_EQ(dos::dosattrib_decode(out.data(), out.size()), static_cast<long>(c.word)) << c.name;
    EXPECT_EQ(structure_without_word(out), structure_without_word(c.old_value)) << c.name;
    // The word inside agrees with the text.
    uint32_t inside = 0;
    std::memcpy(&inside, out.data() + new_form.attrib_offset, 4);
    EXPECT_EQ(inside, c.word) << c.name;
  }
}

TEST(DosAttribEncode, AnythingElseBecomesTheCompatibleForm) {
  const Bytes olds[] = {Bytes{}, text_form("0x20"), Bytes{'0', 'x', '2'}, full_form("", 9, 0), Bytes{0, 0, 5}};
  for (const Bytes& old : olds) {
    Bytes out = dos::dosattrib_encode(old.data(), old.size(), 0x26);
    EXPECT_EQ(out, text_form("0x26"));
  }
}

// ---- Through the file system. ---------------------------------------------

// A file server's reading of a version-5 value, written here from the NDR
// rules rather than taken from the code under test: the text up to its NUL,
// the version aligned to 2, the union level, the structure aligned to 4.
struct ServerView {
  bool ok = false;
  uint16_t version = 0;
  uint32_t valid_flags = 0;
  uint32_t attrib = 0;
  uint64_t create_time = 0;
};

ServerView server_pull_v5(const Bytes& b) {
  ServerView v;
  size_t at = 0;
  while (at < b.size() && b[at] != 0) ++at;
  at = (at + 1 + 1) / 2 * 2;
  if (at + 4 > b.size()) return v;
  v.version = static_cast<uint16_t>(b[at] | b[at + 1] << 8);
  const uint16_t level = static_cast<uint16_t>(b[at + 2] | b[at + 3] << 8);
  at = (at + 4 + 3) / 4 * 4;
  if (v.version != 5 || level != 5 || at + 16 > b.size()) return v;
  std::memcpy(&v.valid_flags, b.data() + at, 4);
  std::memcpy(&v.attrib, b.data() + at + 4, 4);
  std::memcpy(&v.create_time, b.data() + at + 8, 8);
  v.ok = true;
  return v;
}

Bytes stored(const std::string& path) {
  Bytes value(512);
  ssize_t n = getxattr(path.c_str(), "user.DOSATTRIB", value.data(), value.size());
  value.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return value;
}

struct InteropCase {
  const char* name;
  bool has_value;
  Bytes value;
  bool full;
};

class DosAttribInterop : public ::testing::TestWithParam<InteropCase> {
 protected:
  FixtureDir fixture;
  // The drive map moves the working directory into the fixture: it goes
  // back before the fixture is removed.
  ScopedCwd cwd{fixture.path()};
  void SetUp() override {
    fixture.file("shared.txt", "x");
    ScopedEnv drives("KIVO_DRIVES", "C=" + fixture.path());
    dos_init();
  }
};

TEST_P(DosAttribInterop, SettingSystemAndHiddenKeepsWhatTheServerStored) {
  const InteropCase& c = GetParam();
  const std::string host = fixture.host("shared.txt");
  if (c.has_value) {
    ASSERT_EQ(setxattr(host.c_str(), "user.DOSATTRIB", c.value.data(), c.value.size(), 0), 0) << c.name;
  }
  ASSERT_EQ(dos_set_file_attributes("C:\\SHARED.TXT", ATTR_ARCHIVE | ATTR_SYSTEM | ATTR_HIDDEN), DOS_OK);
  Bytes after = stored(host);
  EXPECT_EQ(dos::dosattrib_decode(after.data(), after.size()), ATTR_ARCHIVE | ATTR_SYSTEM | ATTR_HIDDEN) << c.name;
  uint16_t attributes = 0;
  ASSERT_EQ(dos_get_file_attributes("C:\\SHARED.TXT", &attributes), DOS_OK);
  EXPECT_EQ(attributes, ATTR_ARCHIVE | ATTR_SYSTEM | ATTR_HIDDEN) << c.name;
  dos::DosAttribForm form{};
  EXPECT_EQ(dos::dosattrib_full_form(after.data(), after.size(), &form), c.full) << c.name;
  if (c.full) {
    EXPECT_EQ(structure_without_word(after), structure_without_word(c.value)) << c.name;
    const ServerView server = server_pull_v5(after);
    ASSERT_TRUE(server.ok) << c.name;
    EXPECT_EQ(server.attrib, static_cast<uint32_t>(ATTR_ARCHIVE | ATTR_SYSTEM | ATTR_HIDDEN)) << c.name;
    EXPECT_EQ(server.valid_flags, VALID_ATTRIB_AND_CREATE) << c.name;
    EXPECT_EQ(server.create_time, CREATION) << c.name << ": creation time kept";
    // Byte for byte: the eight bytes of the creation time as the server wrote them.
    const ServerView original = server_pull_v5(c.value);
    ASSERT_TRUE(original.ok) << c.name;
    EXPECT_EQ(std::memcmp(&server.create_time, &original.create_time, 8), 0) << c.name;
  } else {
    EXPECT_EQ(after, text_form("0x26")) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, DosAttribInterop,
                         ::testing::Values(InteropCase{"none", false, {}, false},
                                           InteropCase{"compatible", true, text_form("0x20"), false},
                                           InteropCase{"version5", true, full_form("0x20", 5, 0x20), true},
                                           // As the server writes version 5 itself: an empty text.
                                           InteropCase{"version5EmptyText", true, full_form("", 5, 0x20), true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DosAttribInterop, ReadOnlyReachesAStoredValueAndUnknownBitsStay) {
  const std::string host = fixture.host("shared.txt");
  Bytes value = full_form("0x1020", 5, 0x1020);  // 0x1000: a bit only the server knows
  ASSERT_EQ(setxattr(host.c_str(), "user.DOSATTRIB", value.data(), value.size(), 0), 0);
  ASSERT_EQ(dos_set_file_attributes("C:\\SHARED.TXT", ATTR_ARCHIVE | ATTR_READ_ONLY), DOS_OK);
  Bytes after = stored(host);
  EXPECT_EQ(dos::dosattrib_decode(after.data(), after.size()), 0x1021);
  ASSERT_EQ(dos_set_file_attributes("C:\\SHARED.TXT", ATTR_HIDDEN), DOS_OK);
  after = stored(host);
  EXPECT_EQ(dos::dosattrib_decode(after.data(), after.size()), 0x1002);
  EXPECT_EQ(structure_without_word(after), structure_without_word(value));
}

// ---- R as a file server keeps it. -----------------------------------------

struct ServerRecord {
  const char* name;
  Bytes value;
  bool full;
};

// Records as the server writes them: version 5 with an empty text (what it
// writes today), versions 3 and 4 as older servers left them, and the
// compatible text; each with R and without.
std::vector<ServerRecord> server_records(bool read_only) {
  const uint32_t word = ATTR_ARCHIVE | (read_only ? ATTR_READ_ONLY : 0);
  char text[8];
  std::snprintf(text, sizeof text, "0x%x", word);
  return {{"v5", full_form("", 5, word), true},
          {"v4", full_form("", 4, word), true},
          {"v3", full_form(text, 3, word), true},
          {"text", text_form(text), false}};
}

mode_t mode_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0);
  return st.st_mode & 07777;
}

class ServerReadOnly : public DosAttribInterop {
 protected:
  std::string host() const { return fixture.host("shared.txt"); }
  void store(const Bytes& value) const {
    ASSERT_EQ(chmod(host().c_str(), 0644), 0);
    ASSERT_EQ(setxattr(host().c_str(), "user.DOSATTRIB", value.data(), value.size(), 0), 0);
  }
  uint16_t shown() const {
    uint16_t attributes = 0;
    EXPECT_EQ(dos_get_file_attributes("C:\\SHARED.TXT", &attributes), DOS_OK);
    return attributes;
  }
  // The creation time and every other byte but the word, where there is a structure.
  void expect_structure_kept(const ServerRecord& r) const {
    if (r.full) {
      EXPECT_EQ(structure_without_word(stored(host())), structure_without_word(r.value)) << r.name;
    }
  }
};

TEST_F(ServerReadOnly, AStoredRIsShownAndKeptWhenOtherBitsChange) {
  for (const ServerRecord& r : server_records(true)) {
    store(r.value);
    EXPECT_EQ(shown(), ATTR_ARCHIVE | ATTR_READ_ONLY)
        << r.name << ": the write bits are set; R comes from the server";
    // Hidden added, R left as shown: the server must still read R.
    ASSERT_EQ(dos_set_file_attributes("C:\\SHARED.TXT", ATTR_ARCHIVE | ATTR_READ_ONLY | ATTR_HIDDEN), DOS_OK);
    Bytes after = stored(host());
    EXPECT_EQ(dos::dosattrib_decode(after.data(), after.size()), ATTR_ARCHIVE | ATTR_READ_ONLY | ATTR_HIDDEN)
        << r.name;
    EXPECT_EQ(mode_of(host()), 0644u) << r.name << ": an R kept by the server leaves the write bits alone";
    expect_structure_kept(r);
    EXPECT_EQ(shown(), ATTR_ARCHIVE | ATTR_READ_ONLY | ATTR_HIDDEN) << r.name;
  }
}

TEST_F(ServerReadOnly, ClearingRClearsTheStoredBit) {
  for (const ServerRecord& r : server_records(true)) {
    store(r.value);
    ASSERT_EQ(dos_set_file_attributes("C:\\SHARED.TXT", ATTR_ARCHIVE), DOS_OK) << r.name;
    Bytes after = stored(host());
    EXPECT_EQ(dos::dosattrib_decode(after.data(), after.size()), ATTR_ARCHIVE) << r.name;
    EXPECT_EQ(shown(), ATTR_ARCHIVE) << r.name;
    expect_structure_kept(r);
  }
}

// With a stored value R is its bit alone, so that a client clearing it
// clears it for kivo too and may write again: the write bits are not the
// stored value's.
TEST_F(ServerReadOnly, SettingRWritesTheStoredBitAndLeavesTheWriteBits) {
  for (const ServerRecord& r : server_records(false)) {
    store(r.value);
    EXPECT_EQ(shown(), ATTR_ARCHIVE) << r.name;
    ASSERT_EQ(chmod(host().c_str(), 0666), 0);
    ASSERT_EQ(dos_set_file_attributes("C:\\SHARED.TXT", ATTR_ARCHIVE | ATTR_READ_ONLY), DOS_OK) << r.name;
    Bytes after = stored(host());
    EXPECT_EQ(dos::dosattrib_decode(after.data(), after.size()), ATTR_ARCHIVE | ATTR_READ_ONLY) << r.name;
    EXPECT_EQ(mode_of(host()), 0666u) << r.name << ": the write bits stay";
    EXPECT_EQ(shown(), ATTR_ARCHIVE | ATTR_READ_ONLY) << r.name;
    expect_structure_kept(r);
    dos::DosAttribForm form{};
    dos::DosAttribForm old_form{};
    EXPECT_EQ(dos::dosattrib_full_form(after.data(), after.size(), &form), r.full) << r.name;
    if (dos::dosattrib_full_form(r.value.data(), r.value.size(), &old_form)) {
      EXPECT_EQ(form.version, old_form.version) << r.name << ": the version stays";
    }
    // Cleared here: the stored bit goes and the mode is as it was.
    ASSERT_EQ(dos_set_file_attributes("C:\\SHARED.TXT", ATTR_ARCHIVE), DOS_OK) << r.name;
    after = stored(host());
    EXPECT_EQ(dos::dosattrib_decode(after.data(), after.size()), ATTR_ARCHIVE) << r.name;
    EXPECT_EQ(mode_of(host()), 0666u) << r.name;
    expect_structure_kept(r);
    // A client clears R again: kivo no longer shows it, whatever the mode.
    store(r.value);
    ASSERT_EQ(chmod(host().c_str(), 0444), 0);
    EXPECT_EQ(shown(), ATTR_ARCHIVE) << r.name << ": the stored bit alone says R";
  }
}

// A file that an earlier R left without write bits gets the owner's back
// when R is cleared.
TEST_F(ServerReadOnly, ClearingAStoredRGivesTheOwnerWriteBitBack) {
  for (const ServerRecord& r : server_records(true)) {
    store(r.value);
    ASSERT_EQ(chmod(host().c_str(), 0444), 0);
    ASSERT_EQ(dos_set_file_attributes("C:\\SHARED.TXT", ATTR_ARCHIVE), DOS_OK) << r.name;
    EXPECT_EQ(mode_of(host()), 0644u) << r.name;
    EXPECT_EQ(shown(), ATTR_ARCHIVE) << r.name;
  }
}

TEST_F(ServerReadOnly, WithoutAStoredValueROnlyTouchesTheWriteBits) {
  const std::string path = host();
  ASSERT_EQ(dos_set_file_attributes("C:\\SHARED.TXT", ATTR_ARCHIVE | ATTR_READ_ONLY), DOS_OK);
  EXPECT_TRUE(stored(path).empty()) << "no value is made for R alone";
  EXPECT_EQ(mode_of(path) & 0222, 0u);
  // A later S is stored with the R shown beside it.
  ASSERT_EQ(dos_set_file_attributes("C:\\SHARED.TXT", ATTR_ARCHIVE | ATTR_READ_ONLY | ATTR_SYSTEM), DOS_OK);
  EXPECT_EQ(stored(path), text_form("0x25"));
  ASSERT_EQ(dos_set_file_attributes("C:\\SHARED.TXT", ATTR_ARCHIVE), DOS_OK);
  EXPECT_EQ(stored(path), text_form("0x20"));
  EXPECT_NE(mode_of(path) & S_IWUSR, 0u);
}

}  // namespace
}  // namespace kivo::test
