// Test helpers: temporary fixture trees, a fresh program state, and running
// the whole program on the headless back end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/headless_backend.h"

namespace kivo::test {

// A temporary directory, removed with everything in it when the test ends.
class FixtureDir {
 public:
  FixtureDir();
  ~FixtureDir();
  FixtureDir(const FixtureDir&) = delete;
  FixtureDir& operator=(const FixtureDir&) = delete;

  const std::string& path() const { return root_; }
  std::string host(const std::string& relative) const { return root_ + "/" + relative; }
  // Creates a file (and its parent folders) holding content.
  void file(const std::string& relative, const std::string& content = "") const;
  // Creates a file of the given size without writing its bytes.
  void sized_file(const std::string& relative, uint64_t size) const;
  void dir(const std::string& relative) const;
  // Sets a file's modification time from local calendar fields.
  void set_mtime(const std::string& relative, int year, int month, int day, int hour, int minute,
                 int second = 0) const;

 private:
  std::string root_;
};

// A file's bytes, "" when it cannot be read.
std::string read_bytes(const std::string& path);

// Sets an environment variable for the test's lifetime.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value);
  ~ScopedEnv();

 private:
  std::string name_;
  bool had_ = false;
  std::string old_;
};

// Changes the working directory for the test's lifetime.
class ScopedCwd {
 public:
  explicit ScopedCwd(const std::string& dir);
  ~ScopedCwd();

 private:
  std::string old_;
};

// Program state back to its initial values with a fresh arena of the given
// size and the headless console attached.
void fresh_state(HeadlessBackend& backend, uint32_t paragraphs = 65536);

// Runs kivo on the headless back end with these arguments (without the
// program name) and returns its exit status.  Set KIVO_DRIVES and the working
// directory first.
int run_headless(HeadlessBackend& backend, const std::vector<std::string>& args);

}  // namespace kivo::test
