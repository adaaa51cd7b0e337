// The command line: the tokeniser of the command tail, the switches, and how
// each argument is read.
#include "startup/cmdline.h"

#include <cstring>

#include "core/char_class.h"

namespace kivo {

Invocation invocation;

void reset_cmdline_state() {
  invocation = Invocation{};
  // The names the h and p switches replace, back to their initial values.
  const Session initial;
  std::memcpy(session.help_file_name, initial.help_file_name, sizeof session.help_file_name);
  std::memcpy(session.profile_file_name, initial.profile_file_name, sizeof session.profile_file_name);
}

void tokenise_command_tail(const std::string& tail) {
  invocation.arg_count = 1;  // entry 0 is the program path, set by the caller
  for (int i = 1; i < MAX_ARGUMENTS; ++i) invocation.arg_list[i].clear();
  size_t pos = 0;
  while (invocation.arg_count < MAX_ARGUMENTS) {
    while (pos < tail.size() && tail[pos] == ' ') ++pos;
    if (pos >= tail.size()) break;
    size_t end;
    if (tail[pos] == '\'' || tail[pos] == '"') {
      char quote = tail[pos++];
      end = tail.find(quote, pos);
      if (end == std::string::npos) end = tail.size();
    } else {
      end = tail.find(' ', pos);
      if (end == std::string::npos) end = tail.size();
    }
    invocation.arg_list[invocation.arg_count++] = tail.substr(pos, end - pos);
    if (end >= tail.size()) break;
    pos = end + 1;
  }
}

std::string command_tail_from_argv(int argc, const char* const* argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (!tail.empty()) tail += ' ';
    if (a.find(' ') != std::string::npos || a.empty() || a[0] == '"' || a[0] == '\'') {
      char quote = a.find('"') == std::string::npos ? '"' : '\'';
      tail += quote + a + quote;
    } else {
      tail += a;
    }
  }
  return tail;
}

bool is_switch_argument(const std::string& argument) {
  return !argument.empty() && (argument[0] == '-' || argument[0] == '/');
}

ArgumentKind classify_argument(const std::string& argument, bool names_host_entry) {
  const size_t slash = argument.find('/');
  if (slash != std::string::npos && names_host_entry) return ArgumentKind::HOST_PATH;
  if (slash == 0 && argument.find('/', 1) != std::string::npos) return ArgumentKind::HOST_PATH;
  if (is_switch_argument(argument)) return ArgumentKind::SWITCH;
  return ArgumentKind::FILE_SPECIFICATION;
}

void process_switches(const std::string& argument) {
  if (!is_switch_argument(argument)) return;
  for (size_t i = 1; i < argument.size(); ++i) {
    char letter = ascii_lower(argument[i]);
    if (letter == 'h' || letter == 'p') {
      // The rest of the argument is the name, and nothing more is a switch.
      std::string rest = argument.substr(i + 1);
      char* target = letter == 'h' ? session.help_file_name : session.profile_file_name;
      std::strncpy(target, rest.c_str(), FILE_NAME_BUFFER - 1);
      target[FILE_NAME_BUFFER - 1] = '\0';
      return;
    }
    if (letter == 'q') ++invocation.quiet_start;
    if (letter == 'u') invocation.utf8_output_forced = true;
  }
}

}  // namespace kivo
