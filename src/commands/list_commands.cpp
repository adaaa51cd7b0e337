// a and r.  r without an argument reads every group again from its own
// specification; otherwise the argument's first word (or, without one, the
// executing entry's whole name) is expanded in DOS names and read, as a new
// group (a) or as the whole new list (r).
#include "commands/list_commands.h"

#include <cstring>
#include <string>
#include <vector>

#include "exec/substitutions.h"
#include "core/char_class.h"
#include "core/state.h"
#include "core/entries.h"
#include "lists/descriptions.h"
#include "lists/file_list.h"
#include "screen/status_line.h"

namespace kivo {

namespace {

bool blank(char c) { return is_blank(static_cast<uint8_t>(c)); }

std::string field(const char* text, size_t limit) { return std::string(text, strnlen(text, limit)); }

// The argument begins right after the one-letter command word.
const char* argument_of(const char* text) {
  const char* a = text[0] != '\0' && text[1] != '\0' ? text + 2 : "";
  while (*a != '\0' && blank(*a)) ++a;
  return a;
}

int read_specification(const char* text, Handle entry, int mode) {
  mark_busy();
  char spec[FILE_SPEC_SIZE];
  file_spec_argument(argument_of(text), entry, spec);
  return show_list_result(build_file_list(spec, mode));
}

// Every group again, in group order: the first replaces the level's
// groups, the others are read from a copy of them.
int read_groups_again(Level& level) {
  const int count = level.group_count;
  Group groups[GROUP_LIMIT];
  std::memcpy(groups, level.groups, sizeof groups);
  for (int i = 0; i < count; ++i) {
    const Group& g = groups[i];
    std::string spec = field(g.drive, sizeof g.drive) + field(g.path, sizeof g.path) +
                       (g.host_pattern[0] != '\0' ? field(g.host_pattern, sizeof g.host_pattern)
                                                  : field(g.name_pattern, sizeof g.name_pattern) +
                                                        field(g.ext_pattern, sizeof g.ext_pattern));
    int code = build_file_list(spec.c_str(), i == 0 ? LIST_REPLACE : LIST_ADD);
    if (code != 0) return code;
  }
  return 0;
}

}  // namespace

void file_spec_argument(const char* argument, Handle entry, char* out) {
  char word[FILE_SPEC_SIZE];
  size_t n = 0;
  while (argument[n] != '\0' && !blank(argument[n]) && n < sizeof word - 1) {
    word[n] = argument[n];
    ++n;
  }
  word[n] = '\0';
  expand_substitutions(entry, word, out, FILE_SPEC_SIZE, n > 0 ? 1 : -1, SUBSTITUTE_FOR_PROGRAM);
}

int show_list_result(int code) {
  set_entry_message(level_stack.current_level->first_entry, code);
  draw_status_line(1);
  return code;
}

int reread_all_groups() {
  // What an Enter was to write to DESCRIPT.ION and did not stays pending
  // on its files: the next rewrite would otherwise drop a renamed file's
  // line, still under its old name.
  Level& level = *level_stack.current_level;
  const std::vector<UnwrittenDescription> unwritten = keep_unwritten_descriptions(level);
  const int code = read_groups_again(level);
  restore_unwritten_descriptions(level, unwritten);
  return code;
}

int add_command(const char* text, Handle entry) { return read_specification(text, entry, LIST_ADD); }

int read_command(const char* text, Handle entry) {
  if (*argument_of(text) != '\0') return read_specification(text, entry, LIST_REPLACE);
  mark_busy();
  return show_list_result(reread_all_groups());
}

}  // namespace kivo
