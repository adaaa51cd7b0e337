// The alias of every name that needs one is the short name a Samba server
// with its default mangling gives its clients: checked against a table
// recorded from a real smbd (tests/dos/data/record_samba_altnames.sh), and
// against a live smbd where one can run.  Names whose DOS name kivo's own
// rules give (a DOS name as it stands, a dot file's name without its dots)
// keep it; each kind of difference is counted and named.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/dos_internal.h"
#include "support/fixture.h"

namespace kivo::dos {
namespace {

struct Recorded {
  std::string host;
  std::string server;  // the server's alternate name
};

std::vector<Recorded> read_table(const std::string& path) {
  std::vector<Recorded> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    size_t tab = line.rfind('\t');
    if (tab != std::string::npos) out.push_back({line.substr(0, tab), line.substr(tab + 1)});
  }
  return out;
}

std::string text_of(const FcbName fcb) {
  char text[13];
  fcb_to_text(fcb, text);
  return text;
}

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

// What kivo makes of each recorded name, by kind: a name its own rules
// name (which the server leaves as it is, or mangles only as a device name
// or a dot file), and aliases, which must be the server's.
struct Tally {
  int aliases = 0;
  int aliases_equal = 0;
  int own_names = 0;
  int own_names_equal = 0;  // the server gives the same name, in its case
  int device_names = 0;     // CON.TXT: the server mangles device names
  int dot_files = 0;        // .git: kivo shows GIT, hidden
  int server_keeps = 0;     // a`b.txt: a server 8.3 name that is no DOS name
  std::vector<std::string> wrong;
};

bool device_name(const std::string& host) {
  std::string stem = upper(host.substr(0, host.find('.')));
  for (const char* d : {"AUX", "CON", "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2", "LPT3", "NUL", "PRN"})
    if (stem == d) return true;
  return false;
}

Tally compare(const std::vector<Recorded>& table) {
  Tally t;
  for (const Recorded& r : table) {
    // Which names the server gives an alias at all (the others it gives as
    // they are) decides which other short names a file has.
    if (server_gives_alias(r.host) != (r.server != r.host))
      t.wrong.push_back(r.host + ": the server " + (r.server != r.host ? "gives" : "gives no") + " alias");
    FcbName fcb;
    base_dos_name(r.host, fcb);
    const std::string kivo = text_of(fcb);
    const bool own = is_dos_name(r.host);
    const size_t lead = r.host.find_first_not_of('.');
    const bool dotted = lead != 0 && lead != std::string::npos && is_dos_name(r.host.substr(lead));
    if (own || dotted) {
      ++t.own_names;
      if (upper(r.server) == kivo) {
        ++t.own_names_equal;
      } else if (own && device_name(r.host)) {
        ++t.device_names;
      } else if (dotted) {
        ++t.dot_files;
      } else {
        t.wrong.push_back(r.host + " -> kivo " + kivo + ", server " + r.server);
      }
      continue;
    }
    ++t.aliases;
    if (kivo == r.server) {
      ++t.aliases_equal;
    } else if (r.server == r.host) {
      // The server needs no alias for it, but kivo does: the alias is the
      // one the server would make.
      ++t.server_keeps;
    } else {
      t.wrong.push_back(r.host + " -> kivo " + kivo + ", server " + r.server);
    }
  }
  return t;
}

void report(const char* what, const Tally& t, size_t names) {
  std::printf(
      "%s: %zu names; %d aliases, %d equal to the server's; %d own DOS names, %d as the server gives them, "
      "%d device names the server mangles, %d dot files shown without their dots; %d server 8.3 names that "
      "are no DOS names\n",
      what, names, t.aliases, t.aliases_equal, t.own_names, t.own_names_equal, t.device_names, t.dot_files,
      t.server_keeps);
}

TEST(ServerAliases, EveryAliasIsTheRecordedServersShortName) {
  const auto table = read_table(std::string(KIVO_DOS_TEST_DATA) + "/samba_altnames.tsv");
  ASSERT_GT(table.size(), 2000u);
  const Tally t = compare(table);
  report("recorded", t, table.size());
  EXPECT_TRUE(t.wrong.empty()) << t.wrong.size() << " differ, first: " << t.wrong.front();
  EXPECT_EQ(t.aliases, t.aliases_equal + t.server_keeps);
  // The table holds every kind it should.
  EXPECT_GT(t.aliases_equal, 2000);
  EXPECT_GT(t.own_names_equal, 50);
  EXPECT_GT(t.device_names, 0);
  EXPECT_GT(t.dot_files, 0);
}

TEST(ServerAliases, AnAliasDependsOnTheNameAloneAndRehashesInItsForm) {
  struct Case {
    const char* host;
    const char* alias;
  } cases[] = {
      // From the recorded table: case does not matter to the hash, the
      // extension is the last one of up to three plain characters.
      {"Photo Album.jpg", "PJMSNW~6.JPG"},
      {"PHOTO ALBUM.Jpg", "PJMSNW~6.JPG"},
      {"Chapter 00 - Draft.docx", "CBGQAA~0"},
      {"archive.tar.gz", "A8G37E~6.GZ"},
      {".bashrc", "_J265M~E"},
      {"R\xc3\xa9sum\xc3\xa9.txt", "RENYSR~M.TXT"},
  };
  for (const Case& c : cases) {
    FcbName fcb;
    alias_dos_name(c.host, 0, fcb);
    EXPECT_EQ(text_of(fcb), c.alias) << c.host;
    // A rehash keeps the lead, the '~' and the extension, and moves the hash.
    FcbName again;
    alias_dos_name(c.host, 1, again);
    EXPECT_EQ(again[0], fcb[0]) << c.host;
    EXPECT_EQ(again[6], '~') << c.host;
    EXPECT_EQ(std::string(again + 8, 3), std::string(fcb + 8, 3)) << c.host;
    EXPECT_NE(text_of(again), text_of(fcb)) << c.host;
  }
}

// A live server, where one can run: the same names made afresh and asked
// for, through the recording script.
TEST(ServerAliases, ALiveServerGivesTheSameShortNames) {
  const std::string script = std::string(KIVO_DOS_TEST_DATA) + "/record_samba_altnames.sh";
  if (geteuid() != 0) GTEST_SKIP() << "smbd needs root to serve a user";
  for (const char* p : {"/usr/sbin/smbd", "/usr/bin/smbclient"})
    if (access(p, X_OK) != 0) GTEST_SKIP() << p << " is not installed";
  FILE* pipe = popen(("bash " + script + " 2>&1").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ASSERT_EQ(pclose(pipe), 0) << out.substr(0, 2000);
  std::vector<Recorded> live;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    size_t tab = line.rfind('\t');
    if (tab != std::string::npos) live.push_back({line.substr(0, tab), line.substr(tab + 1)});
  }
  ASSERT_GT(live.size(), 2000u);
  const Tally t = compare(live);
  report("live", t, live.size());
  EXPECT_TRUE(t.wrong.empty()) << t.wrong.size() << " differ, first: " << t.wrong.front();
}

}  // namespace
}  // namespace kivo::dos
