// Shared set-up for the description-file tests: a fixture tree as drive C:
// (and D:), a level read from it, and helpers to read, edit and rewrite
// descriptions and to look at DESCRIPT.ION on the host.
#pragma once

#include <sys/stat.h>
#include <sys/xattr.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "lists/descriptions.h"
#include "lists/file_list.h"
#include "lists/list_fixture.h"

namespace kivo::test {

class DescriptionTest : public TwoDriveTest {
 protected:
  void list(const std::string& spec) { ASSERT_EQ(build_file_list(spec.c_str(), LIST_REPLACE), 0) << spec; }

  // The entry of the current level whose file has this host name.
  static Handle entry_of_host(const std::string& dos_dir, const std::string& host_name) {
    DosDirectoryNames names;
    if (dos_directory_names(dos_dir.c_str(), &names) != DOS_OK) return 0;
    for (const DosHostName& item : names.entries) {
      if (std::string(names.host_names.data() + item.host_offset, item.host_length) != host_name) continue;
      std::string text = item.dos_name;
      size_t dot = text.find('.');
      return find_listed(text.substr(0, dot), dot == std::string::npos ? "" : text.substr(dot + 1));
    }
    return 0;
  }

  static std::string description_of(Handle h) {
    if (h == 0) return "<no entry>";
    const FileEntry& e = entry_at(h);
    return std::string(e.description, strnlen(e.description, DESCRIPTION_LENGTH));
  }
  static std::string description_of(const std::string& name, const std::string& ext) {
    return description_of(find_listed(name, ext));
  }

  // Types a description into the entry, as the description editor leaves it.
  static void edit(Handle h, const std::string& text) {
    ASSERT_NE(h, 0u);
    FileEntry& e = entry_at(h);
    std::memset(e.description, ' ', DESCRIPTION_LENGTH);
    std::memcpy(e.description, text.data(), text.size() < 40 ? text.size() : 40);
    e.description_changed = 1;
  }

  static int rewrite(int group = 0) {
    view.cursor_entry = level_stack.current_level->first_entry;
    return rewrite_description_file(*level_stack.current_level, group);
  }

  std::string text_of(const std::string& relative) const {
    std::ifstream in(c.host(relative), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  bool exists(const std::string& relative) const {
    struct stat st {};
    return lstat(c.host(relative).c_str(), &st) == 0;
  }

  // Temporary files a rewrite may have left in a host directory.
  std::vector<std::string> leftovers(const std::string& relative) const {
    std::vector<std::string> found;
    for (const auto& item : std::filesystem::directory_iterator(c.host(relative))) {
      std::string name = item.path().filename().string();
      if (name.rfind(".kivo-", 0) == 0) found.push_back(name);
    }
    return found;
  }
};

}  // namespace kivo::test
