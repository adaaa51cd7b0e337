// Rewriting DESCRIPT.ION: replace mode against merge mode (a narrower
// pattern, a narrowed attribute mask), lines of files that exist kept in
// either mode, a rename moving a description, blanking one and all
// descriptions, upper-case lines for changed files, lines of alias-named
// files written under their host names, a file left untouched when nothing
// in it changed, the new file's attributes and permissions, and two levels
// on two drives marking each other stale.
#include <sys/stat.h>
#include <sys/xattr.h>

#include <string>

#include "lists/description_match.h"
#include "lists/description_test_support.h"

namespace kivo::test {
namespace {

// The result is preset to 0xFFFF, so a call that stores nothing cannot be mistaken for the 0x22
// the tests compare with.
uint16_t dos_attributes(const char* path) {
  uint16_t attributes = 0xFFFF;
  dos_get_file_attributes(path, &attributes);
  return attributes;
}

// Probes by setting a one-byte user attribute on the given file and taking it off again; the file
// must exist. Both calls have to succeed, and the file then carries no trace of the probe. Tests
// use the answer to skip attribute checks the file system cannot support.
bool xattrs_supported(const std::string& path) {
  return setxattr(path.c_str(), "user.kivo-test", "1", 1, 0) == 0 &&
         removexattr(path.c_str(), "user.kivo-test") == 0;
}

// One listing to rewrite after: the specification and attribute mask decide between replace and
// merge mode, and expected is the whole content of the description file afterwards, compared byte
// for byte.
struct ModeCase {
  const char* what;
  const char* spec;
  uint16_t mask;
  const char* expected;
};

class DescriptionModeTest : public DescriptionTest, public ::testing::WithParamInterface<ModeCase> {};

// A.TXT is edited; B.DAT lies outside a *.TXT list; GONE.TXT names no file;
// HIDDEN.TXT is hidden; LATE.TXT was created after the list was read.
TEST_P(DescriptionModeTest, LinesNoEntryClaimsAreKeptAsTheModeSays) {
  const ModeCase& m = GetParam();
  c.file("doc/a.txt", "x");
  c.file("doc/b.dat", "x");
  c.file("doc/hidden.txt", "x");
  c.file("doc/DESCRIPT.ION", "A.TXT old\nB.DAT beta\nGONE.TXT gone\nHIDDEN.TXT secret\n");
  start();
  // The host name has no leading dot, so the hidden attribute must be stored explicitly. It is set
  // before the listing, because the 0x31 case relies on the search leaving this file out.
  ASSERT_EQ(dos_set_file_attributes("C:\\DOC\\HIDDEN.TXT", ATTR_HIDDEN | ATTR_ARCHIVE), 0) << "needs xattrs";
  // Set before the listing and left standing for the rewrite, so that both work with the same
  // mask.
  profile.search_attribute = m.mask;
  list(m.spec);
  // Created after the list was read, so no entry stands for it. Its line can be kept just because
  // the file is found on disk.
  c.file("doc/late.txt", "x");
  std::string old = text_of("doc/DESCRIPT.ION");
  // The temporary stream is closed at the end of the statement, so the added line is on disk
  // before the rewrite reads the file.
  std::ofstream(c.host("doc/DESCRIPT.ION"), std::ios::app) << "LATE.TXT late\n";
  edit(find_listed("A", "TXT"), "new");
  ASSERT_EQ(rewrite(), 0);
  EXPECT_EQ(text_of("doc/DESCRIPT.ION"), m.expected) << m.what;
  // A successful rewrite clears the flag; otherwise the next one would treat the entry as changed
  // again.
  EXPECT_EQ(entry_at(find_listed("A", "TXT")).description_changed, 0);
}

const ModeCase MODE_CASES[] = {
    {"replace: only the line of a file that is gone goes", "C:\\DOC\\*.*", 0x37,
     "a.txt new\nB.DAT beta\nHIDDEN.TXT secret\nLATE.TXT late\n"},
    {"merge by pattern: every line stays", "C:\\DOC\\*.TXT", 0x37,
     "a.txt new\nB.DAT beta\nGONE.TXT gone\nHIDDEN.TXT secret\nLATE.TXT late\n"},
    {"merge by attribute mask: every line stays", "C:\\DOC\\*.*", 0x31,
     "a.txt new\nB.DAT beta\nGONE.TXT gone\nHIDDEN.TXT secret\nLATE.TXT late\n"},
};
INSTANTIATE_TEST_SUITE_P(Modes, DescriptionModeTest, ::testing::ValuesIn(MODE_CASES));

// What apply_rename leaves after a rename that succeeded.
void renamed(Handle h, const char* dos_from, const char* dos_to, const char* name, const char* ext) {
  // The file moves on disk first, since the rewrite looks there for the names. A failed assertion
  // leaves this helper alone, and the calling test goes on.
  ASSERT_EQ(dos_rename(dos_from, dos_to), 0);
  FileEntry& e = entry_at(h);
  // Cleared in full before the copy, so that no tail of a longer old name is left behind a shorter
  // new one.
  std::memset(e.name, 0, sizeof e.name);
  std::memset(e.ext, 0, sizeof e.ext);
  std::strcpy(e.name, name);
  std::strcpy(e.ext, ext);
  // The disk_ copies are zero-filled fields compared by length, so the bytes are copied without a
  // terminator. Nothing bounds the copy here: name and ext must fit their fields.
  std::memset(e.disk_name, 0, sizeof e.disk_name);
  std::memset(e.disk_ext, 0, sizeof e.disk_ext);
  std::memcpy(e.disk_name, name, std::strlen(name));
  std::memcpy(e.disk_ext, ext, std::strlen(ext));
  // The text was not edited, but the flag makes the next rewrite produce a line from this entry
  // under its new name.
  e.description_changed = 1;
}

// After the rename OLD.TXT names no file, so a full listing drops its line, while the flagged
// entry supplies the same text under new.txt. Together this looks like a move.
TEST_F(DescriptionTest, ARenameMovesTheDescriptionInReplaceMode) {
  c.file("doc/old.txt", "x");
  c.file("doc/DESCRIPT.ION", "OLD.TXT moving along\n");
  start();
  list("C:\\DOC\\*.*");
  renamed(find_listed("OLD", "TXT"), "C:\\DOC\\OLD.TXT", "C:\\DOC\\NEW.TXT", "NEW", "TXT");
  ASSERT_EQ(rewrite(), 0);
  EXPECT_EQ(text_of("doc/DESCRIPT.ION"), "new.txt moving along\n");
}

// A *.TXT listing does not justify dropping lines that no entry claims, so the OLD.TXT line
// survives although its file is gone. The entry's line finds none to replace under the new name
// and is added at the end.
TEST_F(DescriptionTest, ARenameInMergeModeKeepsTheOldLineAndAddsTheNewName) {
  c.file("doc/old.txt", "x");
  c.file("doc/DESCRIPT.ION", "OLD.TXT moving along\n");
  start();
  list("C:\\DOC\\*.TXT");
  renamed(find_listed("OLD", "TXT"), "C:\\DOC\\OLD.TXT", "C:\\DOC\\NEW.TXT", "NEW", "TXT");
  ASSERT_EQ(rewrite(), 0);
  EXPECT_EQ(text_of("doc/DESCRIPT.ION"), "OLD.TXT moving along\nnew.txt moving along\n");
}

TEST_F(DescriptionTest, TwoBlanksAfterTheNameComeBackAsTwoBlanks) {
  c.file("doc/two.txt", "x");
  c.file("doc/other.txt", "x");
  c.file("doc/DESCRIPT.ION", "TWO.TXT  two blanks\nOTHER.TXT x\n");
  start();
  list("C:\\DOC\\*.*");
  // One blank separates name and text; the second already belongs to the description and has to
  // survive the round trip.
  ASSERT_EQ(description_of("TWO", "TXT"), " two blanks");
  edit(find_listed("OTHER", "TXT"), "y");
  ASSERT_EQ(rewrite(), 0);
  // The TWO.TXT line was not edited and is copied as it stood, upper case included; the line of
  // the edited file is made anew in its disk spelling.
  EXPECT_EQ(text_of("doc/DESCRIPT.ION"), "TWO.TXT  two blanks\nother.txt y\n");
  // Written from the entry (the file was renamed): still two blanks.
  renamed(find_listed("TWO", "TXT"), "C:\\DOC\\TWO.TXT", "C:\\DOC\\NEW.TXT", "NEW", "TXT");
  ASSERT_EQ(rewrite(), 0);
  // The renamed file has no line to replace, so its new one goes behind other.txt instead of
  // taking the old place at the top.
  EXPECT_EQ(text_of("doc/DESCRIPT.ION"), "other.txt y\nnew.txt  two blanks\n");
}

TEST_F(DescriptionTest, BlankingOneRemovesItsLineAndBlankingAllLeavesAnEmptyHiddenFile) {
  c.file("doc/a.txt", "x");
  c.file("doc/b.txt", "x");
  c.file("doc/DESCRIPT.ION", "A.TXT alpha\n  continued\nB.TXT beta\n");
  start();
  list("C:\\DOC\\*.*");
  edit(find_listed("A", "TXT"), "");
  ASSERT_EQ(rewrite(), 0);
  // The continuation line belongs to the record of A.TXT and disappears with it; left alone it
  // would become part of whatever stands before it.
  EXPECT_EQ(text_of("doc/DESCRIPT.ION"), "B.TXT beta\n");
  // The same list serves the second rewrite without being read again, so the entries must still
  // match the file just written.
  edit(find_listed("B", "TXT"), "");
  ASSERT_EQ(rewrite(), 0);
  EXPECT_TRUE(exists("doc/DESCRIPT.ION"));
  EXPECT_EQ(text_of("doc/DESCRIPT.ION"), "");
  if (xattrs_supported(c.host("doc/a.txt"))) {
    // 0x22 is hidden (0x02) plus archive (0x20), and it holds for an empty file as well.
    EXPECT_EQ(dos_attributes("C:\\DOC\\DESCRIPT.ION"), 0x22);
  }
}

TEST_F(DescriptionTest, TheNewFileIsHiddenAndArchiveAndKeepsItsPermissions) {
  c.file("doc/a.txt", "x");
  c.file("doc/DESCRIPT.ION", "A.TXT alpha\n");
  // Mode 0444 lets nobody write, so the rewrite cannot depend on opening the old file for writing.
  ASSERT_EQ(chmod(c.host("doc/DESCRIPT.ION").c_str(), 0444), 0);
  start();
  list("C:\\DOC\\*.*");
  edit(find_listed("A", "TXT"), "changed");
  ASSERT_EQ(rewrite(), 0) << "a read-only file is replaced";
  EXPECT_EQ(text_of("doc/DESCRIPT.ION"), "a.txt changed\n");
  struct stat st {};
  ASSERT_EQ(stat(c.host("doc/DESCRIPT.ION").c_str(), &st), 0);
  // The mask 07777 strips the file type from st_mode. 0444 with the owner's write bit 0200 added
  // gives 0644.
  EXPECT_EQ(st.st_mode & 07777, 0644u) << "the old bits, writable by the owner";
  if (xattrs_supported(c.host("doc/a.txt"))) {
    EXPECT_EQ(dos_attributes("C:\\DOC\\DESCRIPT.ION"), 0x22);
  }
}

TEST_F(DescriptionTest, ALineForAFileWithoutOneIsWrittenInTheFormatAndCreatesTheFile) {
  c.dir("doc/sub");
  c.file("doc/sub/a.txt", "x");
  c.file("doc/sub/makefile", "x");
  start();
  list("C:\\DOC\\SUB\\*.*");
  // Leading blanks are part of the text and trailing ones are cut: one separator plus the two
  // typed blanks make three between a.txt and the text.
  edit(find_listed("A", "TXT"), "  with blanks   ");
  edit(find_listed("MAKEFILE", ""), "no extension");
  edit(find_listed("..", ""), "the parent");
  ASSERT_EQ(rewrite(), 0);
  // The new lines follow list order, parent entry first, and a name without an extension gets no
  // dot. With no old file to take the name from, the file is created in lower case.
  EXPECT_EQ(text_of("doc/sub/descript.ion"), ".. the parent\na.txt   with blanks\nmakefile no extension\n");
}

// Entries without a description are no reason to create an empty file; compare the blanking test,
// where an existing file is kept although it becomes empty.
TEST_F(DescriptionTest, NothingToWriteAndNoOldFileCreatesNoFile) {
  c.file("doc/a.txt", "x");
  start();
  list("C:\\DOC\\*.*");
  ASSERT_EQ(rewrite(), 0);
  EXPECT_FALSE(exists("doc/descript.ion"));
}

TEST_F(DescriptionTest, AFileWhoseLinesDidNotChangeIsLeftUntouched) {
  c.file("doc/a.txt", "x");
  c.file("doc/DESCRIPT.ION", "a.txt lower case, CR LF\r\n");
  struct stat before {};
  ASSERT_EQ(stat(c.host("doc/DESCRIPT.ION").c_str(), &before), 0);
  start();
  list("C:\\DOC\\*.*");
  edit(find_listed("A", "TXT"), "lower case, CR LF");  // typed again, the same
  ASSERT_EQ(rewrite(), 0);
  struct stat after {};
  ASSERT_EQ(stat(c.host("doc/DESCRIPT.ION").c_str(), &after), 0);
  // Equal text alone would not show that nothing was written. The same inode shows that no new
  // file was put in the place of the old one.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(text_of("doc/DESCRIPT.ION"), "a.txt lower case, CR LF\r\n");
  // The flag is clear afterwards even though no write was needed.
  EXPECT_EQ(entry_at(find_listed("A", "TXT")).description_changed, 0);
}

TEST_F(DescriptionTest, AChangedLineEndsAsTheFilesLinesEnd) {
  c.file("doc/a.txt", "x");
  c.file("doc/b.txt", "x");
  c.file("doc/DESCRIPT.ION", "a.txt alpha\r\nb.txt beta\r\n");
  start();
  list("C:\\DOC\\*.TXT");
  edit(find_listed("A", "TXT"), "ALPHA");
  ASSERT_EQ(rewrite(), 0);
  // The typed text carries no line end; the rewrite supplies CR LF because the file's lines end
  // that way.
  EXPECT_EQ(text_of("doc/DESCRIPT.ION"), "a.txt ALPHA\r\nb.txt beta\r\n");
}

// An edit replaces what the field showed, and nothing else: the text past
// its forty places and the continuation lines stay byte for byte, a blanked
// field takes the whole record away, and every line kivo makes ends as the
// file's lines do.
TEST_F(DescriptionTest, AnEditKeepsWhatTheFieldDidNotShow) {
  // Exactly as long as the field, so whatever follows these forty characters was not shown to the
  // user.
  const std::string forty(40, 'f');
  struct Case {
    const char* name;
    std::string old_file;
    std::string typed;
    std::string new_file;
  };
  // A short text is padded to forty places so that the unseen rest keeps its column: "short" has 5
  // characters and gets 35 blanks, "g" gets 39. A last line with no end, or with a lone CR, is
  // completed before another follows it. NOTE stays although no file has that name and the listing
  // is a full one.
  const Case cases[] = {
      {"continuation lines, CR LF", "A.TXT old\r\n  more\r\n\tand more\r\nB.TXT b\r\n", "new",
       "A.TXT new\r\n  more\r\n\tand more\r\nB.TXT b\r\n"},
      {"past forty places", "A.TXT " + forty + " and the rest\nB.TXT b\n", "short",
       "A.TXT short" + std::string(35, ' ') + " and the rest\nB.TXT b\n"},
      {"past forty, then continued, CR LF", "A.TXT " + forty + "++\r\n more\r\n", "g",
       "A.TXT g" + std::string(39, ' ') + "++\r\n more\r\n"},
      {"blanked: the line and its continuation go", "A.TXT " + forty + "++\r\n more\r\nB.TXT b\r\n", "",
       "B.TXT b\r\n"},
      {"a last line without its line end", "B.TXT b\r\nA.TXT old", "new", "B.TXT b\r\nA.TXT new\r\n"},
      {"a last line ending in a lone CR", "NOTE\r\nB.TXT b\r", "new", "NOTE\r\nB.TXT b\r\nA.TXT new\r\n"},
      {"a new line in a CR LF file", "B.TXT b\r\n", "new", "B.TXT b\r\nA.TXT new\r\n"},
      {"a new line in an LF file", "B.TXT b\n", "new", "B.TXT b\nA.TXT new\n"},
  };
  c.file("doc/A.TXT", "x");
  c.file("doc/B.TXT", "x");
  start();
  for (const Case& t : cases) {
    // Each round overwrites the result of the one before, and the listing that follows must come
    // after it, so that the entry holds this round's description.
    c.file("doc/DESCRIPT.ION", t.old_file);
    list("C:\\DOC\\*.*");
    edit(find_listed("A", "TXT"), t.typed);
    ASSERT_EQ(rewrite(), 0) << t.name;
    EXPECT_EQ(text_of("doc/DESCRIPT.ION"), t.new_file) << t.name;
  }
}

// A line kivo writes names the file as it is spelt on disk, so that a
// reader that compares names with case finds it.
TEST_F(DescriptionTest, LinesAreWrittenUnderTheHostSpelling) {
  c.file("doc/readme.md", "x");
  c.file("doc/ReadMe.Txt", "x");
  c.file("doc/UPPER.TXT", "x");
  start();
  list("C:\\DOC\\*.*");
  // Looked up by host name, because the case of the letters on disk is what this test is about.
  edit(entry_of_host("C:\\DOC\\", "readme.md"), "lower");
  edit(entry_of_host("C:\\DOC\\", "ReadMe.Txt"), "mixed");
  edit(find_listed("UPPER", "TXT"), "upper");
  ASSERT_EQ(rewrite(), 0);
  EXPECT_EQ(text_of("doc/descript.ion"), "ReadMe.Txt mixed\nUPPER.TXT upper\nreadme.md lower\n");  // list order
  // Reading the list again shows that the written spellings lead back to their files.
  list("C:\\DOC\\*.*");
  EXPECT_EQ(description_of(entry_of_host("C:\\DOC\\", "readme.md")), "lower");
  EXPECT_EQ(description_of(entry_of_host("C:\\DOC\\", "ReadMe.Txt")), "mixed");
}

// A line that an older version wrote under the alias of a name with a tab
// still finds its file, and moves to the name's own escaped form at the
// next rewrite, the rest of its bytes as they were.
TEST_F(DescriptionTest, AnAliasLineOfAControlByteNameIsReadAndMovesToItsOwnName) {
  c.file("doc/tab\tone.txt", "x");
  c.file("doc/plain.txt", "x");
  start();
  list("C:\\DOC\\*.*");
  // A first listing is needed just to learn the alias, which the old description line is then
  // built from.
  const FileEntry& tab = entry_at(entry_of_host("C:\\DOC\\", "tab\tone.txt"));
  // Copied into a string of its own, because the next listing rebuilds the entries the reference
  // points into.
  const std::string alias = disk_name_text(tab);
  ASSERT_NE(alias.find('~'), std::string::npos) << alias;
  c.file("doc/DESCRIPT.ION", alias + " old line\r\n  continued\r\n");
  list("C:\\DOC\\*.*");
  EXPECT_EQ(description_of(entry_of_host("C:\\DOC\\", "tab\tone.txt")), "old line");
  // The edit of another file is what causes the rewrite; the line under the alias moves although
  // its own entry was not touched.
  edit(find_listed("PLAIN", "TXT"), "plain");
  ASSERT_EQ(rewrite(), 0);
  // The tab is byte 9 and becomes \x09 inside quotes. Text and continuation keep their bytes, and
  // the added line takes over CR LF.
  EXPECT_EQ(text_of("doc/DESCRIPT.ION"), "\"tab\\x09one.txt\" old line\r\n  continued\r\nplain.txt plain\r\n");
  list("C:\\DOC\\*.*");
  EXPECT_EQ(description_of(entry_of_host("C:\\DOC\\", "tab\tone.txt")), "old line");
}

TEST_F(DescriptionTest, AliasNamedFilesAreWrittenUnderTheirHostNames) {
  c.file("doc/My Long File Name.txt", "x");
  c.file("doc/CMakeLists.txt", "x");
  c.file("doc/.bashrc", "x");
  c.file("doc/odd \"quoted\" name", "x");
  c.file("doc/plain.txt", "x");
  start();
  list("C:\\DOC\\*.*");
  edit(entry_of_host("C:\\DOC\\", "My Long File Name.txt"), "blanks, so quoted");
  edit(entry_of_host("C:\\DOC\\", "CMakeLists.txt"), "no blanks");
  edit(entry_of_host("C:\\DOC\\", ".bashrc"), "dot file");
  // A quote inside the name would end a quoted name too early, so each one is written as \x22, its
  // byte value.
  Handle odd = entry_of_host("C:\\DOC\\", "odd \"quoted\" name");
  edit(odd, "cannot be quoted");
  edit(find_listed("PLAIN", "TXT"), "its own name");
  ASSERT_EQ(rewrite(), 0);
  // A name that quotes cannot hold takes the escaped form, never its alias.
  std::string expected =
      ".bashrc dot file\nCMakeLists.txt no blanks\n\"My Long File Name.txt\" blanks, so quoted\n"
      "\"odd \\x22quoted\\x22 name\" cannot be quoted\n"
      "plain.txt its own name\n";
  EXPECT_EQ(text_of("doc/descript.ion"), expected);

  // Read back, every line finds its file again.
  list("C:\\DOC\\*.*");
  EXPECT_EQ(description_of(entry_of_host("C:\\DOC\\", "My Long File Name.txt")), "blanks, so quoted");
  EXPECT_EQ(description_of(entry_of_host("C:\\DOC\\", "CMakeLists.txt")), "no blanks");
  EXPECT_EQ(description_of(entry_of_host("C:\\DOC\\", ".bashrc")), "dot file");
  EXPECT_EQ(description_of(entry_of_host("C:\\DOC\\", "odd \"quoted\" name")), "cannot be quoted");
}

TEST_F(DescriptionTest, AFileWhoseOwnDosNameADotFileTookIsWrittenAndReadBackAsItself) {
  c.file("doc/.profile", "x");
  c.file("doc/PROFILE", "x");
  start();
  list("C:\\DOC\\*.*");
  // Both files lay claim to the DOS name PROFILE, so the entries are picked by host name; a lookup
  // by DOS name could hit the wrong one.
  edit(entry_of_host("C:\\DOC\\", ".profile"), "the dot file");
  edit(entry_of_host("C:\\DOC\\", "PROFILE"), "the plain one");
  ASSERT_EQ(rewrite(), 0);
  EXPECT_EQ(text_of("doc/descript.ion"), ".profile the dot file\nPROFILE the plain one\n");
  // The line PROFILE must go to the file spelt that way on disk, not to the dot file that holds
  // this name in the DOS list.
  list("C:\\DOC\\*.*");
  EXPECT_EQ(description_of(entry_of_host("C:\\DOC\\", ".profile")), "the dot file");
  EXPECT_EQ(description_of(entry_of_host("C:\\DOC\\", "PROFILE")), "the plain one");

  // A change to one of them replaces its own line, not the other's.
  edit(entry_of_host("C:\\DOC\\", "PROFILE"), "changed");
  ASSERT_EQ(rewrite(), 0);
  EXPECT_EQ(text_of("doc/descript.ion"), ".profile the dot file\nPROFILE changed\n");
}

TEST_F(DescriptionTest, ALongNameLineThatIsNotChangedStaysAsWritten) {
  c.file("doc/My Long File Name.txt", "x");
  c.file("doc/a.txt", "x");
  // Sixty characters are more than the forty places of the field, so a line rebuilt from what the
  // field shows would come out short. An unchanged line has to be copied from the file.
  std::string old = "\"My Long File Name.txt\" " + std::string(60, 'd') + "\nA.TXT alpha\n";
  c.file("doc/DESCRIPT.ION", old);
  start();
  list("C:\\DOC\\*.*");
  edit(find_listed("A", "TXT"), "beta");
  ASSERT_EQ(rewrite(), 0);
  EXPECT_EQ(text_of("doc/DESCRIPT.ION"), "\"My Long File Name.txt\" " + std::string(60, 'd') + "\na.txt beta\n");
}

TEST_F(DescriptionTest, DuplicateLinesGoWithAChangeAndStayWithout) {
  c.file("doc/a.txt", "x");
  c.file("doc/b.txt", "x");
  c.file("doc/DESCRIPT.ION", "A.TXT one\nB.TXT two\nA.TXT again\nB.TXT twice\n");
  start();
  list("C:\\DOC\\*.*");
  edit(find_listed("A", "TXT"), "changed");
  ASSERT_EQ(rewrite(), 0);
  // The change puts one line at the place of the first A.TXT line and drops the second. B.TXT was
  // not edited, so both of its lines stay.
  EXPECT_EQ(text_of("doc/DESCRIPT.ION"), "a.txt changed\nB.TXT two\nB.TXT twice\n");
}

TEST_F(DescriptionTest, TwoLevelsShowingOnePathOnTwoDrivesMarkEachOtherStale) {
  c.file("docs/a.txt", "x");
  d.file("docs/b.txt", "x");
  start();
  list("C:\\DOCS\\*.TXT");
  // Listing and rewriting work on the current level, so the switch has to come before the second
  // listing.
  level_stack.current_level = &level_stack.levels[1];
  level_stack.level_active[1] = true;
  list("D:\\DOCS\\*.*");
  edit(find_listed("B", "TXT"), "on D");
  ASSERT_EQ(rewrite(), 0);
  EXPECT_EQ(level_stack.levels[0].stale_group, 0) << "replace mode marks no level";
  edit(find_listed("B", "TXT"), "on D, once more");
  // Narrowed after the listing and before the rewrite, which shows that the rewrite goes by the
  // mask in force when it runs.
  profile.search_attribute = 0x31;
  ASSERT_EQ(rewrite(), 0);
  EXPECT_EQ(level_stack.levels[0].stale_group, 0) << "nor does a narrowed mask";
  profile.search_attribute = 0x37;
  level_stack.current_level = &level_stack.levels[0];
  edit(find_listed("A", "TXT"), "on C");
  ASSERT_EQ(rewrite(), 0);
  // stale_group counts groups from 1, and 0 means none. The written directory is on C: and the
  // marked group on D:, so the match is by path without the drive.
  EXPECT_EQ(level_stack.levels[1].stale_group, 1);
  EXPECT_EQ(level_stack.levels[0].stale_group, 0);
  level_stack.level_active[1] = false;
  // Reset by hand, or the mark from the previous rewrite would hide whether this one sets it.
  level_stack.levels[1].stale_group = 0;
  edit(find_listed("A", "TXT"), "on C again");
  ASSERT_EQ(rewrite(), 0);
  EXPECT_EQ(level_stack.levels[1].stale_group, 0) << "an inactive level is left alone";

  // The other way: D's level, listed with a narrower pattern, marks C's.
  level_stack.level_active[1] = true;
  level_stack.current_level = &level_stack.levels[1];
  list("D:\\DOCS\\*.TXT");
  edit(find_listed("B", "TXT"), "on D, narrowed");
  ASSERT_EQ(rewrite(), 0);
  EXPECT_EQ(level_stack.levels[0].stale_group, 1);
  EXPECT_EQ(level_stack.levels[1].stale_group, 0);
}

TEST_F(DescriptionTest, OfSeveralGroupsShowingThePathTheLastIsMarked) {
  c.file("docs/a.txt", "x");
  c.dir("other");
  c.file("other/o.txt", "x");
  d.file("docs/b.txt", "x");
  start();
  list("C:\\DOCS\\*.*");
  // Added directly with LIST_ADD, so that this level ends up with three groups, the first and
  // third sharing the path \DOCS\.
  ASSERT_EQ(build_file_list("C:\\OTHER\\*.*", LIST_ADD), 0);
  ASSERT_EQ(build_file_list("D:\\DOCS\\*.*", LIST_ADD), 0);
  ASSERT_EQ(level_stack.current_level->group_count, 3);
  level_stack.current_level = &level_stack.levels[1];
  level_stack.level_active[1] = true;
  list("C:\\DOCS\\*.TXT");
  edit(find_listed("A", "TXT"), "changed");
  ASSERT_EQ(rewrite(), 0);
  // There is room for one number per level, so a later match overwrites an earlier one: group 1
  // shows the very directory that was written, yet 3 is what remains.
  EXPECT_EQ(level_stack.levels[0].stale_group, 3) << "groups 1 and 3 show \\DOCS\\; the last one counts";
}

}  // namespace
}  // namespace kivo::test
