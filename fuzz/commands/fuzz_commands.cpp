// Command texts from outside (typed lines, key texts from a profile): the
// substitution codes, the synonym rule and the find pattern, each on
// arbitrary bytes.  The expansion must stay inside its buffer, end in a NUL
// and report its length; a synonym must keep the command terminated within
// its size; a pattern must stay within 12 characters.  Nothing here reaches
// a disk or a shell.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "commands/find_command.h"
#include "exec/substitutions.h"
#include "core/arena.h"
#include "core/state.h"
#include "core/entries.h"
#include "screen/list_screen.h"

namespace {

using namespace kivo;

Handle make_entry() {
  reset_program_state();
  reset_free_stacks();
  create_arena_paragraphs(MIN_ARENA_PARAGRAPHS);
  Level& level = *level_stack.current_level;
  level.group_count = 1;
  std::strcpy(level.groups[0].drive, "C:");
  std::strcpy(level.groups[0].path, "\\DOC\\");
  Handle h = allocate_entry(level);
  FileEntry& e = entry_at(h);
  std::strcpy(e.drive, "C:");
  std::strcpy(e.name, "REPORT");
  std::strcpy(e.ext, "TXT");
  view.cursor_entry = h;
  std::strcpy(profile.synonym_table[0].word, "ed");
  std::strcpy(profile.synonym_table[0].replacement, "edlin");
  profile.synonym_count = 1;
  return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Handle entry = make_entry();
  if (size < 1) return 0;
  const int mode = static_cast<int>(data[0] % 3) - 1;
  const int room = 1 + data[0] / 3 % 200;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));  // ends at its first NUL

  char out[256];
  std::memset(out, 0x5A, sizeof out);
  for (SubstitutionTarget target : {SUBSTITUTE_FOR_PROGRAM, SUBSTITUTE_FOR_SHELL}) {
    int n = expand_substitutions(entry, text.c_str(), out, room, mode, target);
    if (n < 0 || n >= room || out[n] != '\0' || std::strlen(out) != static_cast<size_t>(n)) __builtin_trap();
    if (out[room] != 0x5A && room < static_cast<int>(sizeof out)) __builtin_trap();
  }

  char command[64];
  std::memset(command, 0, sizeof command);
  std::strncpy(command, text.c_str(), sizeof command - 1);
  apply_synonym(command, sizeof command);
  if (strnlen(command, sizeof command) == sizeof command) __builtin_trap();

  char pattern[FIND_PATTERN_LENGTH + 1];
  if (build_find_pattern(text.c_str(), std::min(text.size(), static_cast<size_t>(FIND_PATTERN_LENGTH)), pattern)) {
    if (std::strlen(pattern) > static_cast<size_t>(FIND_PATTERN_LENGTH)) __builtin_trap();
    find_pattern_matches(pattern, "REPORT", "TXT");
  }
  set_entry_message(entry, 0);
  return 0;
}
