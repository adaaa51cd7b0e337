// Undo through the whole program: a directory of four files (alpha, beta,
// gamma and delta, each dated 700000000.123456789 s), a profile that lets
// every field be edited and puts /u on F12, and a state directory of the
// test's own for the journal.  Each run() is one start of kivo, as a new
// process would start it; the screen as it stood at the end is kept.
#pragma once

#include <gtest/gtest.h>
#include <time.h>

#include <functional>
#include <string>
#include <vector>

#include "console/headless_backend.h"
#include "support/fixture.h"

namespace kivo::test {

class UndoFixture : public ::testing::Test {
 protected:
  FixtureDir dir;
  FixtureDir tools;
  FixtureDir state;
  std::vector<std::string> rows;
  std::string shell = "/bin/sh";  // the shell commands run in
  std::string start_dir;          // the working directory kivo starts in (default: dir)

  void SetUp() override;
  void run(const std::function<void(HeadlessBackend&)>& keys);
  void undo_yes();
  // A /u that asks nothing (a refusal, nothing to undo): no answer typed,
  // which would clear the notice.
  void undo_unasked();
  std::string status() const { return rows.empty() ? "" : rows[0]; }
  std::string row(int index) const { return rows[4 + index]; }
};

void set_nanosecond_mtime(const std::string& path, time_t seconds, long nanoseconds);

// From the command field (where the list starts): the fields to the left
// and right of it, and the lines below.
void to_name(HeadlessBackend& b);
void to_field_right(HeadlessBackend& b, int tabs);
void down(HeadlessBackend& b, int n);

}  // namespace kivo::test
