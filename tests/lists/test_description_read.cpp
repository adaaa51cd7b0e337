// Attaching descriptions to a freshly read list: the forms a line may take
// (two blanks, no blank, empty lines, nine-character names, CR LF, lower
// case, "." and "..", a description cut to 40), the first line of a file
// winning over later ones, lines that other programs wrote under long,
// quoted, unquoted-with-blanks and non-ASCII host names finding the files
// behind their 8.3 aliases, an exact host name winning over a caseless one,
// and reading leaving DESCRIPT.ION exactly as it was on disk.
#include <sys/stat.h>
#include <sys/xattr.h>

#include <string>

#include "lists/description_test_support.h"

namespace kivo::test {
namespace {

TEST_F(DescriptionTest, TheFormsOfALineAreReadAsTheFormatSays) {
  for (const char* name : {"two.txt", "lower.txt", "crlf.txt", "long.txt", "after.txt", "ninechar.txt", "noblank"})
    c.file(std::string("doc/") + name, "x");
  c.file("doc/DESCRIPT.ION",
         "TWO.TXT  two blanks\n"
         "NOBLANK\n"
         "\n"
         "NINECHARS.TXT nine\n"
         "lower.txt lower case\r\n"
         "CRLF.TXT cr lf\r\n"
         "LONG.TXT " +
             std::string(45, 'L') +
             "\n"
             ".. the parent\n"
             ". this one\n"
             "AFTER.TXT read after the skipped lines");
  start();
  list("C:\\DOC\\*.*");
  EXPECT_EQ(description_of("TWO", "TXT"), " two blanks");
  EXPECT_EQ(description_of("NOBLANK", ""), "");
  EXPECT_EQ(description_of("NINECHAR", "TXT"), "");
  EXPECT_EQ(description_of("LOWER", "TXT"), "lower case");
  EXPECT_EQ(description_of("CRLF", "TXT"), "cr lf");
  EXPECT_EQ(description_of("LONG", "TXT"), std::string(40, 'L'));
  EXPECT_EQ(description_of("..", ""), "the parent");
  EXPECT_EQ(description_of(".", ""), "this one");
  EXPECT_EQ(description_of("AFTER", "TXT"), "read after the skipped lines");
  EXPECT_EQ(find_listed("DESCRIPT", "ION"), 0u) << "x_dscr leaves the file itself out";
}

TEST_F(DescriptionTest, AFilesFirstLineIsItsDescription) {
  c.file("doc/a.txt", "x");
  c.file("doc/DESCRIPT.ION", "A.TXT the first, longer line\nA.TXT second\n");
  start();
  list("C:\\DOC\\*.*");
  EXPECT_EQ(description_of("A", "TXT"), "the first, longer line");
}

TEST_F(DescriptionTest, LinesUnderHostNamesFindTheFilesBehindTheirAliases) {
  c.file("doc/My Long File Name.txt", "x");
  c.file("doc/CMakeLists.txt", "x");
  c.file("doc/R\xC3\xA9sum\xC3\xA9.pdf", "x");
  c.file("doc/Mixed Case Name.md", "x");
  c.file("doc/.bashrc", "x");
  c.file("doc/DESCRIPT.ION",
         "\"My Long File Name.txt\" quoted long name\n"
         "cmakelists.TXT caseless long name\n"
         "R\xC3\xA9sum\xC3\xA9.pdf mon CV \xE9t\xE9\n"
         "Mixed Case Name.md blanks without quotes\n"
         ".bashrc shell start-up\n");
  start();
  list("C:\\DOC\\*.*");
  EXPECT_EQ(description_of(entry_of_host("C:\\DOC\\", "My Long File Name.txt")), "quoted long name");
  EXPECT_EQ(description_of(entry_of_host("C:\\DOC\\", "CMakeLists.txt")), "caseless long name");
  EXPECT_EQ(description_of(entry_of_host("C:\\DOC\\", "R\xC3\xA9sum\xC3\xA9.pdf")), "mon CV \xE9t\xE9");
  EXPECT_EQ(description_of(entry_of_host("C:\\DOC\\", "Mixed Case Name.md")), "blanks without quotes");
  EXPECT_EQ(description_of(entry_of_host("C:\\DOC\\", ".bashrc")), "shell start-up");
}

TEST_F(DescriptionTest, AnExactHostNameWinsOverACaselessMatch) {
  c.file("doc/README.TXT", "x");
  c.file("doc/readme.txt", "x");  // takes an alias: README.TXT is taken
  c.file("doc/DESCRIPT.ION", "readme.txt the lower-case one\nREADME.TXT the upper-case one\n");
  start();
  list("C:\\DOC\\*.*");
  EXPECT_EQ(description_of("README", "TXT"), "the upper-case one");
  Handle alias = entry_of_host("C:\\DOC\\", "readme.txt");
  ASSERT_NE(alias, find_listed("README", "TXT"));
  EXPECT_EQ(description_of(alias), "the lower-case one");
}

// An upper-case host name that is its own DOS name loses that name to a
// dot file (or an alias) that sorts before it: a line under the host name
// is that file's, not the file the DOS name now belongs to.
TEST_F(DescriptionTest, AnUpperCaseHostNameWhoseDosNameIsTakenFindsItsOwnFile) {
  c.file("doc/.bashrc", "x");
  c.file("doc/BASHRC", "x");
  c.file("doc/DESCRIPT.ION", "BASHRC the plain one\n.bashrc the dot file\n");
  start();
  list("C:\\DOC\\*.*");
  Handle dot = entry_of_host("C:\\DOC\\", ".bashrc");
  Handle plain = entry_of_host("C:\\DOC\\", "BASHRC");
  ASSERT_NE(dot, 0u);
  ASSERT_NE(plain, 0u);
  ASSERT_EQ(std::string(entry_at(dot).name), "BASHRC") << "the dot file sorts first and keeps the name";
  EXPECT_EQ(description_of(plain), "the plain one");
  EXPECT_EQ(description_of(dot), "the dot file");
}

// Lines in the list's order, against it, and for files that are gone, in a
// file that fits the scratch space (1 MiB arena) and in one that does not
// (128 KiB).
TEST_F(DescriptionTest, LinesInAnyOrderFindTheirFilesInAnySizeOfArena) {
  constexpr int FILES = 100;
  std::string text;
  // Appended: "F" + std::to_string(...) trips a false -Wrestrict in GCC 12 -O3.
  auto numbered = [](const char* prefix, int n) { return std::string(prefix).append(std::to_string(n)); };
  for (int i = 0; i < FILES; ++i) c.file(numbered("doc/f", 1000 + i) + ".txt", "x");
  auto line = [&](int i) {
    return numbered("F", 1000 + i).append(".TXT d").append(std::to_string(i)).append("\n");
  };
  for (int i = 0; i < FILES / 2; ++i) text += line(i) + "GONE" + std::to_string(i) + ".TXT gone\n";
  for (int i = FILES - 1; i >= FILES / 2; --i) text += line(i);
  text += "\"a comment line of another program\" " + std::string(200000, 'c') + "\n";
  c.file("doc/DESCRIPT.ION", text);
  for (uint32_t paragraphs : {65536u, 8192u}) {
    cwd_.reset();
    env.reset();
    start("", paragraphs);
    list("C:\\DOC\\*.*");
    for (int i = 0; i < FILES; ++i)
      ASSERT_EQ(description_of(numbered("F", 1000 + i), "TXT"), numbered("d", i))
          << i << " with " << paragraphs << " paragraphs";
  }
}

TEST_F(DescriptionTest, ALineForAFileOutsideTheBatchIsIgnored) {
  c.file("doc/a.txt", "x");
  c.file("doc/b.dat", "x");
  c.file("doc/DESCRIPT.ION", "A.TXT alpha\nB.DAT beta\n");
  start();
  list("C:\\DOC\\*.TXT");
  EXPECT_EQ(description_of("A", "TXT"), "alpha");
  EXPECT_EQ(find_listed("B", "DAT"), 0u);
}

TEST_F(DescriptionTest, ReadingChangesNothingOnDisk) {
  c.file("doc/a.txt", "x");
  c.file("doc/DESCRIPT.ION", "A.TXT alpha\n");
  ASSERT_EQ(chmod(c.host("doc/DESCRIPT.ION").c_str(), 0444), 0);
  struct stat before {};
  ASSERT_EQ(stat(c.host("doc/DESCRIPT.ION").c_str(), &before), 0);
  start();
  list("C:\\DOC\\*.*");
  EXPECT_EQ(description_of("A", "TXT"), "alpha");
  struct stat after {};
  ASSERT_EQ(stat(c.host("doc/DESCRIPT.ION").c_str(), &after), 0);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
  EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
  char value[16];
  EXPECT_LT(getxattr(c.host("doc/DESCRIPT.ION").c_str(), "user.DOSATTRIB", value, sizeof value), 0);
}

TEST_F(DescriptionTest, ABinaryFileIsReadWithoutHarm) {
  std::string junk;
  uint32_t x = 99;
  for (int i = 0; i < 20000; ++i) {
    x = x * 1103515245u + 12345u;
    junk += static_cast<char>(x >> 24);
  }
  c.file("doc/a.txt", "x");
  c.file("doc/DESCRIPT.ION", junk + "\nA.TXT after the junk\n");
  start();
  list("C:\\DOC\\*.*");
  EXPECT_EQ(description_of("A", "TXT"), "after the junk");
}

TEST_F(DescriptionTest, NoDescriptionFileAttachesNothing) {
  c.file("doc/a.txt", "x");
  start();
  list("C:\\DOC\\*.*");
  EXPECT_EQ(description_of("A", "TXT"), "");
  std::strcpy(session.path_buffer, "C:\\DOC\\DESCRIPT.ION");
  EXPECT_EQ(read_description_file(find_listed("A", "TXT"), 0), 1);
}

}  // namespace
}  // namespace kivo::test
