// A directory renamed by an Enter while another group or level lists it:
// the later steps of the same Enter (a command, a rename, a description
// line moving) and later Enters act on the files shown, now under the new
// name, and the header names it.  Beside the renamed D stands a d, which
// resolving the old path again without regard to case would find instead.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "commands/command_line.h"
#include "core/edit_state.h"
#include "core/host_names.h"
#include "core/message_codes.h"
#include "program_fixture.h"
#include "screen/messages.h"

namespace kivo::test {
namespace {

class DirectoryRename : public ProgramFixture, public ::testing::WithParamInterface<bool> {
 protected:
  // With the sibling d that differs from D only in case.
  bool sibling = true;

  void SetUp() override {
    dir.file("D/f.txt", "shown");
    dir.file("D/DESCRIPT.ION", "f.txt shown desc\n");
    long_names = GetParam();
  }
  void open() {
    if (sibling) {
      dir.file("d/f.txt", "innocent");
      dir.file("d/DESCRIPT.ION", "f.txt innocent desc\n");
    }
    backend.set_size(100, 30);
    begin();
    profile.alter_mode[ALTER_NAME] = ALTER_ALLOW;
    compute_column_layout();
    run();
  }
  std::string file_text(const std::string& name) {
    std::ifstream in(dir.host(name), std::ios::binary);
    if (!in) return "<missing>";
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static std::string shown_name(Handle h) {
    const FileEntry& e = entry_at(h);
    if (e.host_name != 0) return std::string(host_name_of(e));
    std::string name = dos_name(h);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
  }
  // The entry of group shown with this name (lower case in the 8.3 view).
  static Handle entry(int group, const std::string& name) {
    for (Handle h = level_stack.current_level->first_entry; h != 0; h = entry_at(h).next)
      if (entry_at(h).group == group && shown_name(h) == name) return h;
    ADD_FAILURE() << "no entry " << name << " in group " << group;
    return 0;
  }
  // The D directory entry of group 0 (in the 8.3 view, the one that is D
  // on disk: d's alias differs).
  static Handle directory_d() {
    for (Handle h = level_stack.current_level->first_entry; h != 0; h = entry_at(h).next) {
      if (entry_at(h).group != 0 || !is_directory_size(entry_at(h))) continue;
      char full[64];
      std::snprintf(full, sizeof full, "C:\\%s", dos_name(h).c_str());
      if (std::filesystem::path(dos_host_path(full)).filename() == "D") return h;
    }
    ADD_FAILURE() << "no entry for D";
    return 0;
  }
  // Moves the cursor to the entry's line by the arrow keys, as a user does.
  void go_to(Handle h) {
    const Handle first = level_stack.current_level->first_entry;
    for (int guard = 0; view.cursor_entry != h && guard < 50; ++guard) {
      backend.push_key(position_of(first, view.cursor_entry) < position_of(first, h) ? KEY_DOWN : KEY_UP);
      run();
    }
    ASSERT_EQ(view.cursor_entry, h);
  }
  // Types a new name over the entry's name field (the Enter comes later).
  void retype_name(Handle h, const std::string& name) {
    go_to(h);
    while (editing.current_column != FIELD_NAME) {
      backend.push_key(KEY_SHIFT_TAB);
      run();
    }
    backend.push_key(KEY_HOME);
    backend.push_key(KEY_CTRL_END);
    backend.type(name);
    run();
  }
  std::string header(int group) const { return screen.at(2 + group); }
  // The keys run as the program meets them, without the fixture's own
  // repaint first: what the Enter itself leaves on the screen.
  void run_unforced() {
    backend.on_idle = [this] {
      screen.clear();
      for (int r = 0; r < console.rows; ++r) screen.push_back(row_text(r));
      session.quit_requested = true;
    };
    session.quit_requested = false;
    main_loop();
  }
  // What the header should name for a directory of the fixture.
  std::string header_path(const std::string& host_dir) const {
    if (long_names) return dir.path() + "/" + host_dir + "/*";
    std::string dos = host_dir;
    for (char& c : dos) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return dos + "\\*.*";
  }
  bool exists(const std::string& name) { return std::filesystem::exists(dir.host(name)); }
  // The renamed directory's host name: E as typed in the long-name view;
  // the 8.3 view gives a typed name its own case rule.
  std::string renamed() {
    const std::string e = exists("E") ? "E" : "e";
    EXPECT_TRUE(exists(e)) << "D was not renamed";
    return e;
  }

  // The trial: a group added on D, D renamed to E on group 1's line, and
  // on the group's f.txt a command that empties the file it names.
  void command_after_directory_rename() {
    open();
    type_line("/a D");
    run();
    ASSERT_EQ(level_stack.current_level->group_count, 2);
    set_line(entry(1, "f.txt"), "cp //dev//null /");
    retype_name(directory_d(), long_names ? "E" : "e");
    backend.push_key(KEY_ENTER);
    run_unforced();
    EXPECT_FALSE(exists("D"));
    EXPECT_EQ(file_text(renamed() + "/f.txt"), "") << "the file shown was emptied";
    if (sibling) {
      EXPECT_EQ(file_text("d/f.txt"), "innocent");
    }
    EXPECT_TRUE(contains(header(1), header_path(renamed()))) << header(1);
    EXPECT_EQ(entry_at(entry(1, "f.txt")).message, 0);
    // Read again, the group lists E: its f.txt is the one emptied.
    execute_command("/r", view.cursor_entry);
    run();
    EXPECT_TRUE(contains(header(1), header_path(renamed()))) << header(1);
    const Handle f = entry(1, "f.txt");
    ASSERT_NE(f, 0u);
    EXPECT_EQ(entry_size(entry_at(f)), 0u);
  }
};

TEST_P(DirectoryRename, ACommandOnAFileOfTheRenamedDirectoryHitsThatFile) { command_after_directory_rename(); }

// Without d the old path names nothing: no error either.
TEST_P(DirectoryRename, ACommandOnAFileOfTheRenamedDirectoryAloneHitsThatFile) {
  sibling = false;
  command_after_directory_rename();
}

// A rename of the group's file and the move of its description line, in
// the same Enter as the directory's rename, are made in E; d keeps its
// file and its description line.
TEST_P(DirectoryRename, AFileRenameInTheSameEnterStaysInTheRenamedDirectory) {
  open();
  type_line("/a D");
  run();
  ASSERT_EQ(level_stack.current_level->group_count, 2);
  retype_name(directory_d(), long_names ? "E" : "e");
  // The 8.3 view's name field holds the name without its extension.
  retype_name(entry(1, "f.txt"), long_names ? "g.txt" : "g");
  // As a user has it: output a command leaves is held for a key.  None
  // runs here, so nothing is held: the key after the Enter moves the cursor.
  profile.options.hold = true;
  const Handle renamed_file = view.cursor_entry;
  backend.push_key(KEY_ENTER);
  backend.push_key(KEY_UP);
  run_unforced();
  profile.options.hold = false;
  EXPECT_EQ(view.cursor_entry, entry_at(renamed_file).prev) << "the key after the Enter was taken";
  EXPECT_EQ(file_text(renamed() + "/g.txt"), "shown");
  EXPECT_FALSE(exists(renamed() + "/f.txt"));
  EXPECT_EQ(file_text("d/f.txt"), "innocent");
  EXPECT_FALSE(exists("d/g.txt"));
  EXPECT_EQ(file_text("d/DESCRIPT.ION"), "f.txt innocent desc\n");
  EXPECT_EQ(file_text(renamed() + "/DESCRIPT.ION"), "g.txt shown desc\n");
  EXPECT_TRUE(contains(header(1), header_path(renamed()))) << header(1);
  // Read again, the group still lists E.
  execute_command("/r", view.cursor_entry);
  run();
  EXPECT_TRUE(contains(header(1), header_path(renamed()))) << header(1);
  const Handle g = entry(1, "g.txt");
  ASSERT_NE(g, 0u);
  EXPECT_EQ(entry_size(entry_at(g)), 5u);
  // Undone, the directory is D again, and so is the group's.
  backend.type("y");
  execute_command("/u", view.cursor_entry);
  run();
  EXPECT_EQ(file_text("D/f.txt"), "shown") << screen[0];
  EXPECT_EQ(file_text("d/f.txt"), "innocent");
  EXPECT_TRUE(contains(header(1), header_path("D"))) << header(1);
  execute_command("/r", view.cursor_entry);
  run();
  EXPECT_TRUE(contains(header(1), header_path("D"))) << header(1);
  const Handle f = entry(1, "f.txt");
  ASSERT_NE(f, 0u);
  EXPECT_EQ(entry_size(entry_at(f)), 5u) << "D's file, not d's";
}

// A level opened on D, then D renamed from level 0: level 1 lists E, and
// an Enter there acts on E's file.
TEST_P(DirectoryRename, ALevelOnTheRenamedDirectoryFollowsIt) {
  open();
  go_to(directory_d());
  type_line("/l");
  run();
  ASSERT_EQ(level_stack.current_level_number, 1);
  type_line("/l-");
  run();
  ASSERT_EQ(level_stack.current_level_number, 0);
  retype_name(directory_d(), long_names ? "E" : "e");
  backend.push_key(KEY_ENTER);
  run();
  renamed();
  execute_command("/l+", view.cursor_entry);
  run();
  ASSERT_EQ(level_stack.current_level_number, 1);
  EXPECT_TRUE(contains(header(0), header_path(renamed()))) << header(0);
  execute_command("/r", view.cursor_entry);
  run();
  EXPECT_TRUE(contains(header(0), header_path(renamed()))) << header(0);
  const Handle f = entry(0, "f.txt");
  ASSERT_NE(f, 0u);
  EXPECT_EQ(entry_size(entry_at(f)), 5u) << "E's file, not d's";
  set_line(f, "cp //dev//null /");
  backend.push_key(KEY_ENTER);
  run();
  EXPECT_EQ(file_text(renamed() + "/f.txt"), "");
  EXPECT_EQ(file_text("d/f.txt"), "innocent");
}

// D renamed to E by another program after the list was read: the group's
// path, resolved again, would find d.  The Enter applies nothing of the
// group there (its lines say the path is not found) and leaves d's
// description file alone; the other groups' lines are applied.
TEST_P(DirectoryRename, AGroupWhoseDirectoryWentAwayIsNotAppliedToItsCaseSibling) {
  dir.file("top.txt", "top");
  open();
  type_line("/a D");
  run();
  ASSERT_EQ(level_stack.current_level->group_count, 2);
  const Handle f = entry(1, "f.txt");
  set_line(f, "cp //dev//null /");
  retype_name(f, long_names ? "g.txt" : "g");
  retype_name(entry(0, "top.txt"), long_names ? "top2.txt" : "top2");
  std::filesystem::rename(dir.host("D"), dir.host("E"));
  backend.push_key(KEY_ENTER);
  run();
  EXPECT_EQ(file_text("d/f.txt"), "innocent");
  EXPECT_FALSE(exists("d/g.txt"));
  EXPECT_EQ(file_text("d/DESCRIPT.ION"), "f.txt innocent desc\n");
  EXPECT_EQ(file_text("E/f.txt"), "shown");
  EXPECT_EQ(file_text("E/DESCRIPT.ION"), "f.txt shown desc\n");
  EXPECT_TRUE(contains(row_for(f), std::string(error_text(ERR_INVALID_PATH)).substr(0, 12))) << row_for(f);
  EXPECT_NE(entry_at(f).name_changed, 0) << "the edit stays pending";
  EXPECT_EQ(file_text("top2.txt"), "top") << "the other group's rename is made";
}

// Another program moves D away and puts a new D, with a file of the same
// name, at its path between the reading and the Enter: the path is the
// same, the directory is not.  Nothing of the group is applied to the new
// D's files or its description file; the edit stays pending.
TEST_P(DirectoryRename, ADirectoryPutAtTheSamePathIsNotTheOneShown) {
  sibling = false;
  open();
  type_line("/a D");
  run();
  ASSERT_EQ(level_stack.current_level->group_count, 2);
  const Handle f = entry(1, "f.txt");
  set_line(f, "cp //dev//null /");
  retype_name(f, long_names ? "g.txt" : "g");
  std::filesystem::rename(dir.host("D"), dir.host("moved"));
  dir.file("D/f.txt", "secret");
  dir.file("D/DESCRIPT.ION", "f.txt secret desc\n");
  backend.push_key(KEY_ENTER);
  run();
  EXPECT_EQ(file_text("D/f.txt"), "secret");
  EXPECT_FALSE(exists("D/g.txt"));
  EXPECT_EQ(file_text("D/DESCRIPT.ION"), "f.txt secret desc\n");
  EXPECT_EQ(file_text("moved/f.txt"), "shown");
  EXPECT_TRUE(contains(row_for(f), std::string(error_text(ERR_INVALID_PATH)).substr(0, 12))) << row_for(f);
  EXPECT_NE(entry_at(f).name_changed, 0) << "the edit stays pending";
}

INSTANTIATE_TEST_SUITE_P(Views, DirectoryRename, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "LongNames" : "DosNames";
                         });

}  // namespace
}  // namespace kivo::test
