// Fuzz target for reading and rewriting DESCRIPT.ION through the whole path:
// the input becomes a directory's DESCRIPT.ION, the list is read (attaching
// descriptions), and the file is rewritten.  The checks:
//   - a rewrite in merge mode with nothing changed leaves every byte;
//   - after one file's description is changed and written back, in merge
//     and in replace mode, reading the list again gives every other file
//     the description it had, and the changed file its new one.
// The first input byte picks one of two directories: one where a dot file
// holds an upper-case file's own DOS name, one without such a clash (where
// lines written as DOS names take the fast way).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/arena.h"
#include "core/state.h"
#include "dos/dos.h"
#include "lists/description_parser.h"
#include "lists/descriptions.h"
#include "core/entries.h"
#include "lists/file_list.h"

using namespace kivo;

namespace {

constexpr char EDIT[] = "kivo fuzz edit";
std::string current_dir;  // d0 or d1, the directory of this input

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "check failed: %s\n", what);
  std::abort();
}

void put_file(const std::string& path, const uint8_t* data, size_t size) {
  int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  check(fd >= 0, "fixture file");
  for (size_t at = 0; at < size;) {
    ssize_t n = ::write(fd, data + at, size - at);
    check(n > 0, "fixture write");
    at += static_cast<size_t>(n);
  }
  ::close(fd);
}

std::string get_file(const std::string& path) {
  std::string bytes;
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return "<missing>";
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(n));
  ::close(fd);
  return bytes;
}

struct Fixture {
  std::string root;
  std::string cwd;  // the fuzzer's own paths are relative to it
  Fixture() {
    char here[4096];
    check(getcwd(here, sizeof here) != nullptr, "getcwd");
    cwd = here;
    const char* tmpdir = std::getenv("TMPDIR");
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (tmpdir != nullptr ? tmpdir : "/tmp");
    std::string pattern = std::string(base) + "/kivo-fuzz-dscr-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    check(mkdtemp(name.data()) != nullptr, "mkdtemp");
    root = name.data();
    const char* common[] = {"a.txt",
                            "B.TXT",
                            "My Long File Name.txt",
                            "Mixed Case Name.md",
                            "CMakeLists.txt",
                            "R\xC3\xA9sum\xC3\xA9.pdf",
                            "README.TXT",
                            "readme.txt",
                            "noext",
                            "edited.zzz"};
    for (const char* dir : {"/d0", "/d1"}) {
      check(::mkdir((root + dir).c_str(), 0755) == 0, "mkdir");
      check(::mkdir((root + dir + "/sub").c_str(), 0755) == 0, "mkdir sub");
      for (const char* file : common) put_file(root + dir + "/" + file, nullptr, 0);
    }
    put_file(root + "/d1/.bashrc", nullptr, 0);
    put_file(root + "/d1/BASHRC", nullptr, 0);
    reset_program_state();
    reset_free_stacks();
    create_arena_paragraphs(65536);
    setenv("KIVO_DRIVES", ("C=" + root).c_str(), 1);
    dos_init();
    restore_cwd();
  }
  // The DOS layer keeps the host working directory on the current drive.
  void restore_cwd() const { check(chdir(cwd.c_str()) == 0, "chdir back"); }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void list(const std::string& spec) { check(build_file_list(spec.c_str(), LIST_REPLACE) == 0, "list"); }

std::string dos_text(const FileEntry& e) {
  std::string text(e.name, strnlen(e.name, 8));
  if (e.ext[0] != '\0') text += "." + std::string(e.ext, strnlen(e.ext, 3));
  return text;
}

std::map<std::string, std::string> descriptions() {
  std::map<std::string, std::string> out;
  for (Handle h = level_stack.current_level->first_entry; h != 0; h = entry_at(h).next) {
    const FileEntry& e = entry_at(h);
    out[dos_text(e)] = std::string(e.description, DESCRIPTION_LENGTH);
  }
  return out;
}

// As the list shows it: zero bytes as blanks, no trailing blanks.
std::string shown(const std::string& description) {
  std::string s = description;
  for (char& c : s)
    if (c == '\0') c = ' ';
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

Handle edited_entry() {
  for (Handle h = level_stack.current_level->first_entry; h != 0; h = entry_at(h).next)
    if (dos_text(entry_at(h)) == "EDITED.ZZZ") return h;
  return 0;
}

void edit_and_rewrite() {
  Handle h = edited_entry();
  check(h != 0, "the edited file is listed");
  FileEntry& e = entry_at(h);
  std::memset(e.description, ' ', DESCRIPTION_LENGTH);
  std::memcpy(e.description, EDIT, sizeof EDIT - 1);
  e.description_changed = 1;
  view.cursor_entry = level_stack.current_level->first_entry;
  check(rewrite_description_file(*level_stack.current_level, 0) == 0, "rewrite after an edit");
  check(e.description_changed == 0, "the change is no longer pending");
}

// A UTF-8 file whose rewrite is ASCII alone (replace mode dropped its
// lines beyond ASCII) reads in the locale's form, code page 437 here.  Its
// text means the same in both, but the UTF-8 reading shows a control
// character (DEL, say) as the mark 1Ah where the code page 437 reading keeps
// its byte: that, and only that, may differ.
bool same_text(const std::string& before, const std::string& after, bool now_ascii) {
  if (before == after) return true;
  if (!now_ascii || before.size() != after.size()) return false;
  for (size_t i = 0; i < before.size(); ++i) {
    auto b = static_cast<uint8_t>(before[i]);
    auto a = static_cast<uint8_t>(after[i]);
    if (a != b && !(b == 0x1A && (a < 0x20 || a == 0x7F))) return false;
  }
  return true;
}

void expect_same_but_edited(const std::map<std::string, std::string>& before, bool was_utf8, const char* what) {
  const std::string file = get_file(fixture().root + "/" + current_dir + "/DESCRIPT.ION");
  const bool now_ascii = was_utf8 && description_form(reinterpret_cast<const uint8_t*>(file.data()),
                                                      file.size()) == DescriptionForm::ASCII;
  std::map<std::string, std::string> after = descriptions();
  check(after.size() == before.size(), what);
  for (const auto& [name, description] : before) {
    auto it = after.find(name);
    check(it != after.end(), what);
    if (name == "EDITED.ZZZ") {
      check(shown(it->second) == EDIT, what);
    } else {
      check(same_text(description, it->second, now_ascii), what);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Fixture& f = fixture();
  std::string dir = (data[0] & 1) != 0 ? "d1" : "d0";
  std::string dos_dir = "C:\\" + std::string(dir == "d1" ? "D1" : "D0") + "\\";
  std::string path = f.root + "/" + dir + "/DESCRIPT.ION";
  ++data;
  --size;
  std::string input(reinterpret_cast<const char*>(data), size);
  current_dir = dir;
  const bool was_utf8 = description_form(data, size) == DescriptionForm::UTF8;

  put_file(path, data, size);
  list(dos_dir + "*.*");
  std::map<std::string, std::string> attached = descriptions();
  check(attached.count("DESCRIPT.ION") == 0, "the description file is not listed");

  // Merge mode, nothing changed: every byte stays.
  list(dos_dir + "*.ZZZ");
  view.cursor_entry = level_stack.current_level->first_entry;
  check(rewrite_description_file(*level_stack.current_level, 0) == 0, "rewrite without a change");
  check(get_file(path) == input, "an unchanged merge keeps every byte");

  // Merge mode, one change.
  edit_and_rewrite();
  list(dos_dir + "*.*");
  expect_same_but_edited(attached, was_utf8, "merge: the other descriptions stay");

  // Replace mode, one change, from the same old file.
  put_file(path, data, size);
  list(dos_dir + "*.*");
  edit_and_rewrite();
  list(dos_dir + "*.*");
  expect_same_but_edited(attached, was_utf8, "replace: the other descriptions stay");
  f.restore_cwd();
  return 0;
}
