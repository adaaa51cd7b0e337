// Shared set-up for the list-building tests: two fixture trees mapped as
// drives C: and D:, the working directory inside C:, a fresh program state
// and helpers that read a level's list back as text.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "core/records.h"
#include "console/headless_backend.h"
#include "core/state.h"
#include "support/fixture.h"

namespace kivo::test {

class TwoDriveTest : public ::testing::Test {
 protected:
  // Call after the trees are populated: maps the drives, enters cwd (a
  // folder of the C: tree, "" for its root) and reads the drive map.
  void start(const std::string& cwd = "", uint32_t paragraphs = 65536) {
    fresh_state(backend, paragraphs);
    env = std::make_unique<ScopedEnv>("KIVO_DRIVES", "C=" + c.path() + ";D=" + d.path());
    cwd_ = std::make_unique<ScopedCwd>(cwd.empty() ? c.path() : c.host(cwd));
    dos_init();
  }

  // "NAME.EXT" (or "NAME") of every entry of the current level, in order.
  static std::vector<std::string> listed_names() {
    std::vector<std::string> names;
    for (Handle h = level_stack.current_level->first_entry; h != 0; h = entry_at(h).next) {
      const FileEntry& e = entry_at(h);
      std::string text(e.name);
      if (e.ext[0] != '\0') text += std::string(".") + e.ext;
      names.push_back(text);
    }
    return names;
  }

  // The entry named name (and ext) in the current level, or 0.
  static Handle find_listed(const std::string& name, const std::string& ext = "") {
    for (Handle h = level_stack.current_level->first_entry; h != 0; h = entry_at(h).next) {
      const FileEntry& e = entry_at(h);
      if (name == e.name && ext == e.ext) return h;
    }
    return 0;
  }

  // The DOS current directory of a drive (1 = A:), as DOS writes it.
  static std::string current_directory(uint8_t drive_number) {
    char buffer[80] = {};
    dos_get_current_directory(drive_number, buffer);
    return buffer;
  }

  HeadlessBackend backend;
  FixtureDir c;
  FixtureDir d;
  std::unique_ptr<ScopedEnv> env;
  std::unique_ptr<ScopedCwd> cwd_;
};

}  // namespace kivo::test
