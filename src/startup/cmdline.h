// The command line: the tokeniser of the command tail and the switches.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/state.h"

namespace kivo {

constexpr int MAX_ARGUMENTS = 5;  // entry 0 (the program path) and four more
constexpr int PROGRAM_PATH_LENGTH = 66;

// How kivo was started: its arguments as the command tail gave them, its
// own path, and what the switches asked for.
// The check below trips on the loop variable of the implicit copy of the
// array member, a name the compiler makes, not ours.
struct Invocation {  // NOLINT(bugprone-reserved-identifier)
  int arg_count = 0;
  std::string arg_list[MAX_ARGUMENTS];
  char program_path[PROGRAM_PATH_LENGTH] = {};
  uint16_t quiet_start = 0;  // how many q switches were given: any means no version screen
  // Set by the u switch letter: the terminal gets UTF-8 whatever the locale.
  bool utf8_output_forced = false;
};
extern Invocation invocation;

void reset_cmdline_state();

// Splits a command tail into arg_list[1..]: blanks separate arguments (only
// the space; a TAB is an ordinary character), a leading ' or " quotes an
// argument up to the same quote, and at most four arguments are kept.
void tokenise_command_tail(const std::string& tail);
// Rebuilds a command tail from arguments the host shell has already split,
// quoting each argument that holds a space so that tokenising gives it back.
std::string command_tail_from_argv(int argc, const char* const* argv);
// Applies the h, p, q and u switch letters of one switch argument.
void process_switches(const std::string& argument);
bool is_switch_argument(const std::string& argument);

// How one argument is read.  A host path is the file specification in host
// form: an argument with a / that names an existing file or directory (or
// a pattern in an existing directory), and any argument that starts with /
// and holds another /, which can only be a path, existing or not (read as
// switches, /home/me/x would set a help file name and list the current
// directory instead).  Other arguments that start with - or / are switches.
enum class ArgumentKind { SWITCH, HOST_PATH, FILE_SPECIFICATION };
ArgumentKind classify_argument(const std::string& argument, bool names_host_entry);

}  // namespace kivo
