// A rewrite that fails part way never loses the old DESCRIPT.ION: a write
// that comes out short (the seam in src/dos, and a real full tmpfs where the
// test may mount one), a rename that fails, an old file that cannot be read,
// and a merge list that does not fit.  Each time the old file is intact, the
// error is on the cursor entry's line, no temporary file is left behind, and
// the edited description is still pending, so the next try can succeed.
#include <sys/mount.h>
#include <unistd.h>

#include <string>

#include "core/message_codes.h"
#include "lists/description_test_support.h"

namespace kivo::test {
namespace {

struct FaultCase {
  const char* what;
  uint32_t failing_write;
  bool failing_rename;
};

class DescriptionFaultTest : public DescriptionTest, public ::testing::WithParamInterface<FaultCase> {
 protected:
  void TearDown() override {
    dos_fail_replacement_write(0);
    dos_fail_replacement_rename(false);
  }
};

// Lines that come back byte for byte make the new file three writes long.
const std::string OLD_FILE = "A.TXT alpha\n" + std::string(10000, 'u') + "\nB.TXT beta\n";

void expect_pending_after_failure(Handle a, int code) {
  EXPECT_EQ(entry_at(view.cursor_entry).message, code);
  EXPECT_NE(entry_at(a).description_changed, 0);
  EXPECT_EQ(std::string(entry_at(a).description, 7), "changed");
}

TEST_P(DescriptionFaultTest, TheOldFileSurvivesAndTheChangeStaysPending) {
  const FaultCase& f = GetParam();
  c.file("doc/a.txt", "x");
  c.file("doc/b.txt", "x");
  c.file("doc/DESCRIPT.ION", OLD_FILE);
  start();
  list("C:\\DOC\\*.*");
  Handle a = find_listed("A", "TXT");
  edit(a, "changed");
  dos_fail_replacement_write(f.failing_write);
  dos_fail_replacement_rename(f.failing_rename);
  EXPECT_EQ(rewrite(), ERR_DESCRIPTION_WRITE) << f.what;
  EXPECT_EQ(text_of("doc/DESCRIPT.ION"), OLD_FILE) << f.what;
  EXPECT_TRUE(leftovers("doc").empty()) << f.what;
  expect_pending_after_failure(a, -32);

  dos_fail_replacement_write(0);
  dos_fail_replacement_rename(false);
  ASSERT_EQ(rewrite(), 0) << f.what;
  EXPECT_EQ(text_of("doc/DESCRIPT.ION"), "a.txt changed\n" + std::string(10000, 'u') + "\nB.TXT beta\n");
  EXPECT_EQ(entry_at(a).description_changed, 0);
}

const FaultCase FAULT_CASES[] = {
    {"the first write is short", 1, false},
    {"the last write is short", 3, false},
    {"the rename fails", 0, true},
};
INSTANTIATE_TEST_SUITE_P(Faults, DescriptionFaultTest, ::testing::ValuesIn(FAULT_CASES));

TEST_F(DescriptionTest, AFullFileSystemLeavesTheOldFile) {
  c.dir("small");
  if (mount("tmpfs", c.host("small").c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here";
  }
  struct Unmount {
    std::string path;
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{c.host("small")};
  c.file("small/a.txt", "x");
  std::string old = "A.TXT alpha\n" + std::string(30000, 'u') + "\n";
  c.file("small/DESCRIPT.ION", old);
  // Leave less room than the new file needs.
  std::string filler(64 * 1024, 'f');
  { std::ofstream(c.host("small/filler"), std::ios::binary) << filler; }
  start();
  list("C:\\SMALL\\*.*");
  Handle a = find_listed("A", "TXT");
  edit(a, "changed");
  EXPECT_EQ(rewrite(), ERR_DESCRIPTION_WRITE);
  EXPECT_EQ(text_of("small/DESCRIPT.ION"), old);
  EXPECT_TRUE(leftovers("small").empty());
  expect_pending_after_failure(a, -32);
}

TEST_F(DescriptionTest, AnOldFileThatCannotBeReadIsNotReplaced) {
  c.file("doc/a.txt", "x");
  c.dir("doc/DESCRIPT.ION");
  c.file("doc/DESCRIPT.ION/inside", "kept");
  start();
  list("C:\\DOC\\*.*");
  Handle a = find_listed("A", "TXT");
  edit(a, "changed");
  EXPECT_EQ(rewrite(), ERR_DESCRIPTION_OPEN);
  EXPECT_EQ(text_of("doc/DESCRIPT.ION/inside"), "kept");
  EXPECT_TRUE(leftovers("doc").empty());
  expect_pending_after_failure(a, -30);
}

TEST_F(DescriptionTest, AMergeListThatDoesNotFitLeavesTheOldFile) {
  c.file("doc/a.txt", "x");
  std::string old = "A.TXT alpha\n";
  for (int i = 0; i < 4000; ++i) {
    old += 'F';  // appended: "F" + ... trips a false -Wrestrict in GCC 12 -O3
    old += std::to_string(i);
    old += ".TXT a file that is gone\n";
  }
  c.file("doc/DESCRIPT.ION", old);
  start("", MIN_ARENA_PARAGRAPHS);
  list("C:\\DOC\\*.*");
  Handle a = find_listed("A", "TXT");
  EXPECT_EQ(description_of(a), "alpha");
  edit(a, "changed");
  EXPECT_EQ(rewrite(), ERR_NO_MEMORY);
  EXPECT_EQ(text_of("doc/DESCRIPT.ION"), old);
  expect_pending_after_failure(a, -8);
}

}  // namespace
}  // namespace kivo::test
