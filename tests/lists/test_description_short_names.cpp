// Lines other programs wrote under a file's other short names: the alias a
// file server gives it (a DOS or Windows client over a share writes that),
// and the alias earlier releases of kivo gave it.  Each such line is its
// file's line, shown on it, and an unrelated edit writes it back byte for
// byte; a line under a short name no file has is still the line of a
// deleted file, and goes.
#include <string>

#include "dos/dos_internal.h"
#include "lists/description_test_support.h"

namespace kivo::test {
namespace {

struct ShortNameCase {
  const char* what;
  std::vector<std::string> files;  // host names besides edited.txt
  std::string old_file;
  std::string new_file;                                    // after EDITED.TXT's description became "new"
  std::vector<std::pair<std::string, std::string>> shown;  // host name, description
};

class DescriptionShortNames : public DescriptionTest, public ::testing::WithParamInterface<ShortNameCase> {};

TEST_P(DescriptionShortNames, EachLineIsItsFilesAndSurvivesARewrite) {
  const ShortNameCase& t = GetParam();
  c.file("doc/edited.txt", "x");
  for (const std::string& name : t.files) c.file("doc/" + name, "x");
  c.file("doc/DESCRIPT.ION", t.old_file);
  start();
  list("C:\\DOC\\*.*");
  for (const auto& [host, description] : t.shown)
    EXPECT_EQ(description_of(entry_of_host("C:\\DOC\\", host)), description) << t.what << ": " << host;
  edit(find_listed("EDITED", "TXT"), "new");
  ASSERT_EQ(rewrite(), 0) << t.what;
  EXPECT_EQ(text_of("doc/DESCRIPT.ION"), t.new_file) << t.what;
}

// The server's names are those recorded from a real smbd
// (tests/dos/data/samba_altnames.tsv); the earlier ones are what earlier
// releases showed.
const ShortNameCase CASES[] = {
    {"server aliases of files kivo shows by another name",
     {".bashrc", "con.txt"},
     "_J265M~E shell setup\r\nCSHOFG~F.TXT console\r\nEDITED.TXT old\r\n",
     "_J265M~E shell setup\r\nCSHOFG~F.TXT console\r\nedited.txt new\r\n",
     {{".bashrc", "shell setup"}, {"con.txt", "console"}}},
    {"a server alias that is kivo's own DOS name",
     {"Photo Album.jpg", "Chapter 00 - Draft.docx"},
     "PJMSNW~6.JPG holiday\nCBGQAA~0 first draft\nEDITED.TXT old\n",
     "PJMSNW~6.JPG holiday\nCBGQAA~0 first draft\nedited.txt new\n",
     {{"Photo Album.jpg", "holiday"}, {"Chapter 00 - Draft.docx", "first draft"}}},
    {"aliases of earlier releases",
     {"CMakeLists.txt", "My Long File Name.txt"},
     "CMAKE~WT.TXT build\nMYLON~AX.TXT notes\nEDITED.TXT old\n",
     "CMAKE~WT.TXT build\nMYLON~AX.TXT notes\nedited.txt new\n",
     {{"CMakeLists.txt", "build"}, {"My Long File Name.txt", "notes"}}},
    {"the line under a name that is another file's DOS name is that file's",
     // "CMAKE~WT.TXT" is a real file here: the earlier alias of
     // CMakeLists.txt comes after every other match.
     {"CMakeLists.txt", "CMAKE~WT.TXT"},
     "CMAKE~WT.TXT real one\nEDITED.TXT old\n",
     "CMAKE~WT.TXT real one\nedited.txt new\n",
     {{"CMAKE~WT.TXT", "real one"}, {"CMakeLists.txt", ""}}},
    {"a short name no file has: a deleted file's line goes",
     {"Photo Album.jpg"},
     "PJMSNW~6.JPG holiday\nP0000A~1.JPG deleted\nEDITED.TXT old\n",
     "PJMSNW~6.JPG holiday\nedited.txt new\n",
     {{"Photo Album.jpg", "holiday"}}},
};

INSTANTIATE_TEST_SUITE_P(ShortNames, DescriptionShortNames, ::testing::ValuesIn(CASES));

// On an SMB mount the server gives the short names, and kivo cannot ask for
// them: a line under a short name that matches no file may be one of the
// server's, and is kept.  The directory stands in for a mount (no cifs
// module here), as the store's short names say.
TEST_F(DescriptionTest, OnAnSmbMountALineUnderAnUnknownShortNameIsKept) {
  struct Restore {
    ~Restore() { dos::force_short_name_source(nullptr); }
  } restore;
  const dos::ShortNameSource smb = dos::ShortNameSource::Unknowable;
  dos::force_short_name_source(&smb);
  c.file("doc/edited.txt", "x");
  c.file("doc/Photo Album.jpg", "x");
  c.file("doc/DESCRIPT.ION",
         "HHH3G1~5.TXT named by the server\nPJMSNW~6.JPG holiday\nGONE.TXT deleted\nEDITED.TXT old\n");
  start();
  list("C:\\DOC\\*.*");
  EXPECT_EQ(description_of(entry_of_host("C:\\DOC\\", "Photo Album.jpg")), "holiday");
  edit(find_listed("EDITED", "TXT"), "new");
  ASSERT_EQ(rewrite(), 0);
  EXPECT_EQ(text_of("doc/DESCRIPT.ION"),
            "HHH3G1~5.TXT named by the server\nPJMSNW~6.JPG holiday\nedited.txt new\n");
}

// Where names that differ only in case can both exist, a line names its
// file as it is spelt: when one twin goes, its line does not take the
// other's place, and the other keeps its own line.  The gone twin's line
// is kept, since it still names a file without regard to case.
TEST_F(DescriptionTest, ALineOfAGoneCaseTwinDoesNotTakeTheOthersPlace) {
  struct Case {
    const char* gone;
    const char* kept;
    std::string old_file;
  } cases[] = {
      {"Photo.jpg", "photo.jpg", "Photo.jpg upper\nphoto.jpg lower\nEDITED.TXT old\n"},
      {"TAB\tone.txt", "tab\tone.txt", "\"TAB\\x09one.txt\" upper\n\"tab\\x09one.txt\" lower\nEDITED.TXT old\n"},
  };
  for (size_t n = 0; n < std::size(cases); ++n) {
    const std::string dir = "twins" + std::to_string(n);
    c.file(dir + "/edited.txt", "x");
    c.file(dir + "/" + cases[n].kept, "x");
    c.file(dir + "/DESCRIPT.ION", cases[n].old_file);
  }
  start();
  int n = 0;
  for (const Case& t : cases) {
    const std::string dir = "twins" + std::to_string(n++);
    const std::string dos = "C:\\TWINS" + std::to_string(n - 1) + "\\";
    list(dos + "*.*");
    EXPECT_EQ(description_of(entry_of_host(dos, t.kept)), "lower") << t.kept;
    edit(find_listed("EDITED", "TXT"), "new");
    ASSERT_EQ(rewrite(), 0);
    std::string expected = t.old_file;
    expected.replace(expected.find("EDITED.TXT old"), 14, "edited.txt new");
    EXPECT_EQ(text_of(dir + "/DESCRIPT.ION"), expected) << t.kept;
  }
}

}  // namespace
}  // namespace kivo::test
