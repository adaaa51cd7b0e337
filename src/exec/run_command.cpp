// Running a command text through the host shell on behalf of one entry: the
// text is split at the separator, each sub-command expanded (host names,
// quoted where needed), its synonym applied and remembered as the last
// command, shown (echo, pause), and run with the file's directory current
// when chdir is on.  The result goes on the entry's line; a nonzero result
// stops the remaining sub-commands.  The commands of one batch share the
// terminal's normal screen: the first clears it, each later one continues
// below the output of the one before.
#include <cstring>
#include <string_view>
#include <strings.h>

#include "exec/substitutions.h"
#include "core/char_class.h"
#include "core/message_codes.h"
#include "core/state.h"
#include "core/utf8_text.h"
#include "dos/dos.h"
#include "exec/shell_spawn.h"
#include "exec/run_command.h"
#include "exec/runner.h"
#include "core/entries.h"
#include "profile/locate_file.h"
#include "console/console.h"
#include "console/keys.h"
#include "screen/list_screen.h"

namespace kivo {
namespace {

constexpr int COLOUR_COMMANDS = 2;  // the third display attribute

int expand_for_shell(Handle entry, const char* sub_command, char* out, int size) {
  return expand_substitutions(entry, sub_command, out, size, 0, SUBSTITUTE_FOR_SHELL);
}

// A write row that lies on the screen: past the last row the whole screen
// scrolls up one line and the last row is used.
int row_on_screen(int row) {
  if (row < console.rows) return row;
  scr_goto(0, 0);
  scr_scroll(console.columns, console.rows, 1);
  return console.rows - 1;
}

// The screen for a sub-command: the first of the batch clears it, a later
// one starts below what the one before left.  A cursor that a command left
// at the start of a line is already below its output.
void prepare_screen() {
  int row = 0;
  if (display.repaint_all == 0 || !scr_in_commands()) {
    scr_begin_commands();
    console.current_attr = profile.colour_table[COLOUR_COMMANDS];
    scr_goto(0, 0);
    scr_clear();
  } else {
    scr_resync_cursor();
    row = row_on_screen(console.write_row + (console.write_column > 0 ? 1 : 0));
  }
  scr_goto(0, row);
  ++display.repaint_all;
  scr_place_cursor();
}

// Shows the command at the write position and moves below it (a text longer
// than a row runs on over the next rows).  Host names in it are UTF-8: they
// are shown as the characters they are, not byte by byte, and a row ends
// before a character that would not fit whole.
void echo_command(const char* text) {
  std::string_view rest(text);
  do {
    size_t bytes = 0;
    int cells = 0;
    while (bytes < rest.size()) {
      const Grapheme g = utf8_next_grapheme(rest.substr(bytes));
      const int width = static_cast<int>(g.stand_in ? g.length : g.width);
      if (cells > 0 && cells + width > console.columns) break;
      cells += width;
      bytes += g.length;
    }
    scr_text_utf8(rest.substr(0, bytes), console.columns);
    rest.remove_prefix(bytes);
    scr_goto(0, row_on_screen(console.write_row + 1));
  } while (!rest.empty());
  scr_place_cursor();
}

// "C:\DIR" (or "C:\" for the root) of the current drive.
void current_directory_of_current_drive(char* out) {
  out[0] = static_cast<char>('A' + dos_get_current_drive());
  out[1] = ':';
  out[2] = '\\';
  dos_get_current_directory(0, out + 3);
}

// The file's directory made the current directory of its drive (the current
// drive stays).  False when it cannot be entered.
bool enter_file_directory(const FileEntry& copy) {
  const Group& group = level_stack.current_level->groups[copy.group < GROUP_LIMIT ? copy.group : 0];
  char target[PATH_BUFFER_SIZE] = {};
  target[0] = copy.drive[0];
  target[1] = ':';
  size_t length = strnlen(group.path, sizeof group.path);
  if (length > sizeof target - 3) length = sizeof target - 3;
  std::memcpy(target + 2, group.path, length);
  if (length > 1 && target[2 + length - 1] == '\\') target[2 + length - 1] = '\0';
  return dos_change_directory(target) == DOS_OK;
}

void remember_last_command(const char* sub_command) {
  std::strncpy(session.last_command, sub_command, LAST_COMMAND_LENGTH);
  session.last_command[LAST_COMMAND_LENGTH] = '\0';
}

// The verb "dos" in any case, as the first word of text (the verb itself,
// or the command when no verb was handed back).
bool is_dos_verb(const char* text) {
  while (*text != '\0' && is_blank(static_cast<uint8_t>(*text))) ++text;
  if (strncasecmp(text, "dos", 3) != 0) return false;
  return text[3] == '\0' || is_blank(static_cast<uint8_t>(text[3]));
}

bool has_word(const char* text) {
  for (const char* p = text; *p != '\0'; ++p)
    if (!is_blank(static_cast<uint8_t>(*p))) return true;
  return false;
}

}  // namespace

const char* command_processor_path() {
  const char* names[] = {"COMSPEC", "SHELL"};
  for (const char* name : names) {
    const char* value = find_environment_variable(name);
    if (value != nullptr && value[0] != '\0') return value;
  }
  return "/bin/sh";
}

int run_dos_command_with(const char* text, Handle entry, SubCommandExpander expand) {
  static char sub_command[HOST_COMMAND_ROOM + 1];
  // The shell's whole room of 4,096 characters, and the NUL after them.
  static char expanded[HOST_COMMAND_ROOM + 1];
  static char saved_directory[PATH_BUFFER_SIZE];
  if (text == nullptr || entry == 0) return 1;
  const FileEntry copy = entry_at(entry);
  const char separator = profile.special_characters[SPECIAL_SEPARATOR];

  const char* rest = text;
  int result = 0;
  bool any_started = false;
  // No new command starts once the program is to end (see apply_changes).
  while (*rest != '\0' && result == 0 && !scr_termination_requested()) {
    // The next sub-command, without its separator.
    size_t n = 0;
    while (rest[n] != '\0' && rest[n] != separator) ++n;
    size_t kept = n < sizeof sub_command - 1 ? n : sizeof sub_command - 1;
    std::memcpy(sub_command, rest, kept);
    sub_command[kept] = '\0';
    rest += n;
    if (*rest == separator) ++rest;

    // Expansion, the screen, the last command.
    if (expand(entry, sub_command, expanded, sizeof expanded) == 0) continue;
    prepare_screen();
    remember_last_command(sub_command);

    // The verb, after the synonyms.
    if (!has_word(expanded)) continue;
    const char* verb = apply_synonym(expanded, sizeof expanded);
    const bool interactive = is_dos_verb(verb != nullptr && verb[0] != '\0' ? verb : expanded);

    // Echo and pause.
    if (profile.options.echo || profile.options.pause) echo_command(expanded);
    if (profile.options.pause && show_corner_message(NOTICE_PAUSING, 1) == KEY_ESC) {
      set_entry_message(entry, ERR_NOT_EXECUTED_ESC);
      return ERR_NOT_EXECUTED_ESC;
    }

    // The file's directory.  One that cannot be entered (it vanished)
    // runs nothing: in whatever directory was current instead, the command
    // would act on other files of the same names.
    if (profile.options.chdir) {
      current_directory_of_current_drive(saved_directory);
      if (!enter_file_directory(copy)) {
        set_entry_message(entry, ERR_INVALID_PATH);
        return 1;
      }
    }

    // The shell runs directly: there is no memory to lend it and nothing to
    // swap kivo out to.
    const char* shell = command_processor_path();
    scr_child_starts();
    bool started = false;
    result = run_in_place(shell, interactive ? nullptr : expanded, &started);
    scr_child_ended();
    if (started) any_started = true;

    // The result on the line; the saved directory back.
    set_entry_message(entry, result);
    if (profile.options.chdir) dos_change_directory(saved_directory);
    // A shell the system would not start ran nothing: the line stays to
    // run again.
    if (!started && !any_started && result == ERR_CANNOT_START) return COMMAND_NOT_STARTED;
  }
  return 1;
}

int run_dos_command(const char* text, Handle entry) { return run_dos_command_with(text, entry, expand_for_shell); }

namespace {
// The command interpreter below hands host commands here.
}  // namespace

}  // namespace kivo
