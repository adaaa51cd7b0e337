// Descriptions through the whole program on a real directory: a description
// typed on a file's line and applied with Enter reaches DESCRIPT.ION and is
// shown again after /r re-reads the list, while DESCRIPT.ION itself stays out
// of the list; a file renamed in its name field takes its description along;
// a rewrite that fails puts "Error writing DESCRIPT.ION file"
// on the cursor's line and leaves the old file and the pending description.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "dos/dos.h"
#include "console/console.h"
#include "console/headless_backend.h"
#include "core/state.h"
#include "support/fixture.h"

namespace kivo::test {
namespace {

template <int COLUMNS>
class DescriptionProgramAt : public ::testing::Test {
 protected:
  FixtureDir dir;
  HeadlessBackend backend{COLUMNS, 25};
  std::vector<std::string> rows;

  void SetUp() override {
    for (const char* name : {"alpha.txt", "beta.txt"}) dir.file(name, "content");
  }
  void TearDown() override { dos_fail_replacement_rename(false); }

  void run(const std::vector<std::string>& args = {"-q"}) {
    ScopedEnv drives("KIVO_DRIVES", "C=" + dir.path());
    ScopedEnv no_profile_dir("KIVO", dir.path() + "/none");
    ScopedEnv config("XDG_CONFIG_HOME", dir.path() + "/none");
    ScopedCwd cwd(dir.path());
    backend.on_idle = [this] {
      rows.clear();
      for (int r = 0; r < console.rows; ++r) rows.push_back(row_text(r));
      quit_requested = 1;
    };
    EXPECT_EQ(run_headless(backend, args), 0);
    ASSERT_FALSE(rows.empty());
  }

  std::string file_text(const std::string& name) const {
    std::ifstream in(dir.host(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string screen() const {
    std::string all;
    for (const std::string& r : rows) all += r + "\n";
    return all;
  }

  static constexpr int FIRST_ENTRY_ROW = 4;
  static constexpr int DESCRIPTION_COLUMN = 57;
};

// 97 columns show the description column; at 80 the name field comes
// before the command field.
using DescriptionProgram = DescriptionProgramAt<97>;
using NarrowDescriptionProgram = DescriptionProgramAt<80>;

TEST_F(DescriptionProgram, ATypedDescriptionIsWrittenAndReadBack) {
  backend.push_key(KEY_SHIFT_TAB);  // from the command field back to the description
  backend.type("first file");
  backend.push_key(KEY_ENTER);
  backend.push_key(KEY_TAB);  // on to the command field
  backend.type("/r");
  backend.push_key(KEY_ENTER);
  run();
  EXPECT_EQ(file_text("descript.ion"), "ALPHA.TXT first file\n");
  EXPECT_EQ(rows[FIRST_ENTRY_ROW].substr(3, 5), "ALPHA") << screen();
  EXPECT_EQ(rows[FIRST_ENTRY_ROW].substr(DESCRIPTION_COLUMN, 10), "first file") << screen();
  EXPECT_EQ(screen().find("DESCRIPT"), std::string::npos) << screen();

  // A new start reads it from the disk alone.
  rows.clear();
  run();
  EXPECT_EQ(rows[FIRST_ENTRY_ROW].substr(DESCRIPTION_COLUMN, 10), "first file") << screen();
}

TEST_F(NarrowDescriptionProgram, ARenamedFileTakesItsDescriptionAlong) {
  FixtureDir tools;
  tools.file("test.pro", "alter name allow\n");
  dir.file("DESCRIPT.ION", "ALPHA.TXT the alpha file\nBETA.TXT the beta file\n");
  backend.push_key(KEY_SHIFT_TAB);  // from the command field back to the name
  backend.type("OMEGA");
  backend.push_key(KEY_ENTER);
  run({"-q", "-p" + tools.host("test.pro")});
  ASSERT_TRUE(std::filesystem::exists(dir.host("omega.txt"))) << screen();
  EXPECT_EQ(file_text("DESCRIPT.ION"), "BETA.TXT the beta file\nOMEGA.TXT the alpha file\n");
}

TEST_F(DescriptionProgram, AFailedRewriteShowsItsErrorAndKeepsTheOldFile) {
  dir.file("DESCRIPT.ION", "BETA.TXT the old line\n");
  dos_fail_replacement_rename(true);
  backend.push_key(KEY_SHIFT_TAB);
  backend.type("first file");
  backend.push_key(KEY_ENTER);
  run();
  EXPECT_EQ(file_text("DESCRIPT.ION"), "BETA.TXT the old line\n");
  EXPECT_NE(screen().find("Error writing DESCRIPT.ION file"), std::string::npos) << screen();
  for (const auto& item : std::filesystem::directory_iterator(dir.path()))
    EXPECT_NE(item.path().filename().string().rfind(".kivo-", 0), 0u) << item.path();
}

}  // namespace
}  // namespace kivo::test
