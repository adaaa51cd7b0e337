// File specifications from outside (the command line, /a, /l, a profile's
// start-up command), parsed against a small tree on drive C: and as a whole
// command tail.  Whatever the bytes, the group's fields stay terminated
// within their sizes, a parsed drive is a letter and a colon, and the
// tokeniser keeps at most its four arguments with terminated switch names.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "core/records.h"
#include "core/state.h"
#include "dos/dos.h"
#include "lists/file_list.h"
#include "startup/cmdline.h"

namespace {

using namespace kivo;

void check(bool ok) {
  if (!ok) abort();
}

bool terminated(const char* text, size_t size) { return std::memchr(text, '\0', size) != nullptr; }

std::string fuzzer_cwd;  // the fuzzer's own paths are relative to it
std::string tree;

// C: is a small tree made once: a file, a directory with a file, a dot file.
bool make_tree() {
  char root[] = "/tmp/kivo-fuzz-spec-XXXXXX";
  if (mkdtemp(root) == nullptr) return false;
  const std::string base = root;
  tree = base;
  mkdir((base + "/docs").c_str(), 0755);
  for (const char* name : {"/readme.txt", "/docs/notes.txt", "/.profile"}) {
    FILE* f = std::fopen((base + name).c_str(), "w");
    if (f != nullptr) std::fclose(f);
  }
  setenv("KIVO_DRIVES", ("C=" + base).c_str(), 1);
  // The DOS layer takes its current directory from the process's.
  char saved[4096];
  if (getcwd(saved, sizeof saved) == nullptr) return false;
  fuzzer_cwd = saved;
  if (chdir(root) != 0) return false;
  dos_init();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = make_tree();
  if (!ready) return 0;
  check(chdir(tree.c_str()) == 0);
  const char* text = reinterpret_cast<const char*>(data);

  Group group;
  int result = parse_file_specification(text, size, group);
  check(result <= SPEC_OK && result >= SPEC_BAD_EXTENSION);
  check(terminated(group.drive, sizeof group.drive) && terminated(group.path, sizeof group.path) &&
        terminated(group.name_pattern, sizeof group.name_pattern) &&
        terminated(group.ext_pattern, sizeof group.ext_pattern));
  if (result == SPEC_OK) check(group.drive[0] >= 'A' && group.drive[0] <= 'Z' && group.drive[1] == ':');

  reset_program_state();
  reset_cmdline_state();
  tokenise_command_tail(std::string(text, size));
  check(invocation.arg_count >= 1 && invocation.arg_count <= MAX_ARGUMENTS);
  for (int i = 1; i < invocation.arg_count; ++i)
    if (classify_argument(invocation.arg_list[i], false) == ArgumentKind::SWITCH)
      process_switches(invocation.arg_list[i]);
  check(terminated(session.help_file_name, sizeof session.help_file_name) &&
        terminated(session.profile_file_name, sizeof session.profile_file_name));
  // The DOS layer keeps the host's working directory on its current drive.
  check(chdir(fuzzer_cwd.c_str()) == 0);
  return 0;
}
