// A DOS or Windows client over a Samba share names files in DESCRIPT.ION by
// the short names the server gives it.  Files and the description file are
// made through a private smbd (smbclient put), each line under the short
// name the server reports for its file (allinfo); kivo, reading the share's
// directory, shows each line on its file, and a rewrite after an unrelated
// edit gives the client back every other line byte for byte.  Skipped
// where Samba is not installed, or not as root.
#include <string>
#include <utility>
#include <vector>

#include "lists/description_test_support.h"
#include "support/samba_server.h"

namespace kivo::test {
namespace {

TEST_F(DescriptionTest, LinesAClientWroteUnderTheServersShortNamesStayWithTheirFiles) {
  c.dir("doc");
  d.dir("samba");
  d.dir("up");
  SambaServer server(d.host("samba"), c.host("doc"));
  if (!server.available()) GTEST_SKIP() << server.why();
  ASSERT_TRUE(server.running()) << server.why();
  d.file("up/seed", "x");
  // Long names, a dot file and a device name (which kivo shows by names of
  // its own), accents, and two names that differ only in case.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"Meeting notes.txt", "minutes"},
      {"Chapter 01 - Draft.docx", "first draft"},
      {"R\xC3\xA9sum\xC3\xA9 2026.pdf", "cv"},
      {".bashrc", "shell setup"},
      {"con.txt", "console log"},
      {"IMG_20261224_101010.jpg", "christmas"},
      {"IMG_20261224_101011.jpg", "a second later"},
  };
  std::string old_file;
  for (const auto& [name, description] : files) {
    int status = 0;
    std::string out = server.client("put " + d.host("up/seed") + " \"" + name + "\"", &status);
    ASSERT_EQ(status, 0) << out;
    const std::string alt = server.altname(name);
    ASSERT_FALSE(alt.empty()) << name;
    ASSERT_NE(alt, name) << "the server gives " << name << " no short name";
    old_file += alt + " " + description + "\r\n";
  }
  server.client("put " + d.host("up/seed") + " edited.txt");
  old_file += "EDITED.TXT old\r\n";
  d.file("up/DESCRIPT.ION", old_file);
  int status = 0;
  std::string out = server.client("put " + d.host("up/DESCRIPT.ION") + " DESCRIPT.ION", &status);
  ASSERT_EQ(status, 0) << out;

  start();
  list("C:\\DOC\\*.*");
  for (const auto& [name, description] : files)
    EXPECT_EQ(description_of(entry_of_host("C:\\DOC\\", name)), description) << name;
  edit(find_listed("EDITED", "TXT"), "new");
  ASSERT_EQ(rewrite(), 0);
  out = server.client("get DESCRIPT.ION " + d.host("up/back"), &status);
  ASSERT_EQ(status, 0) << out;
  std::string expected = old_file;
  expected.replace(expected.find("EDITED.TXT old"), 14, "edited.txt new");
  std::ifstream back(d.host("up/back"), std::ios::binary);
  std::stringstream bytes;
  bytes << back.rdbuf();
  EXPECT_EQ(bytes.str(), expected);
}

}  // namespace
}  // namespace kivo::test
