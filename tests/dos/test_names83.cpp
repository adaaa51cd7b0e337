// The 8.3 view of host names in one directory: real DOS names upper-cased,
// dot files without their dots (and hidden), hash aliases for every other
// name, uniqueness without case (first in host byte order keeps a name), and
// that each name resolves back to its own host file and keeps its alias when
// other files come.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>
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
using test::ScopedCwd;
using test::ScopedEnv;

// DOS name -> attribute for every entry of C:\N.
std::map<std::string, uint8_t> listing() {
  std::map<std::string, uint8_t> out;
  FindBuffer buffer{};
  dos_set_dta(&buffer);
  for (uint16_t e = dos_find_first("C:\\N\\*.*", 0x37); e == DOS_OK; e = dos_find_next())
    out[buffer.name] = buffer.attribute;
  dos_set_dta(nullptr);
  return out;
}

std::string upper_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

const std::string LONG_NAME = std::string(251, 'q') + ".txt";

const std::vector<std::string> HOST_NAMES = {
    "hello.c",     // a DOS name in lower case
    "README.TXT",  // the same name in two cases
    "readme.txt",
    "My Long Document.txt",
    "archive.tar.gz",
    ".bashrc",
    ".git",
    "caf\xc3\xa9.txt",     // bytes that are not ASCII
    "bad\x01\x1b[2Jname",  // control bytes
    LONG_NAME,
};

class NamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& n : HOST_NAMES) fixture.file("n/" + n, n);
    env = std::make_unique<ScopedEnv>("KIVO_DRIVES", "C=" + fixture.path());
    cwd = std::make_unique<ScopedCwd>(fixture.path());
    dos_init();
  }
  // The DOS name that resolves to the given host name.
  std::string dos_name_of(const std::string& host) {
    for (const auto& [name, attr] : listing())
      if (dos_host_path(("C:\\N\\" + name).c_str()) == fixture.host("n/" + host)) return name;
    return "";
  }
  FixtureDir fixture;
  std::unique_ptr<ScopedEnv> env;
  std::unique_ptr<ScopedCwd> cwd;
};

TEST_F(NamesTest, EachHostNameGetsItsDosName) {
  struct Case {
    std::string host;
    std::string pattern;  // the DOS name, as a regular expression
  } cases[] = {
      {"hello.c", "HELLO\\.C"},
      {"README.TXT", "README\\.TXT"},
      // Its own name is taken by its upper-case twin: a rehash of the alias.
      {"readme.txt", "R[0-9A-Z]{5}~[0-9A-Z]\\.TXT"},
      // The aliases a file server gives these names.
      {"My Long Document.txt", "M[0-9A-Z]{5}~[0-9A-Z]\\.TXT"},
      {"archive.tar.gz", "A[0-9A-Z]{5}~[0-9A-Z]\\.GZ"},
      {".bashrc", "BASHRC"},
      {".git", "GIT"},
      {"caf\xc3\xa9.txt", "C[0-9A-Z]{5}~[0-9A-Z]\\.TXT"},
      {"bad\x01\x1b[2Jname", "B[0-9A-Z]{5}~[0-9A-Z]"},
      {LONG_NAME, "Q[0-9A-Z]{5}~[0-9A-Z]\\.TXT"},
  };
  for (const auto& c : cases) {
    std::string name = dos_name_of(c.host);
    EXPECT_TRUE(std::regex_match(name, std::regex(c.pattern))) << "host " << c.host << " became " << name;
  }
  EXPECT_EQ(listing().size(), HOST_NAMES.size() + 2);
}

TEST_F(NamesTest, NoNameCarriesBytesOutsidePrintableAscii) {
  for (const auto& [name, attr] : listing()) {
    EXPECT_LE(name.size(), 12u);
    for (unsigned char c : name) EXPECT_TRUE(c > 0x20 && c < 0x7F) << name;
  }
}

TEST_F(NamesTest, DotFilesAreHidden) {
  auto all = listing();
  EXPECT_EQ(all[dos_name_of(".bashrc")], ATTR_HIDDEN | ATTR_ARCHIVE);
  EXPECT_EQ(all[dos_name_of(".git")], ATTR_HIDDEN | ATTR_ARCHIVE);
  EXPECT_EQ(all[dos_name_of("hello.c")], ATTR_ARCHIVE);
}

TEST_F(NamesTest, EveryNameResolvesBackToItsOwnFile) {
  std::set<std::string> hosts;
  for (const auto& [name, attr] : listing()) {
    if (name == "." || name == "..") continue;
    std::string host = dos_host_path(("C:\\N\\" + name).c_str());
    EXPECT_FALSE(host.empty()) << name;
    hosts.insert(host);
    // Opening by the DOS name reads that file's own content.
    uint16_t handle = 0;
    ASSERT_EQ(dos_open(("C:\\N\\" + name).c_str(), 0, &handle), DOS_OK) << name;
    char buffer[300] = {};
    uint16_t done = 0;
    EXPECT_EQ(dos_read(handle, buffer, sizeof buffer, &done), DOS_OK);
    EXPECT_EQ(fixture.host("n/" + std::string(buffer, done)), host);
    EXPECT_EQ(dos_close(handle), DOS_OK);
  }
  EXPECT_EQ(hosts.size(), HOST_NAMES.size());
}

TEST_F(NamesTest, AliasesStayWhenOtherFilesComeAndGo) {
  std::map<std::string, std::string> before;
  for (const auto& n : HOST_NAMES) before[n] = dos_name_of(n);
  fixture.file("n/another long name.txt");
  fixture.file("n/0first.dat");
  fixture.file("n/zzz last file.doc");
  std::filesystem::remove(fixture.host("n/hello.c"));
  for (const auto& n : HOST_NAMES) {
    if (n == "hello.c") continue;
    EXPECT_EQ(dos_name_of(n), before[n]) << n;
  }
}

TEST_F(NamesTest, ARealNameAndAnAliasNeverCollide) {
  // Whatever alias the lower-case twin got, a real file of that name claims
  // it first (it sorts first: upper case before lower), and the twin moves on.
  std::string alias = dos_name_of("readme.txt");
  fixture.file("n/" + alias, "real");
  std::set<std::string> names;
  for (const auto& [name, attr] : listing()) EXPECT_TRUE(names.insert(name).second) << name;
  EXPECT_EQ(dos_host_path(("C:\\N\\" + alias).c_str()), fixture.host("n/" + alias));
  EXPECT_NE(dos_name_of("readme.txt"), alias);
}

TEST_F(NamesTest, ADirectoryTellsWhenAnUpperCaseNameLostItsOwnDosName) {
  // A lower-case twin taking an alias is the usual case: every upper-case
  // host name still has its own DOS name.
  EXPECT_FALSE(dos_directory_own_name_taken("C:\\N\\"));
  struct Case {
    const char* what;
    std::vector<std::string> hosts;
    bool taken;
  } cases[] = {
      {"a dot file sorts before the upper-case name", {".bashrc", "BASHRC"}, true},
      {"a dot file and a lower-case twin", {".bashrc", "bashrc"}, false},
      {"no clash", {"A.TXT", "b.txt"}, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string dir = "case" + std::to_string(n++);
    for (const std::string& host : c.hosts) fixture.file(dir + "/" + host);
    std::string dos = "C:\\" + upper_ascii(dir) + "\\";
    EXPECT_EQ(dos_directory_own_name_taken(dos.c_str()), c.taken) << c.what;
  }
  EXPECT_FALSE(dos_directory_own_name_taken("C:\\NOSUCH\\"));
}

TEST_F(NamesTest, ManySimilarNamesStayUnique) {
  // Far more long names with one stem than two hash characters can tell apart.
  for (int i = 0; i < 3000; ++i) fixture.file("n/similar_name_" + std::to_string(i) + ".txt");
  auto all = listing();
  EXPECT_EQ(all.size(), HOST_NAMES.size() + 2 + 3000);
  std::set<std::string> hosts;
  for (const auto& [name, attr] : all) {
    EXPECT_LE(name.size(), 12u);
    std::string host = dos_host_path(("C:\\N\\" + name).c_str());
    if (host.find("/similar_name_") != std::string::npos) hosts.insert(host);
  }
  EXPECT_EQ(hosts.size(), 3000u);
}

// The table settles names with an index; a plain ordered pass with a set
// of the names taken so far must give every entry the same DOS name.  The
// directory holds camera photos (all one lead character, one extension),
// names that differ only in case (one hash for both), and real names equal
// to the aliases others would take.
TEST(NamesTable, EveryNameIsWhatAnOrderedPassGives) {
  FixtureDir fixture;
  std::vector<std::string> hosts;
  unsigned seed = 30;
  auto next = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  for (int i = 0; i < 20000; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, "IMG_%04u%02u%02u_%02u%02u%02u.jpg", 2015 + next(12), 1 + next(12),
                  1 + next(28), next(24), next(60), next(60));
    hosts.push_back(name);
  }
  for (const char* twin : {"Photo Album.jpg", "PHOTO ALBUM.jpg", "photo album.JPG", "Notes", "NOTES", "notes"})
    hosts.push_back(twin);
  // Real names that are the aliases of others; they sort first.
  hosts.push_back("PJMSNW~6.JPG");
  hosts.push_back("CFYGVS~P.TXT");
  hosts.push_back("CMakeLists.txt");
  for (const std::string& h : hosts) fixture.file("n/" + h);
  ScopedEnv drives("KIVO_DRIVES", "C=" + fixture.path());
  ScopedCwd cwd(fixture.path());
  dos_init();

  std::set<std::string> unique(hosts.begin(), hosts.end());
  std::map<std::string, std::string> expected;  // host -> DOS name
  std::set<std::string> taken;
  for (const std::string& host : unique) {  // host byte order
    char fcb[11];
    char text[13];
    dos::base_dos_name(host, fcb);
    dos::fcb_to_text(fcb, text);
    for (uint32_t attempt = 0; taken.count(text) != 0; ++attempt) {
      dos::alias_dos_name(host, attempt, fcb);
      dos::fcb_to_text(fcb, text);
    }
    taken.insert(text);
    expected[host] = text;
  }
  FindBuffer buffer{};
  dos_set_dta(&buffer);
  size_t seen = 0;
  size_t differ = 0;
  for (uint16_t e = dos_find_first("C:\\N\\*.*", 0x37); e == DOS_OK; e = dos_find_next()) {
    std::string host(buffer.host_name, buffer.host_name_length);
    if (host == "." || host == "..") continue;
    ++seen;
    if (expected[host] != buffer.name && differ++ < 5)
      ADD_FAILURE() << host << ": " << buffer.name << ", not " << expected[host];
  }
  dos_set_dta(nullptr);
  EXPECT_EQ(seen, unique.size());
  EXPECT_EQ(differ, 0u);
  // The twins share one hash: the first in host order has it.
  EXPECT_EQ(expected["PHOTO ALBUM.jpg"].substr(0, 7), "PJMSNW~");
  EXPECT_NE(expected["Photo Album.jpg"], expected["PHOTO ALBUM.jpg"]);
  EXPECT_EQ(expected["CMakeLists.txt"].find("CFYGVS~P"), std::string::npos);
}

// The aliases of earlier releases still name their files: each file of a
// directory where most of them rehashed in that form (thousands of names
// with one stem, which two hash characters cannot tell apart) is found by
// the name an ordered pass of that form gives it.
TEST(NamesTable, EveryEarlierAliasFindsItsFile) {
  FixtureDir fixture;
  std::set<std::string> hosts = {".bashrc", "BASHRC", "CMakeLists.txt", "README", "readme"};
  for (int i = 0; i < 3000; ++i) hosts.insert("similar_name_" + std::to_string(i) + ".txt");
  for (const std::string& h : hosts) fixture.file("n/" + h);
  ScopedEnv drives("KIVO_DRIVES", "C=" + fixture.path());
  ScopedCwd cwd(fixture.path());
  dos_init();
  std::set<std::string> taken = {".", ".."};
  size_t checked = 0;
  size_t rehashed = 0;
  for (const std::string& host : hosts) {  // host byte order
    char base[11];
    char fcb[11];
    char text[13];
    dos::earlier_base_dos_name(host, base);
    std::memcpy(fcb, base, 11);
    dos::fcb_to_text(fcb, text);
    for (uint32_t attempt = 0; taken.count(text) != 0; ++attempt) {
      dos::earlier_alias_dos_name(host, attempt, fcb);
      if (std::memcmp(fcb, base, 11) == 0) continue;
      dos::fcb_to_text(fcb, text);
      if (attempt > 0) ++rehashed;
    }
    taken.insert(text);
    if (dos_host_path(("C:\\N\\" + std::string(text)).c_str()) == fixture.host("n/" + host)) continue;
    std::string found;
    EXPECT_EQ(dos_other_short_name("C:\\N\\", text, &found), 2) << host << " as " << text;
    EXPECT_EQ(found, host) << text;
    ++checked;
  }
  EXPECT_GT(checked, 2900u);
  EXPECT_GT(rehashed, 1000u) << "the fixture shows no rehash";
  std::string found;
  EXPECT_EQ(dos_other_short_name("C:\\N\\", "NOSUC~H1.TXT", &found), 0);
}

}  // namespace
}  // namespace kivo
