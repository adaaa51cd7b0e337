// Dispatch of one command text.  A text beginning with "?" recalls the last
// command into the line, "=" runs the last command again, the command
// character starts a built-in or an entry jump, anything else goes to the
// host shell.  A command that ran leaves its line as "*" and the text (the
// done mark), which is never run again; most successful built-ins and every
// entry jump remove the line instead.
#include "screen/list_screen.h"
#include "commands/command_line.h"

#include <algorithm>
#include <cstring>

#include "commands/builtin_table.h"
#include "commands/level_commands.h"
#include "commands/view_commands.h"
#include "core/char_class.h"
#include "core/message_codes.h"
#include "core/state.h"
#include "edit/line_editor.h"
#include "edit/moves.h"
#include "exec/run_command.h"
#include "core/entries.h"
#include "lists/background_read.h"

namespace kivo {

CommandLineState command_line_state;

void reset_command_line_state() { command_line_state = CommandLineState{}; }

namespace {

constexpr size_t KEY_TEXT_LIMIT = 140;                  // the longest key text
constexpr size_t LINE_TEXT_LIMIT = 122;                 // what is taken from a command line
constexpr size_t DONE_TEXT_LIMIT = COMMAND_LENGTH - 1;  // after the "*"

bool blank(char c) { return is_blank(static_cast<uint8_t>(c)); }
bool digit(char c) { return c >= '0' && c <= '9'; }

char* skip_blanks(char* text) {
  while (*text != '\0' && blank(*text)) ++text;
  return text;
}

// Up to limit characters of text (which may be blank-padded and need not be
// terminated within the limit) into out, terminated.
void copy_text(char* out, const char* text, size_t limit) {
  size_t n = strnlen(text, limit);
  std::memcpy(out, text, n);
  out[n] = '\0';
}

// Where the executing entry lives.  A handler may re-read or close that
// level; its entries are then released and may already name other files, so
// the line is only touched while the level's list is the one it was.
struct Execution {
  Handle entry;
  Level* level;
  uint32_t generation;
  bool from_line;
  // A key's command run on a line that holds a command typed and not yet
  // applied: its done mark would overwrite that command, which is kept.
  bool keeps_typed_line;
};

// A command typed on the entry's line and not yet run: neither blank nor
// behind a done mark.
bool holds_typed_command(Handle entry) {
  Handle record = entry_at(entry).command_record;
  if (record == 0) return false;
  const CommandRecord& r = command_at(record);
  for (char c : r.text) {
    if (c == '\0') return false;
    if (!blank(c)) return c != '*';
  }
  return false;
}

bool still_listed(const Execution& x) {
  return free_stacks.list_generation[x.level - level_stack.levels] == x.generation;
}

void remove_line(const Execution& x) {
  if (still_listed(x)) release_command_record(x.entry, *x.level);
}

// Clears the line and writes text into it from column 0, "*" first when done.
void rewrite_line(const Execution& x, const char* text, bool done) {
  if (!still_listed(x) || (done && x.keeps_typed_line)) return;
  Handle record = get_command_record(x.entry, *x.level);
  if (record == 0) return;
  CommandRecord& r = command_at(record);
  std::memset(r.text, ' ', sizeof r.text);
  size_t column = 0;
  if (done) r.text[column++] = '*';
  size_t room = done ? DONE_TEXT_LIMIT : sizeof r.text;
  size_t n = strnlen(text, room);
  std::memcpy(r.text + column, text, n);
  entry_at(x.entry).repaint = 1;
}

const char* shown_text(const char* text, bool recalled) {
  if (!recalled) return text;
  const char* t = session.last_command;
  while (*t != '\0' && blank(*t)) ++t;
  return t;
}

int unknown_command(const Execution& x, const char* text, bool recalled) {
  set_entry_message(x.entry, ERR_UNKNOWN_COMMAND);
  rewrite_line(x, shown_text(text, recalled), true);
  return ERR_UNKNOWN_COMMAND;
}

// "/" and a number: the cursor and the window's top go to that entry; "/"
// alone names the cursor's own place.
int entry_jump(const Execution& x, const char* text, const char* word, size_t length, bool recalled) {
  Level& level = *level_stack.current_level;
  uint32_t n = 0;
  if (length == 0) {
    n = position_of(level.first_entry, view.cursor_entry);
  } else {
    // Lists pass 65,535 entries: the number is not cut to 16 bits (which
    // sent /65540 to the fourth entry); past the list it means the last.
    uint64_t number = 0;
    size_t k = 0;
    for (; k < length && digit(word[k]); ++k)
      number = std::min<uint64_t>(number * 10 + (word[k] - '0'), UINT32_MAX);
    if (k < length) return unknown_command(x, text, recalled);
    n = static_cast<uint32_t>(number);
  }
  if (n == 0) return unknown_command(x, text, recalled);
  Handle target = n >= level.entry_count ? 0 : step_forward(level.first_entry, n - 1);
  if (target == 0) target = level.last_entry;
  repaint_entry(view.cursor_entry);
  view.cursor_entry = view.top_entry = target;
  view.painted_top_entry = 0;
  repaint_entry(view.cursor_entry);
  remove_line(x);
  return 0;
}

// What becomes of the line around a built-in depends on where the text came
// from and on the command's first letter: sorting from a line removes it
// first; a, l, q and r always leave the done mark (their list may be gone,
// and after l it is seen on returning); others remove it when they succeed,
// but from a key only w does.
int run_builtin(const Execution& x, char* text, bool recalled) {
  char* word = text + 1;
  size_t length = 0;
  for (; !blank(word[length]); ++length) word[length] = ascii_lower(word[length]);
  if (length == 0 || digit(word[0])) return entry_jump(x, text, word, length, recalled);

  const BuiltinCommand* row = find_builtin(word, length);
  if (row == nullptr) return unknown_command(x, text, recalled);

  const char first = word[0];
  if (x.from_line && first == 's') {
    remove_line(x);
    row->handler(text, x.entry);
    return 0;
  }
  int result = row->handler(text, x.entry);
  // A command the system would not start did not run: its line stays.
  if (row->handler == run_dos_command && result == COMMAND_NOT_STARTED) return 0;
  bool keeps_done_mark =
      !x.from_line ? !(first == 'w' && result == 0) : (std::strchr("alqr", first) != nullptr || result != 0);
  if (keeps_done_mark) {
    rewrite_line(x, shown_text(text, recalled), true);
  } else {
    remove_line(x);
  }
  return result < 0 ? result : 0;
}

// Whether the command ends the program, or closes the level whose list is
// still being read: nothing of the rest would be seen.
bool leaves_the_read(const char* text) {
  if (*text != profile.special_characters[SPECIAL_COMMAND]) return false;
  char word[8];
  size_t length = 0;
  for (const char* w = text + 1; *w != '\0' && !blank(*w) && length < sizeof word; ++w)
    word[length++] = ascii_lower(*w);
  const BuiltinCommand* row = find_builtin(word, length);
  if (row == nullptr) return false;
  if (row->handler == end_program_command) return true;
  return row->handler == quit_level_command &&
         (level_stack.active_level_count <= 1 || background_read_level() == level_stack.current_level);
}

// A command may sort, search, substitute or apply: it sees every entry with
// its metadata, not a list still being read (an Enter during the read, the
// profile's start command, a command line after one that added a large
// directory), and waits for the rest.  Leaving needs none of it: the read
// ends where it is.  False when the command is not to run: Esc gave up the
// wait, or the program is to end before the rest came.
bool read_for_command(const char* text, Handle entry) {
  if (!background_read_running()) return true;
  char buffer[KEY_TEXT_LIMIT + 1];
  if (text == nullptr) {
    if (entry == 0) entry = level_stack.current_level->first_entry;
    const Handle record = entry != 0 ? entry_at(entry).command_record : 0;
    if (record == 0) return true;  // nothing to run
    copy_text(buffer, command_at(record).text, LINE_TEXT_LIMIT);
  } else {
    copy_text(buffer, text, KEY_TEXT_LIMIT);
  }
  const char* t = skip_blanks(buffer);
  if (*t == '\0' || *t == '*' || *t == '?') return true;  // nothing runs
  if (*t == '=') {
    copy_text(buffer, session.last_command, LAST_COMMAND_LENGTH);
    t = skip_blanks(buffer);
  }
  if (leaves_the_read(t)) {
    stop_background_read();
    return true;
  }
  if (finish_background_read()) return true;
  // Given up with Esc: the line stays, to run with a later Enter.
  if (background_read_running() && entry != 0) set_entry_message(entry, ERR_NOT_EXECUTED_ESC);
  return false;
}

// A key text with the cursor mark is put into the cursor's command line for
// the user to finish; the (last) mark says where the cursor goes.
void place_key_text(const char* text) {
  if (view.cursor_entry == 0) return;
  Handle record = get_command_record(view.cursor_entry, *level_stack.current_level);
  if (record == 0) return;
  CommandRecord& r = command_at(record);
  std::memset(r.text, ' ', sizeof r.text);
  int bound = static_cast<int>(display.screen_columns) - column_layout.command_column;
  if (bound > COMMAND_LENGTH) bound = COMMAND_LENGTH;
  const char mark = profile.special_characters[SPECIAL_CURSOR_MARK];
  int i = 0;
  int last_mark = -1;
  for (; text[i] != '\0' && i < bound; ++i) {
    if (text[i] == mark) {
      last_mark = i;
    } else {
      r.text[i] = text[i];
    }
  }
  editing.field_offset = static_cast<uint16_t>(last_mark > 0 ? last_mark : i);
  entry_at(view.cursor_entry).repaint = 1;
}

}  // namespace

int execute_command(const char* text, Handle entry) {
  if (!read_for_command(text, entry)) return 0;
  command_line_state.executed_field_offset = editing.field_offset;
  editing.field_offset = 0;
  if (entry == 0) entry = level_stack.current_level->first_entry;
  if (entry == 0) return 0;

  char buffer[KEY_TEXT_LIMIT + 1];
  const bool from_line = text == nullptr;
  if (from_line) {
    Handle record = entry_at(entry).command_record;
    if (record == 0) return 0;
    copy_text(buffer, command_at(record).text, LINE_TEXT_LIMIT);
  } else {
    copy_text(buffer, text, KEY_TEXT_LIMIT);
  }
  // A line is blank-padded: the padding is no part of the command.
  size_t length = std::strlen(buffer);
  while (length > 0 && blank(buffer[length - 1])) buffer[--length] = '\0';
  char* t = skip_blanks(buffer);
  if (*t == '\0' || *t == '*') return 0;

  const Execution x{entry, level_stack.current_level,
                    free_stacks.list_generation[level_stack.current_level - level_stack.levels], from_line,
                    !from_line && holds_typed_command(entry)};
  if (get_command_record(entry, *level_stack.current_level) == 0) return ERR_NO_MEMORY;  // and on the entry
  struct RunningLine {
    Handle was = command_line_state.running_line;
    ~RunningLine() { command_line_state.running_line = was; }
  } running_line;
  command_line_state.running_line = from_line ? entry : 0;
  entry_at(entry).repaint = 1;

  bool recalled = false;
  if (*t == '=') {
    recalled = true;
    copy_text(buffer, session.last_command, LAST_COMMAND_LENGTH);
    t = skip_blanks(buffer);
    // The last command may itself begin with "=" (a sub-command run through
    // the separator); repeating it would repeat without end.
    if (*t == '=') return unknown_command(x, t, false);
  }
  if (*t == '?') {
    rewrite_line(x, session.last_command, false);
    return 0;
  }
  if (*t == profile.special_characters[SPECIAL_COMMAND]) return run_builtin(x, t, recalled);
  // A command the system would not start did not run: its line stays.
  if (*t != '\0' && run_dos_command(t, entry) == COMMAND_NOT_STARTED) return 0;
  rewrite_line(x, shown_text(t, recalled), true);
  return 0;
}

void run_key_command(const char* text) {
  if (text == nullptr || text[0] == '\0') return;
  // The command may move the cursor or rebuild the list: an edit pending in
  // the current field is committed first, as leaving the field would.
  repaint_entry(view.cursor_entry);
  commit_field();

  const char command_char = profile.special_characters[SPECIAL_COMMAND];
  if (text[0] == command_char && text[1] == '=') {
    repeat_on_next_command(text, view.cursor_entry);
    return;
  }
  if (text[0] == command_char && text[1] == 'w') {
    // The column being left is the cursor's now, not that of some earlier
    // command line.
    command_line_state.executed_field_offset = editing.field_offset;
    switch_description_command(text, view.cursor_entry);
    return;
  }
  if (std::strchr(text, profile.special_characters[SPECIAL_CURSOR_MARK]) != nullptr) {
    place_key_text(text);
    return;
  }
  execute_command(text, view.cursor_entry);
}

}  // namespace kivo
