// A renamed file's line moves whole: after apply_rename, the rewrite writes
// the file's old line under its new name with every byte after the name as
// it was (a description past 40 characters, continuation lines, CR LF),
// whether the old line bore the DOS name or a long host name, quoted or not.
// In merge mode the old line stays as well.  A description changed along
// with the name replaces the whole line; a failed rewrite keeps the move for
// the next try; a list read again forgets it.
#include <string>

#include "core/message_codes.h"
#include "edit/apply_changes.h"
#include "lists/description_test_support.h"

namespace kivo::test {
namespace {

const std::string LONG = std::string(30, 'l') + " past forty " + std::string(20, 'p');

// Types a new name into the entry's name field and applies it.
void rename_to(Handle h, const char* name) {
  ASSERT_NE(h, 0u);
  FileEntry& e = entry_at(h);
  std::memset(e.name, ' ', 8);
  std::memcpy(e.name, name, std::strlen(name));
  e.name_changed = 1;
  ASSERT_EQ(apply_rename(h), 0);
}

struct MoveCase {
  const char* what;
  const char* old_host;  // the file renamed to new.txt
  const char* spec;
  std::string old_file;
  std::string new_file;
};

class DescriptionMoveTest : public DescriptionTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(DescriptionMoveTest, TheWholeLineMovesToTheNewName) {
  const MoveCase& m = GetParam();
  c.file(std::string("doc/") + m.old_host, "x");
  c.file("doc/other.txt", "x");
  c.file("doc/DESCRIPT.ION", m.old_file);
  start();
  list(m.spec);
  Handle h = entry_of_host("C:\\DOC\\", m.old_host);
  ASSERT_EQ(description_of(h), LONG.substr(0, 40)) << m.what;
  rename_to(h, "NEW");
  ASSERT_EQ(rewrite(), 0) << m.what;
  EXPECT_EQ(text_of("doc/DESCRIPT.ION"), m.new_file) << m.what;
  EXPECT_EQ(entry_at(h).description_changed, 0);
}

const MoveCase MOVE_CASES[] = {
    {"replace mode: the old line goes, the moved one comes last", "old.txt", "C:\\DOC\\*.*",
     "OLD.TXT " + LONG + "\r\n  continued\nOTHER.TXT x\n", "OTHER.TXT x\nnew.txt " + LONG + "\r\n  continued\n"},
    {"merge mode: the old line stays", "old.txt", "C:\\DOC\\*.TXT",
     "OLD.TXT " + LONG + "\r\n  continued\nOTHER.TXT x\n",
     "OLD.TXT " + LONG + "\r\n  continued\nOTHER.TXT x\nnew.txt " + LONG + "\r\n  continued\n"},
    {"a quoted long name", "My Old Name.txt", "C:\\DOC\\*.*", "\"My Old Name.txt\" " + LONG + "\nOTHER.TXT x\n",
     "OTHER.TXT x\nnew.txt " + LONG + "\n"},
    {"an unquoted long name", "My Old Name.txt", "C:\\DOC\\*.*", "My Old Name.txt " + LONG + "\n",
     "new.txt " + LONG + "\n"},
    {"a lower-case name, last line without a line feed", "old.txt", "C:\\DOC\\*.*", "old.txt " + LONG,
     "new.txt " + LONG},
};
INSTANTIATE_TEST_SUITE_P(Renames, DescriptionMoveTest, ::testing::ValuesIn(MOVE_CASES));

TEST_F(DescriptionTest, ADescriptionChangedWithTheNameKeepsWhatTheFieldDidNotShow) {
  c.file("doc/old.txt", "x");
  c.file("doc/DESCRIPT.ION", "OLD.TXT " + LONG + "\n  continued\n");
  start();
  list("C:\\DOC\\*.*");
  Handle h = find_listed("OLD", "TXT");
  edit(h, "edited too");
  rename_to(h, "NEW");
  ASSERT_EQ(rewrite(), 0);
  EXPECT_EQ(text_of("doc/DESCRIPT.ION"),
            "new.txt edited too" + std::string(30, ' ') + LONG.substr(40) + "\n  continued\n");
}

TEST_F(DescriptionTest, AStaleLineOfTheNewNameGivesWayToTheMovedOne) {
  // NEW.TXT's old line is the renamed file's line now, in its place.
  c.file("doc/old.txt", "x");
  c.file("doc/DESCRIPT.ION", "NEW.TXT stale line of a file long gone\nOLD.TXT " + LONG + "\n");
  start();
  list("C:\\DOC\\*.*");
  rename_to(find_listed("OLD", "TXT"), "NEW");
  ASSERT_EQ(rewrite(), 0);
  EXPECT_EQ(text_of("doc/DESCRIPT.ION"), "new.txt " + LONG + "\n");
}

TEST_F(DescriptionTest, AFailedRewriteKeepsTheMoveForTheNextTry) {
  c.file("doc/old.txt", "x");
  std::string old = "OLD.TXT " + LONG + "\n  continued\n";
  c.file("doc/DESCRIPT.ION", old);
  start();
  list("C:\\DOC\\*.*");
  Handle h = find_listed("OLD", "TXT");
  rename_to(h, "MID");
  dos_fail_replacement_rename(true);
  EXPECT_EQ(rewrite(), ERR_DESCRIPTION_WRITE);
  dos_fail_replacement_rename(false);
  EXPECT_EQ(text_of("doc/DESCRIPT.ION"), old);
  // Renamed once more before the next try: the line still bears OLD.TXT.
  rename_to(h, "NEW");
  ASSERT_EQ(rewrite(), 0);
  EXPECT_EQ(text_of("doc/DESCRIPT.ION"), "new.txt " + LONG + "\n  continued\n");
}

TEST_F(DescriptionTest, AListReadAgainForgetsTheMove) {
  // Files placed so that the entry read again for the renamed file gets
  // the renamed entry's handle: a note kept by handle alone would apply.
  for (const char* name : {"b.txt", "c.txt", "d.txt", "e.txt"}) c.file(std::string("doc/") + name, "x");
  c.file("doc/DESCRIPT.ION", "B.TXT " + LONG + "\n  continued\n");
  start();
  list("C:\\DOC\\*.*");
  Handle renamed = find_listed("B", "TXT");
  rename_to(renamed, "CC");
  list("C:\\DOC\\*.*");  // the pending description goes with the old list
  Handle h = find_listed("CC", "TXT");
  ASSERT_EQ(h, renamed) << "the list no longer reuses handles this way; place the files anew";
  EXPECT_EQ(description_of(h), "");
  edit(h, LONG.substr(0, 40));  // the same text typed anew
  ASSERT_EQ(rewrite(), 0);
  EXPECT_EQ(text_of("doc/DESCRIPT.ION"), "cc.txt " + LONG.substr(0, 40) + "\n");
}

}  // namespace
}  // namespace kivo::test
