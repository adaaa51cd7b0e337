// A real fixture directory mapped as drive C:, read into level 0 as the
// program reads it, so that commands meet entries, groups and host names as
// they are in the program.  Helpers find entries by DOS or host name and read
// command lines back.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/state.h"
#include "dos/dos.h"
#include "core/entries.h"
#include "lists/file_list.h"
#include "console/headless_backend.h"
#include "screen/list_screen.h"
#include "support/fixture.h"

namespace kivo::test {

class CommandFixture : public ::testing::Test {
 protected:
  HeadlessBackend backend{80, 25};
  FixtureDir dir;
  std::unique_ptr<ScopedEnv> drives;
  std::unique_ptr<ScopedCwd> cwd;
  // The long-name view, switched on before the list is read.
  bool long_names = false;

  // Maps C: (KIVO_DRIVES as given, or C: = the fixture) and reads spec into
  // level 0.
  void start(const std::string& spec = "C:\\*.*", uint32_t paragraphs = 65536, const std::string& map = "") {
    fresh_state(backend, paragraphs);
    profile.options.longnames = long_names;
    cwd.reset();
    drives.reset();
    drives = std::make_unique<ScopedEnv>("KIVO_DRIVES", map.empty() ? "C=" + dir.path() : map);
    cwd = std::make_unique<ScopedCwd>(dir.path());
    dos_init();
    compute_column_layout();
    view.list_rows = static_cast<uint16_t>(display.screen_rows - 7);
    ASSERT_EQ(build_file_list(spec.c_str(), LIST_REPLACE), 0) << spec;
  }

  static std::string dos_name(Handle h) {
    const FileEntry& e = entry_at(h);
    std::string text(e.name, strnlen(e.name, NAME_LENGTH));
    // Appended: "." + std::string(...) trips a false -Wrestrict in GCC 12 -O3.
    if (e.ext[0] != '\0') text.append(1, '.').append(e.ext, strnlen(e.ext, EXT_LENGTH));
    return text;
  }

  static Handle find_dos(const std::string& name) {
    for (Handle h = level_stack.current_level->first_entry; h != 0; h = entry_at(h).next) {
      if (dos_name(h) == name) return h;
    }
    return 0;
  }

  // The entry whose file has this host name in the group's directory.
  static Handle find_host(const std::string& host_name) {
    for (Handle h = level_stack.current_level->first_entry; h != 0; h = entry_at(h).next) {
      const FileEntry& e = entry_at(h);
      std::string full = std::string(e.drive) + level_stack.current_level->groups[e.group].path + dos_name(h);
      std::string host = dos_host_path(full.c_str());
      if (host.size() >= host_name.size() && host.substr(host.size() - host_name.size()) == host_name &&
          host[host.size() - host_name.size() - 1] == '/') {
        return h;
      }
    }
    return 0;
  }

  static std::vector<std::string> names() {
    std::vector<std::string> out;
    for (Handle h = level_stack.current_level->first_entry; h != 0; h = entry_at(h).next)
      out.push_back(dos_name(h));
    return out;
  }

  // The entry's command line without its trailing blanks; "<none>" without one.
  static std::string line_of(Handle h) {
    Handle r = entry_at(h).command_record;
    if (r == 0) return "<none>";
    const CommandRecord& c = command_at(r);
    std::string text(c.text, strnlen(c.text, COMMAND_LENGTH));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }

  static void set_line(Handle h, const std::string& text) {
    Handle r = get_command_record(h, *level_stack.current_level);
    ASSERT_NE(r, 0u);
    CommandRecord& c = command_at(r);
    std::memset(c.text, ' ', sizeof c.text);
    std::memcpy(c.text, text.data(), std::min(text.size(), sizeof c.text));
  }

  static Handle nth(uint32_t n) { return step_forward(level_stack.current_level->first_entry, n - 1); }
};

}  // namespace kivo::test
