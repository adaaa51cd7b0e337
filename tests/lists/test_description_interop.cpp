// DESCRIPT.ION files as other programs write them (long and quoted names, a
// byte-order mark, continuation lines, a line of 500 bytes, bytes that are
// not ASCII, CR LF, a binary file, lines kivo does not parse): each is read
// without harm, and an unrelated edit writes back every line kivo did not
// change byte for byte.  The edited file's line is EDITED.TXT's; changing it
// replaces the whole of its description, continuation lines included.
#include <string>

#include "lists/description_test_support.h"

namespace kivo::test {
namespace {

std::string junk(uint32_t seed, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    s += static_cast<char>(seed >> 24);
  }
  return s;
}

struct InteropCase {
  const char* what;
  std::vector<std::string> files;  // host names in the directory besides edited.txt
  std::string old_file;
  std::string new_file;           // after EDITED.TXT's description became "new"
  const char* first_host;         // a file whose description must be read ...
  const char* first_description;  // ... as this
};

class DescriptionInteropTest : public DescriptionTest, public ::testing::WithParamInterface<InteropCase> {};

TEST_P(DescriptionInteropTest, AnUnrelatedEditKeepsEveryOtherByte) {
  const InteropCase& t = GetParam();
  c.file("doc/edited.txt", "x");
  for (const std::string& name : t.files) c.file("doc/" + name, "x");
  c.file("doc/DESCRIPT.ION", t.old_file);
  start();
  list("C:\\DOC\\*.*");
  EXPECT_EQ(description_of("EDITED", "TXT"), "old") << t.what;
  if (t.first_host != nullptr) {
    EXPECT_EQ(description_of(entry_of_host("C:\\DOC\\", t.first_host)), t.first_description) << t.what;
  }
  edit(find_listed("EDITED", "TXT"), "new");
  ASSERT_EQ(rewrite(), 0) << t.what;
  EXPECT_EQ(text_of("doc/DESCRIPT.ION"), t.new_file) << t.what;
}

const std::string LONG_TEXT = std::string(491, 'x');
const std::string JUNK_BEFORE = junk(7, 3000);
const std::string JUNK_AFTER = junk(11, 3000);

const InteropCase INTEROP_CASES[] = {
    {"long and quoted names",
     {"My Long File Name.txt", "CMakeLists.txt", "Other Long.md"},
     "\"My Long File Name.txt\" notes\nCMakeLists.txt build\nEDITED.TXT old\n\"Other Long.md\" x\n",
     "\"My Long File Name.txt\" notes\nCMakeLists.txt build\nedited.txt new\n\"Other Long.md\" x\n",
     "My Long File Name.txt",
     "notes"},
    {"byte-order mark",
     {"first.txt"},
     "\xEF\xBB\xBF"
     "FIRST.TXT first\nEDITED.TXT old\n",
     "\xEF\xBB\xBF"
     "FIRST.TXT first\nedited.txt new\n",
     "first.txt",
     "first"},
    {"continuation lines: the edited one keeps its own",
     {"notes.txt", "last.txt"},
     "NOTES.TXT first line\n second line\n\tthird\nEDITED.TXT old\n  its continuation stays\nLAST.TXT x\n",
     "NOTES.TXT first line\n second line\n\tthird\nedited.txt new\n  its continuation stays\nLAST.TXT x\n",
     "notes.txt",
     "first line"},
    {"a line of 500 bytes",
     {"long.txt"},
     "LONG.TXT " + LONG_TEXT + "\nEDITED.TXT old\n",
     "LONG.TXT " + LONG_TEXT + "\nedited.txt new\n",
     "long.txt",
     "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
    {"bytes that are not ASCII",
     {"R\xC3\xA9sum\xC3\xA9.pdf", "CAF\x82.TXT"},
     "R\xC3\xA9sum\xC3\xA9.pdf mon CV\nCAF\x82.TXT cp437 \x82\nEDITED.TXT old\n",
     "R\xC3\xA9sum\xC3\xA9.pdf mon CV\nCAF\x82.TXT cp437 \x82\nedited.txt new\n",
     "CAF\x82.TXT",
     "cp437 \x82"},
    {"CR LF: the changed line keeps it",
     {"a.txt", "b.txt"},
     "A.TXT alpha\r\nEDITED.TXT old\r\nB.TXT beta\r\n",
     "A.TXT alpha\r\nedited.txt new\r\nB.TXT beta\r\n",
     "b.txt",
     "beta"},
    {"a multi-line description ending in ^D and a ^Z",
     {"file.txt"},
     "FILE.TXT multi\\nline\x04\xC2\nEDITED.TXT old\n\x1A",
     "FILE.TXT multi\\nline\x04\xC2\nedited.txt new\n\x1A",
     "file.txt",
     "multi line"},
    {"lines kivo does not parse, and lines of files that are gone in a binary file",
     {},
     "EDITED.TXT old\nNOBLANK\n\n\"unclosed\nGONE.TXT " + JUNK_BEFORE + "\n",
     "edited.txt new\nNOBLANK\n\n\"unclosed\nGONE.TXT " + JUNK_BEFORE + "\n",
     nullptr,
     nullptr},
    {"a binary file",
     {},
     JUNK_BEFORE + "\nEDITED.TXT old\n\n" + JUNK_AFTER,
     JUNK_BEFORE + "\nedited.txt new\n\n" + JUNK_AFTER,
     nullptr,
     nullptr},
    {"a last line without a line feed",
     {"a.txt"},
     "EDITED.TXT old\nA.TXT no line feed",
     "edited.txt new\nA.TXT no line feed",
     "a.txt",
     "no line feed"},
};
INSTANTIATE_TEST_SUITE_P(OtherPrograms, DescriptionInteropTest, ::testing::ValuesIn(INTEROP_CASES));

TEST_F(DescriptionTest, ALineAddedAfterALastLineWithoutLineFeedStartsOnALineOfItsOwn) {
  c.file("doc/a.txt", "x");
  c.file("doc/b.txt", "x");
  c.file("doc/DESCRIPT.ION", "A.TXT no line feed");
  start();
  list("C:\\DOC\\*.*");
  edit(find_listed("B", "TXT"), "added");
  ASSERT_EQ(rewrite(), 0);
  EXPECT_EQ(text_of("doc/DESCRIPT.ION"), "A.TXT no line feed\nb.txt added\n");
}

TEST_F(DescriptionTest, AFileOfNothingButAByteOrderMarkIsLeftAlone) {
  c.file("doc/a.txt", "x");
  c.file("doc/DESCRIPT.ION", "\xEF\xBB\xBF");
  struct stat before {};
  ASSERT_EQ(stat(c.host("doc/DESCRIPT.ION").c_str(), &before), 0);
  start();
  list("C:\\DOC\\*.*");
  ASSERT_EQ(rewrite(), 0);
  struct stat after {};
  ASSERT_EQ(stat(c.host("doc/DESCRIPT.ION").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(text_of("doc/DESCRIPT.ION"), "\xEF\xBB\xBF");

  // Its first line comes after the mark; blanking it leaves an empty file.
  edit(find_listed("A", "TXT"), "alpha");
  ASSERT_EQ(rewrite(), 0);
  EXPECT_EQ(text_of("doc/DESCRIPT.ION"),
            "\xEF\xBB\xBF"
            "a.txt alpha\n");
  edit(find_listed("A", "TXT"), "");
  ASSERT_EQ(rewrite(), 0);
  EXPECT_EQ(text_of("doc/DESCRIPT.ION"), "");
}

}  // namespace
}  // namespace kivo::test
