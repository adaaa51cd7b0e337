// The search for the profile and help file on a fixture tree: the name
// itself, KIVO with and without its trailing '/', every element of PATH (the
// last, an empty one, an over-long one that ends the search), variables
// that only look like PATH, then the user's configuration directory and the
// data directory last; read-only files are used, directories and FIFOs are
// not; DOS names are found through the 8.3 view; the profile's search passes
// over files of other users and files others may write.  Also the choice of
// the data directory and the environment look-up.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/state.h"
#include "dos/dos.h"
#include "profile/data_directory.h"
#include "profile/locate_file.h"
#include "support/fixture.h"

namespace kivo {
namespace {

using test::FixtureDir;
using test::ScopedCwd;
using test::ScopedEnv;

// Removes a variable for the test's lifetime.
class ScopedUnset {
 public:
  explicit ScopedUnset(const char* name) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    unsetenv(name);
  }
  ~ScopedUnset() {
    if (old_) setenv(name_.c_str(), old_->c_str(), 1);
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// A tree with C: mapped to it, the working directory in "work", KIVO and
// PATH unset, HOME in "home" and no XDG_CONFIG_HOME.  Each file found holds
// the text of its own place, so a test sees which one was opened.
class LocateFileTest : public ::testing::Test {
 protected:
  LocateFileTest() : home_("HOME", tree_.host("home")), xdg_("XDG_CONFIG_HOME"), kivo_("KIVO"), path_("PATH") {
    tree_.dir("work");
    tree_.dir("data");
    drives_.emplace("KIVO_DRIVES", "C=" + tree_.path());
    cwd_.emplace(tree_.host("work"));
    dos_init();
  }
  ~LocateFileTest() override {
    // The drive map goes before the re-read, which would otherwise move the
    // working directory into the tree that is about to go.
    cwd_.reset();
    drives_.reset();
    dos_init();
  }

  void place(const std::string& relative) { tree_.file(relative, relative); }

  // The content of the file the search opens, or "" when it finds none.
  std::string found(const char* name = "kivo.pro", bool trusted_only = false) {
    int handle = locate_file_with_data_directories(name, tree_.host("data"), tree_.host("beside"), trusted_only);
    if (handle < 0) return "";
    char buffer[256];
    uint16_t done = 0;
    dos_read(static_cast<uint16_t>(handle), buffer, sizeof buffer, &done);
    dos_close(static_cast<uint16_t>(handle));
    return std::string(buffer, done);
  }

  FixtureDir tree_;
  std::optional<ScopedEnv> drives_;
  ScopedEnv home_;
  ScopedUnset xdg_;
  ScopedUnset kivo_;
  ScopedUnset path_;
  std::optional<ScopedCwd> cwd_;
};

TEST_F(LocateFileTest, NothingAnywhereIsNotFound) { EXPECT_EQ(found(), ""); }

TEST_F(LocateFileTest, TheCurrentDirectoryComesFirst) {
  place("work/kivo.pro");
  place("tools/kivo.pro");
  ScopedEnv kivo("KIVO", tree_.host("tools"));
  EXPECT_EQ(found(), "work/kivo.pro");
}

TEST_F(LocateFileTest, KivoNamesOneDirectoryWithOrWithoutItsSlash) {
  place("tools/kivo.pro");
  for (const std::string& value : {tree_.host("tools"), tree_.host("tools") + "/"}) {
    ScopedEnv kivo("KIVO", value);
    EXPECT_EQ(found(), "tools/kivo.pro") << value;
  }
}

TEST_F(LocateFileTest, KivoIsTriedBeforePath) {
  place("tools/kivo.pro");
  place("bin/kivo.pro");
  ScopedEnv kivo("KIVO", tree_.host("tools"));
  ScopedEnv path("PATH", tree_.host("bin"));
  EXPECT_EQ(found(), "tools/kivo.pro");
}

TEST_F(LocateFileTest, PathElementsAreTriedInOrderTheLastIncluded) {
  place("bin/kivo.pro");
  tree_.dir("dos");
  ScopedEnv kivo("KIVO", tree_.host("tools"));  // names a directory without it
  ScopedEnv path("PATH", tree_.host("dos") + ":" + tree_.host("bin"));
  EXPECT_EQ(found(), "bin/kivo.pro");
}

TEST_F(LocateFileTest, AnEmptyPathElementDoesNotEndTheSearch) {
  place("bin/kivo.pro");
  for (const std::string& value : {":" + tree_.host("bin"), tree_.host("dos") + "::" + tree_.host("bin")}) {
    ScopedEnv path("PATH", value);
    EXPECT_EQ(found(), "bin/kivo.pro") << value;
  }
}

TEST_F(LocateFileTest, OnlyTheVariableNamedPathIsPath) {
  place("bin/kivo.pro");
  ScopedEnv mypath("MYPATH", tree_.host("bin"));
  ScopedEnv holder("KIVO_TEST_HOLDER", "PATH=" + tree_.host("bin"));
  EXPECT_EQ(found(), "");
  EXPECT_EQ(find_environment_variable("PATH"), nullptr);
}

TEST_F(LocateFileTest, AnOverLongPathElementEndsThePathSearch) {
  place("bin/kivo.pro");
  // 132 characters of directory and the 8 of "kivo.pro": 140 still fit.
  std::string fits = "/" + std::string(131, 'd');
  ASSERT_EQ(fits.size() + 8, 140u);
  {
    ScopedEnv path("PATH", fits + ":" + tree_.host("bin"));
    EXPECT_EQ(found(), "bin/kivo.pro");
  }
  {
    ScopedEnv path("PATH", fits + "d:" + tree_.host("bin"));
    EXPECT_EQ(found(), "");
  }
}

TEST_F(LocateFileTest, AnOverLongKivoSkipsPath) {
  place("bin/kivo.pro");
  ScopedEnv path("PATH", tree_.host("bin"));
  ScopedEnv kivo("KIVO", "/" + std::string(140, 'k'));
  EXPECT_EQ(found(), "");
}

TEST_F(LocateFileTest, TheConfigurationDirectoryComesAfterPath) {
  place("xdg/kivo/kivo.pro");
  place("bin/kivo.pro");
  ScopedEnv xdg("XDG_CONFIG_HOME", tree_.host("xdg"));
  {
    ScopedEnv path("PATH", tree_.host("bin"));
    EXPECT_EQ(found(), "bin/kivo.pro");
  }
  EXPECT_EQ(found(), "xdg/kivo/kivo.pro");
}

TEST_F(LocateFileTest, WithoutXdgConfigHomeTheHomeConfigurationIsUsed) {
  place("home/.config/kivo/kivo.pro");
  EXPECT_EQ(found(), "home/.config/kivo/kivo.pro");
  // A relative XDG_CONFIG_HOME is no directory to trust.
  ScopedEnv xdg("XDG_CONFIG_HOME", "xdg");
  place("work/xdg/kivo/kivo.pro");
  EXPECT_EQ(found(), "home/.config/kivo/kivo.pro");
}

TEST_F(LocateFileTest, TheDataDirectoryComesLast) {
  place("data/kivo.pro");
  EXPECT_EQ(found(), "data/kivo.pro");
  place("home/.config/kivo/kivo.pro");
  EXPECT_EQ(found(), "home/.config/kivo/kivo.pro");
}

// An install placed elsewhere than configured has its files beside the
// program: found there, but only after the configured data directory, and
// only files the user can trust for the profile.
TEST_F(LocateFileTest, TheDirectoryBesideTheProgramComesAfterTheDataDirectory) {
  EXPECT_EQ(found(), "");
  place("beside/kivo.pro");
  EXPECT_EQ(found(), "beside/kivo.pro");
  EXPECT_EQ(found("kivo.pro", true), "beside/kivo.pro");
  ASSERT_EQ(chmod(tree_.host("beside/kivo.pro").c_str(), 0666), 0);
  EXPECT_EQ(found("kivo.pro", true), "") << "others may write it";
  place("data/kivo.pro");
  EXPECT_EQ(found(), "data/kivo.pro");
  place("beside/kivo.hlp");
  EXPECT_EQ(found("kivo.hlp"), "beside/kivo.hlp");
}

TEST_F(LocateFileTest, AnOverLongElementStillLeavesTheConfigurationAndDataDirectories) {
  place("data/kivo.pro");
  ScopedEnv kivo("KIVO", "/" + std::string(140, 'k'));
  EXPECT_EQ(found(), "data/kivo.pro");
}

TEST_F(LocateFileTest, AReadOnlyFileIsUsed) {
  place("work/kivo.pro");
  place("bin/kivo.pro");
  ASSERT_EQ(chmod(tree_.host("work/kivo.pro").c_str(), 0444), 0);
  ScopedEnv path("PATH", tree_.host("bin"));
  EXPECT_EQ(found(), "work/kivo.pro");
}

// The profile runs commands: a kivo.pro that someone else owns or may write
// (left in a shared directory) is passed over, and the search goes on.  The
// help file's search takes any file.
TEST_F(LocateFileTest, TheProfileSearchPassesOverFilesTheUserCannotTrust) {
  struct Case {
    const char* what;
    uid_t owner;  // -1: the user's own
    gid_t group;  // -1: unchanged
    mode_t mode;
    bool trusted;
  };
  const uid_t stranger = geteuid() == 65534 ? 65533 : 65534;
  const gid_t strange_group = getegid() == 65534 ? 65533 : 65534;
  const Case cases[] = {
      {"the user's own", static_cast<uid_t>(-1), static_cast<gid_t>(-1), 0644, true},
      {"read-only", static_cast<uid_t>(-1), static_cast<gid_t>(-1), 0444, true},
      {"writable by the user's own group", static_cast<uid_t>(-1), getegid(), 0664, true},
      {"writable by everyone", static_cast<uid_t>(-1), static_cast<gid_t>(-1), 0666, false},
      {"writable by another group", static_cast<uid_t>(-1), strange_group, 0664, false},
      {"another user's", stranger, static_cast<gid_t>(-1), 0644, false},
  };
  place("bin/kivo.pro");
  ScopedEnv path("PATH", tree_.host("bin"));
  for (const Case& c : cases) {
    place("work/kivo.pro");
    const std::string file = tree_.host("work/kivo.pro");
    if ((c.owner != static_cast<uid_t>(-1) || c.group != static_cast<gid_t>(-1)) &&
        chown(file.c_str(), c.owner, c.group) != 0)
      GTEST_SKIP() << "giving a file to another user or group needs root";
    ASSERT_EQ(chmod(file.c_str(), c.mode), 0) << c.what;
    EXPECT_EQ(found("kivo.pro", true), c.trusted ? "work/kivo.pro" : "bin/kivo.pro") << c.what;
    EXPECT_EQ(files_refused_for_trust(),
              c.trusted ? std::vector<std::string>{} : std::vector<std::string>{tree_.host("work/kivo.pro")})
        << c.what;
    EXPECT_EQ(found("kivo.pro", false), "work/kivo.pro") << c.what;
    ASSERT_EQ(unlink(file.c_str()), 0);
  }
}

TEST_F(LocateFileTest, DirectoriesAndFifosAreNotFiles) {
  tree_.dir("work/kivo.pro");
  tree_.dir("tools");
  ASSERT_EQ(mkfifo(tree_.host("tools/kivo.pro").c_str(), 0644), 0);
  place("bin/kivo.pro");
  ScopedEnv kivo("KIVO", tree_.host("tools"));
  ScopedEnv path("PATH", tree_.host("bin"));
  EXPECT_EQ(found(), "bin/kivo.pro");
}

TEST_F(LocateFileTest, NamesMayBeHostOrDosPaths) {
  place("work/kivo.pro");
  place("tools/my-own.profile");
  place("tools/kivo.pro");
  struct Case {
    std::string name;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"KIVO.PRO", "work/kivo.pro"},                                 // the 8.3 view of the working directory
      {"C:\\TOOLS\\KIVO.PRO", "tools/kivo.pro"},                     // a DOS path on drive C:
      {tree_.host("tools/my-own.profile"), "tools/my-own.profile"},  // an absolute host path
      {"../tools/my-own.profile", "tools/my-own.profile"},           // a relative one
      {"my-own.profile", ""},                                        // not here, and KIVO is unset
  };
  for (const Case& c : cases) EXPECT_EQ(found(c.name.c_str()), c.expected) << c.name;
}

TEST_F(LocateFileTest, ADosNameIsFoundInASearchDirectoryOnADrive) {
  place("tools/kivo.pro");
  ScopedEnv kivo("KIVO", tree_.host("tools"));
  EXPECT_EQ(found("KIVO.PRO"), "tools/kivo.pro");
}

TEST_F(LocateFileTest, TheDefaultSearchUsesTheProgramsDataDirectory) {
  // Tests run from the build tree, so the source tree's data folder serves.
  EXPECT_EQ(data_directory(), KIVO_TEST_SOURCE_DATA_DIR);
}

TEST(DataDirectory, ABuildTreeIsKnownByItsMarkerBesideTheProgram) {
  FixtureDir tree;
  tree.dir("src/data");
  const std::string data = tree.host("src/data");
  struct Case {
    const char* what;
    std::string marker;  // the marker's text, "-" for none
    mode_t mode;
    std::string expected;
  };
  const Case cases[] = {
      {"the build's marker", data + "\n", 0644, data},
      {"a trailing slash and no line end", data + "/", 0644, data},
      {"no marker", "-", 0644, ""},
      {"a relative folder", "src/data\n", 0644, ""},
      {"a folder that is gone", tree.host("gone") + "\n", 0644, ""},
      {"a marker others may write", data + "\n", 0666, ""},
  };
  for (const Case& c : cases) {
    const std::string bin = tree.host("build");
    std::filesystem::remove_all(bin);
    tree.dir("build");
    if (c.marker != "-") {
      tree.file("build/kivo-source-data", c.marker);
      ASSERT_EQ(chmod(tree.host("build/kivo-source-data").c_str(), c.mode), 0);
    }
    EXPECT_EQ(build_tree_data_directory(bin + "/kivo"), c.expected) << c.what;
  }
  EXPECT_EQ(build_tree_data_directory("kivo"), "") << "a program named without its folder";
  EXPECT_EQ(build_tree_data_directory(""), "");
}

TEST(DataDirectory, BesideTheProgramIsBinDirsShareKivo) {
  struct Case {
    const char* executable;
    const char* expected;
  };
  const Case cases[] = {
      {"/opt/kivo/bin/kivo", "/opt/kivo/share/kivo"},
      {"/home/alice/.local/bin/kivo", "/home/alice/.local/share/kivo"},
      {"/usr/local/bin//kivo", "/usr/local/share/kivo"},
      {"/tmp/x/../y/bin/kivo", "/tmp/y/share/kivo"},
      {"/kivo", "/share/kivo"},
      {"kivo", ""},
      {"bin/kivo", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(data_directory_beside(c.executable), c.expected) << c.executable;
}

TEST(EnvironmentVariable, NamesMatchExactlyAndInFull) {
  ScopedEnv a("KIVO_TEST_VAR", "value=with=signs");
  ScopedEnv b("KIVO_TEST_VARX", "other");
  ScopedEnv c("kivo_test_var", "lower");
  ASSERT_NE(find_environment_variable("KIVO_TEST_VAR"), nullptr);
  EXPECT_STREQ(find_environment_variable("KIVO_TEST_VAR"), "value=with=signs");
  EXPECT_STREQ(find_environment_variable("kivo_test_var"), "lower");
  EXPECT_EQ(find_environment_variable("KIVO_TEST_VA"), nullptr);
  EXPECT_EQ(find_environment_variable("KIVO_TEST_VAR=value"), nullptr);
  EXPECT_EQ(find_environment_variable(""), nullptr);
  EXPECT_EQ(find_environment_variable(nullptr), nullptr);
}

}  // namespace
}  // namespace kivo
