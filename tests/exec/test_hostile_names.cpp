// No file name can change what a command does: in a directory of names
// full of shell syntax (blanks, ;, $( ), backquotes, quotes, a leading dash,
// a newline), the command line  printf '<%s>\n' /  typed on every file's
// line and applied with Enter runs printf through the real /bin/sh with
// exactly that file's host path as one argument, and nothing named PWNED
// is ever created.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/state.h"
#include "console/console.h"
#include "console/headless_backend.h"
#include "console/keys.h"
#include "support/fixture.h"

namespace kivo::test {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> HOSTILE = {
    "a b", "x;touch PWNED", "$(touch PWNED)", "`touch PWNED`", "'q'", "-rf", "new\nline",
};

// Standard output goes to a file while the program runs: the children's
// output is what the test reads.
class CapturedOutput {
 public:
  explicit CapturedOutput(const std::string& path) {
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, STDOUT_FILENO);
    close(fd);
  }
  ~CapturedOutput() {
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

TEST(HostileNames, EachNameReachesTheCommandAsOneArgument) {
  FixtureDir dir;
  FixtureDir tools;
  for (const std::string& name : HOSTILE) dir.file(name, "x");
  tools.file("test.pro", "option nohold\n");
  HeadlessBackend backend{80, 25};
  for (size_t i = 0; i < HOSTILE.size(); ++i) {
    backend.push_key(KEY_HOME);
    backend.type("printf '<%s>\\n' /");
    backend.push_key(KEY_DOWN);
  }
  backend.push_key(KEY_ENTER);
  std::vector<std::string> rows;
  backend.on_idle = [&] {
    for (int r = 0; r < console.rows; ++r) rows.push_back(row_text(r));
    session.quit_requested = true;
  };
  {
    ScopedEnv drives("KIVO_DRIVES", "C=" + dir.path());
    ScopedEnv shell("COMSPEC", "/bin/sh");
    ScopedEnv config("XDG_CONFIG_HOME", tools.host("config"));
    ScopedCwd cwd(dir.path());
    CapturedOutput capture(tools.host("out"));
    EXPECT_EQ(run_headless(backend, {"-q", "-p" + tools.host("test.pro")}), 0);
  }
  std::ifstream in(tools.host("out"), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  const std::string output = s.str();
  size_t arguments = 0;
  for (char c : output) arguments += c == '<';
  EXPECT_EQ(arguments, HOSTILE.size()) << output;
  for (const std::string& name : HOSTILE) {
    // Appended: "<" + dir.host(...) trips a false -Wrestrict in GCC 12 -O3.
    const std::string expected = std::string(1, '<').append(dir.host(name)).append(">\n");
    EXPECT_NE(output.find(expected), std::string::npos) << "missing " << expected << " in\n" << output;
  }
  EXPECT_FALSE(fs::exists(dir.host("PWNED")));
  EXPECT_FALSE(fs::exists(tools.host("PWNED")));
  for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
    EXPECT_NE(entry.path().filename().string(), "PWNED");
}

// A name that starts with "-" is never read as options: on -rf.txt,
// cp /ne /n.bak and rm /ne copy and remove that file, and only it (given
// as they were typed, cp and rm would refuse the options and do nothing).
TEST(HostileNames, ANameStartingWithADashIsNeverAnOption) {
  FixtureDir dir;
  FixtureDir tools;
  dir.file("-rf.txt", "dash");
  dir.file("keep.txt", "keep");
  tools.file("test.pro", "option nohold\n");
  HeadlessBackend backend{80, 25};
  backend.push_key(KEY_HOME);
  backend.type("cp /ne /n.bak # rm /ne");
  backend.push_key(KEY_ENTER);
  backend.on_idle = [&] { session.quit_requested = true; };
  {
    ScopedEnv drives("KIVO_DRIVES", "C=" + dir.path());
    ScopedEnv shell("COMSPEC", "/bin/sh");
    ScopedEnv config("XDG_CONFIG_HOME", tools.host("config"));
    ScopedCwd cwd(dir.path());
    CapturedOutput capture(tools.host("out"));
    EXPECT_EQ(run_headless(backend, {"-q", "-p" + tools.host("test.pro")}), 0);
  }
  EXPECT_FALSE(fs::exists(dir.host("-rf.txt")));
  std::ifstream copy(dir.host("-rf.bak"));
  std::string text;
  std::getline(copy, text);
  EXPECT_EQ(text, "dash");
  EXPECT_TRUE(fs::exists(dir.host("keep.txt")));
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir.path())) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"-rf.bak", "keep.txt"}));
}

}  // namespace
}  // namespace kivo::test
