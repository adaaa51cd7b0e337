#include "support/fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/entries.h"
#include "console/console.h"
#include "core/arena.h"
#include "profile/data_directory.h"
#include "startup/startup.h"
#include "startup/wiring.h"
#include "core/state.h"

namespace kivo::test {

namespace fs = std::filesystem;

std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

FixtureDir::FixtureDir() {
  const char* base = std::getenv("KIVO_TEST_TMP");
  std::string parent = base != nullptr ? base : fs::temp_directory_path().string();
  fs::create_directories(parent);
  std::string pattern = parent + "/kivo-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = buffer.data();
}

FixtureDir::~FixtureDir() {
  std::error_code error;
  // Restore permissions a test may have taken away, so that removal works.
  for (auto it = fs::recursive_directory_iterator(root_, fs::directory_options::skip_permission_denied, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_directory(error) && !it->is_symlink(error)) chmod(it->path().c_str(), 0755);
  }
  chmod(root_.c_str(), 0755);
  fs::remove_all(root_, error);
}

void FixtureDir::file(const std::string& relative, const std::string& content) const {
  fs::path p = host(relative);
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << content;
}

void FixtureDir::sized_file(const std::string& relative, uint64_t size) const {
  file(relative);
  if (truncate(host(relative).c_str(), static_cast<off_t>(size)) != 0) throw std::runtime_error("truncate failed");
}

void FixtureDir::dir(const std::string& relative) const { fs::create_directories(host(relative)); }

void FixtureDir::set_mtime(const std::string& relative, int year, int month, int day, int hour, int minute,
                           int second) const {
  tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = mktime(&t);
  times[1].tv_nsec = 0;
  if (utimensat(AT_FDCWD, host(relative).c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
    throw std::runtime_error("utimensat failed");
}

namespace {

// Every test process keeps kivo's state (the undo journal) in a directory of
// its own, never in the user's: a test that wants another sets it itself.
struct PrivateStateHome {
  FixtureDir dir;
  PrivateStateHome() { setenv("XDG_STATE_HOME", dir.path().c_str(), 1); }
};
const PrivateStateHome private_state_home;

}  // namespace

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
  const char* old = std::getenv(name);
  if (old != nullptr) {
    had_ = true;
    old_ = old;
  }
  setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  if (had_) {
    setenv(name_.c_str(), old_.c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

ScopedCwd::ScopedCwd(const std::string& dir) : old_(fs::current_path().string()) { fs::current_path(dir); }
ScopedCwd::~ScopedCwd() {
  std::error_code error;
  fs::current_path(old_, error);
}

void fresh_state(HeadlessBackend& backend, uint32_t paragraphs) {
  wire_program();
  reset_program_state();
  reset_free_stacks();
  console_attach(&backend);
  display.screen_columns = console.columns;
  display.screen_rows = console.rows;
  create_arena_paragraphs(paragraphs);
}

int run_headless(HeadlessBackend& backend, const std::vector<std::string>& args) {
  // The data directory as shipped but for the sample profile, whose 8.3
  // twin stands in for it (tests/CMakeLists.txt): the runs show the 8.3
  // view, as every user without a profile of their own saw it before the
  // sample turned long names on.
  set_data_directory(KIVO_TEST_DATA_DIR);
  struct Restore {
    ~Restore() { set_data_directory(""); }
  } restore;
  std::vector<const char*> argv;
  argv.push_back("kivo");
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  return kivo_main(static_cast<int>(args.size() + 1), argv.data(), backend);
}

}  // namespace kivo::test
