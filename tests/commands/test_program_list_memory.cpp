// A list replaced by /r that runs out of list memory, through the whole
// program: the entries read so far are kept under a header of their own
// directory, never under the one they replaced, so that the screen names
// where they are and an edit is applied there.  The old directory holds a
// file of the same name as one in the new, which a rename applied against
// the wrong directory would take.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/edit_state.h"
#include "program_fixture.h"
#include "screen/messages.h"

namespace kivo::test {
namespace {

class ListMemory : public ProgramFixture {
 protected:
  void SetUp() override {
    dir.file("old/f1000", "old");
    dir.file("old/keep.txt", "k");
    for (int i = 0; i < 600; ++i) dir.file("many/f" + std::to_string(1000 + i), "new");
    begin("C:\\OLD\\*.*", 4096);
    profile.alter_mode[ALTER_NAME] = ALTER_ALLOW;
    compute_column_layout();
  }
  std::string file_text(const std::string& name) {
    std::ifstream in(dir.host(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool exists(const std::string& name) { return std::ifstream(dir.host(name)).good(); }
};

TEST_F(ListMemory, AReplacedListCutShortStandsUnderItsOwnDirectory) {
  ASSERT_EQ(level_stack.current_level->group_count, 1);
  type_line("/r C:\\MANY\\*.*");
  run();
  const Level& level = *level_stack.current_level;
  // The memory message on the first line, as for any failed read.
  EXPECT_EQ(entry_at(level.first_entry).message, ERR_NO_MEMORY);
  EXPECT_TRUE(contains(row_for(level.first_entry), std::string(error_text(ERR_NO_MEMORY))))
      << row_for(level.first_entry);
  const int kept = static_cast<int>(names().size());
  EXPECT_GT(kept, 100);
  EXPECT_LT(kept, 600);
  ASSERT_EQ(level.group_count, 1);
  EXPECT_STREQ(level.groups[0].path, "\\MANY\\");
  EXPECT_TRUE(contains(screen[2], "C:\\MANY\\*.*")) << screen[2];
  EXPECT_FALSE(contains(screen[2], "OLD")) << screen[2];
  EXPECT_EQ(level.entry_count, static_cast<uint32_t>(kept));
  EXPECT_EQ(level.total_bytes, 3u * static_cast<uint32_t>(kept - 2));  // . and .. are directories
  for (Handle h = level.first_entry; h != 0; h = entry_at(h).next) EXPECT_EQ(entry_at(h).group, 0) << dos_name(h);

  // A rename of a kept entry is applied in the new directory alone.
  Handle f = find_dos("F1000");
  ASSERT_NE(f, 0u);
  view.cursor_entry = view.top_entry = f;
  view.painted_top_entry = 0;
  editing.field_offset = 0;
  if (editing.current_column != FIELD_NAME) backend.push_key(KEY_SHIFT_TAB);
  backend.push_key(KEY_CTRL_END);
  backend.type("G1000");
  backend.push_key(KEY_ENTER);
  run();
  EXPECT_EQ(file_text("old/f1000"), "old");
  EXPECT_FALSE(exists("old/g1000"));
  EXPECT_FALSE(exists("many/f1000"));
  EXPECT_EQ(file_text("many/g1000"), "new");
  EXPECT_EQ(dos_name(f), "G1000");
  EXPECT_EQ(entry_at(f).name_changed, 0);
}

}  // namespace
}  // namespace kivo::test
