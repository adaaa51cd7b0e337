// The u built-in.  The journal is checked before anything is asked: a
// journal whose directories are not where the Enter left them (a directory
// removed, or another in its place) is refused whole, since its names would
// mean other files.  The undo itself goes record by record from the last:
// the description files first (written last), then each entry's date and
// time, attributes and rename, following a directory renamed back to its
// old path.  What another program changed since the Enter is left as it
// is, told on its line and counted apart; a description file that someone
// changed since kivo wrote it gets only kivo's lines back, those still as
// kivo wrote them.
#include "commands/undo_command.h"

#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/command_line.h"
#include "commands/kept_edits.h"
#include "commands/list_commands.h"
#include "core/entries.h"
#include "core/message_codes.h"
#include "core/state.h"
#include "dos/dos.h"
#include "dos/directory_watch.h"
#include "dos/journal.h"
#include "edit/apply_changes.h"
#include "edit/entry_names.h"
#include "edit/line_editor.h"
#include "edit/moves.h"
#include "lists/description_undo.h"
#include "lists/group_paths.h"
#include "console/console.h"
#include "screen/messages.h"
#include "screen/status_line.h"

namespace kivo {
namespace {

constexpr int PROMPT_COLUMN = 18;

bool is_change(const JournalRecord& r) {
  return r.kind != JournalKind::DIRECTORY && r.kind != JournalKind::COMMAND;
}

int notice(int code, std::initializer_list<uint64_t> numbers = {}) {
  set_status_notice(message_with_numbers(code, numbers));
  return 0;
}

// The prompt over the entry's line, from the command column on, as the
// field editors ask "Keep ?".
bool confirm(Handle entry, uint32_t changes) {
  if (entry == 0 || level_stack.current_level->first_entry == 0) return false;
  const uint16_t saved_column = console.write_column;
  const uint16_t saved_row = console.write_row;
  const uint8_t saved_attr = console.current_attr;
  console.current_attr = profile.colour_table[4];
  const int row =
      static_cast<int>(position_of(view.top_entry, entry)) + level_stack.current_level->group_count + 2;
  const std::string text = message_with_numbers(UNDO_CONFIRM, {changes});
  const int room = display.screen_columns - PROMPT_COLUMN;
  scr_goto(PROMPT_COLUMN, row);
  scr_repeat(' ', room);
  scr_goto(PROMPT_COLUMN, row);
  scr_chars(text.data(), static_cast<int>(text.size()) < room ? static_cast<int>(text.size()) : room);
  scr_place_cursor();
  const bool yes = is_yes(wait_yes_no());
  console.write_column = saved_column;
  console.write_row = saved_row;
  console.current_attr = saved_attr;
  scr_place_cursor();
  repaint_entry(entry);
  return yes;
}

// A description file that no longer holds what kivo wrote: kivo's lines
// put back into it as it is now, those another program changed since left
// (their names in *left).
UndoStep merge_back(const JournalRecord& record, const std::vector<std::string>& dirs,
                    std::vector<std::string>* left) {
  const std::string path = dirs[record.directory] + (dirs[record.directory] == "/" ? "" : "/") + record.path;
  std::string now;
  bool exists = false;
  if (!journal_read_file(path, &now, &exists)) return UndoStep::FAILED;
  const std::string merged = merge_undone_lines(record.old_bytes, record.new_bytes, now, left);
  const UndoStep done = left->empty() ? UndoStep::DONE : UndoStep::CHANGED;
  if (exists && merged == now) return done;
  if (!exists && merged.empty()) return done;
  return journal_write_file(path, merged, record) ? done : UndoStep::FAILED;
}

struct Refusal {
  std::string host_path;  // the file as it is named now
  int code;
  bool any_case = false;  // a name from a description file
};

int refusal_code(const JournalRecord& r, UndoStep step) {
  if (step == UndoStep::CHANGED) return UNDO_CHANGED_LINE;
  if (step == UndoStep::NAME_TAKEN) return ERR_ACCESS_DENIED;
  if (step == UndoStep::REPLACED || step == UndoStep::GONE) return ERR_TARGET_INVALID;
  switch (r.kind) {
    case JournalKind::RENAME: return ERR_INVALID_RENAME;
    case JournalKind::ATTRIBUTES:
    case JournalKind::STORE: return ERR_INVALID_ATTRIBUTE_CHANGE;
    case JournalKind::TIMES: return ERR_CANNOT_ALTER_DATE_TIME;
    default: return ERR_DESCRIPTION_WRITE;
  }
}

std::string join(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

std::string current_name(const JournalRecord& r, const std::vector<std::string>& dirs) {
  if (r.kind == JournalKind::RENAME) return join(dirs[r.to_directory], r.new_name);
  return join(dirs[r.directory], r.path);
}

bool level_shows(const std::vector<std::string>& dirs) {
  for (int g = 0; g < level_stack.current_level->group_count; ++g) {
    const std::string host = group_host_directory(level_stack.current_level->groups[g]);
    for (const std::string& d : dirs)
      if (d == host) return true;
  }
  return false;
}

// An undone rename, for the lines kept across the reading after the undo:
// the file at the new path is back at the old one.
void note_renamed_back(RenamedFrom& renamed, const std::string& now, const std::string& back) {
  const auto earlier = renamed.find(now);
  const std::string origin = earlier != renamed.end() ? earlier->second : now;
  renamed[now] = "";  // gone from there, unless another comes back to it
  renamed[back] = origin;
}

// The level read again as the undo left the disk, with the user's edits,
// kept before the undo, still pending on it.  Returns how many files with
// edits left the list.
uint32_t read_again_keeping_lines(const std::map<std::string, KeptLine>& kept, const RenamedFrom& renamed) {
  Level& level = *level_stack.current_level;
  const int code = reread_all_groups();
  const uint32_t lost = restore_level_lines(level, kept, renamed);
  if (code != 0) set_entry_message(level.first_entry, code);
  return lost;
}

// Other levels that list one of the directories are read again when the
// user goes back to them, as after a rewrite of their DESCRIPT.ION.
void mark_levels_stale(const std::vector<std::string>& dirs) {
  for (int i = 0; i < LEVEL_COUNT; ++i) {
    Level& other = level_stack.levels[i];
    if (&other == level_stack.current_level || !level_stack.level_active[i]) continue;
    for (int g = 0; g < other.group_count && g < GROUP_LIMIT; ++g) {
      const std::string host = group_host_directory(other.groups[g]);
      for (const std::string& d : dirs)
        if (d == host) other.stale_group = static_cast<uint16_t>(g + 1);
    }
  }
}

// Each refusal on the line of the file it is about, where the list shows it.
void show_refusals(const std::vector<Refusal>& refusals) {
  if (refusals.empty()) return;
  for (Handle e = level_stack.current_level->first_entry; e != 0; e = entry_at(e).next) {
    char full[FULL_NAME_ROOM];
    build_disk_name(entry_at(e), full);
    const std::string host = dos_host_path(full);
    for (const Refusal& r : refusals)
      if (r.host_path == host || (r.any_case && r.host_path.size() == host.size() &&
                                  strncasecmp(r.host_path.c_str(), host.c_str(), host.size()) == 0))
        set_entry_message(e, r.code);
  }
}

// Each open group's host directory, before an undo.
struct GroupHost {
  Group* group;
  std::string host;
};
std::vector<GroupHost> open_group_hosts() {
  std::vector<GroupHost> out;
  for (int i = 0; i < LEVEL_COUNT; ++i) {
    if (!level_stack.level_active[i]) continue;
    Level& level = level_stack.levels[i];
    for (int g = 0; g < level.group_count && g < GROUP_LIMIT; ++g)
      out.push_back({&level.groups[g], group_host_directory(level.groups[g])});
  }
  return out;
}

// A group whose directory, or a directory above it, the undo renamed back
// follows it there, as it followed the Enter's rename: its old path would
// name nothing, or another directory that took the name meanwhile.
void groups_follow_back(const std::vector<GroupHost>& before,
                        const std::vector<std::pair<std::string, std::string>>& moved_back) {
  for (const GroupHost& g : before) {
    if (g.host.empty()) continue;
    std::string host = g.host;
    for (const auto& [now, back] : moved_back)
      if (host == now ||
          (host.size() > now.size() && host.compare(0, now.size(), now) == 0 && host[now.size()] == '/'))
        host = back + host.substr(now.size());
    if (host != g.host) group_take_host_directory(*g.group, host);
  }
}

// What undoing an Enter's records did.
struct UndoTally {
  std::vector<JournalRecord> kept;  // what is left, for the journal
  std::vector<Refusal> refusals;
  uint32_t undone = 0;
  uint32_t changed_since = 0;
  RenamedFrom renamed;  // where the renames undone put files back
  // Each rename undone, in the order undone: the host path it had, the one
  // it has again.
  std::vector<std::pair<std::string, std::string>> moved_back;
};

// The records undone from the last.  What is left goes back to the
// journal, for another /u once its way is clear; what another program
// changed since is theirs, and goes.
UndoTally undo_records(const std::vector<JournalRecord>& records, UndoContext& context) {
  UndoTally tally;
  std::vector<bool> kept_record(records.size(), true);
  for (size_t i = records.size(); i-- > 0;) {
    const JournalRecord& r = records[i];
    if (!is_change(r)) continue;
    // The paths of the record's directories as they are now.
    const std::string name_now = current_name(r, context.dirs);
    UndoStep step = undo_journal_record(r, context);
    std::vector<std::string> lines_left;
    if (step == UndoStep::CONFLICT) step = merge_back(r, context.dirs, &lines_left);
    if (step == UndoStep::DONE || step == UndoStep::NOT_MADE) {
      kept_record[i] = false;
      if (step == UndoStep::DONE) ++tally.undone;
      if (step == UndoStep::DONE && r.kind == JournalKind::RENAME) {
        note_renamed_back(tally.renamed, name_now, join(context.dirs[r.directory], r.path));
        tally.moved_back.emplace_back(name_now, join(context.dirs[r.directory], r.path));
      }
      continue;
    }
    if (step == UndoStep::CHANGED || step == UndoStep::REPLACED || step == UndoStep::GONE) {
      kept_record[i] = false;
      ++tally.changed_since;
    }
    if (lines_left.empty()) {
      tally.refusals.push_back({name_now, refusal_code(r, step)});
    } else {
      for (const std::string& name : lines_left)
        tally.refusals.push_back({join(context.dirs[r.directory], name), UNDO_CHANGED_LINE, true});
    }
  }
  for (size_t i = 0; i < records.size(); ++i)
    if (kept_record[i]) tally.kept.push_back(records[i]);
  return tally;
}

// The status line after an undo: how many changes went back, why any did
// not, and how many files with edits left the list read again.
int undo_notice(const JournalLoad& loaded, bool stored, uint32_t changes, uint32_t commands,
                const UndoTally& tally, uint32_t lost) {
  const uint32_t undone = tally.undone;
  const uint32_t changed_since = tally.changed_since;
  const uint32_t not_undone = changes - undone;
  const uint32_t left = not_undone - changed_since;
  if (!stored) return notice(UNDO_NOT_STORED, {undone});
  if (lost > 0) return notice(UNDO_EDITS_LEFT_LIST, {undone, changes, lost});
  if (loaded.torn) return notice(UNDO_TORN, {undone, changes});
  if (loaded.partial) return notice(UNDO_INCOMPLETE, {undone, not_undone});
  if (changed_since > 0)
    return left == 0 ? notice(UNDO_CHANGED_SINCE, {undone, changes, changed_since})
                     : notice(UNDO_CHANGED_SINCE_LEFT, {undone, changes, changed_since, left});
  if (not_undone == 0)
    return commands == 0 ? notice(UNDO_DONE, {undone}) : notice(UNDO_DONE_COMMANDS, {undone, commands});
  return commands == 0 ? notice(UNDO_PARTLY, {undone, not_undone})
                       : notice(UNDO_PARTLY_COMMANDS, {undone, not_undone, commands});
}

}  // namespace

int undo_command(const char*, Handle entry) {
  // Run while an Enter records (an Enter holding a /u line applies nothing
  // else, so only a command of another way in): that Enter records no
  // more, so that the undo's own changes are never taken for its; what
  // comes after goes to a journal of its own, for the next /u.
  struct Resume {
    bool on;
    ~Resume() {
      if (on) journal_begin();
    }
  } resume{journal_active()};
  journal_end();
  std::vector<std::string> here;
  for (int g = 0; g < level_stack.current_level->group_count; ++g)
    here.push_back(group_host_directory(level_stack.current_level->groups[g]));
  std::vector<JournalRecord> records;
  UndoContext context;
  const JournalLoad loaded = journal_load(&records, here);
  context.written = loaded.written;
  if (loaded.status == JOURNAL_UNSAFE) return notice(UNDO_UNSAFE);
  if (loaded.status < 0) return notice(UNDO_UNREADABLE);
  if (loaded.status > 0)
    return loaded.other_pid != 0 ? notice(UNDO_OTHER_KIVO, {loaded.other_pid})
                                 : notice(loaded.elsewhere ? UNDO_ELSEWHERE : UNDO_NOTHING);
  if (!journal_settle(records, context)) return notice(UNDO_MISMATCH);
  const std::vector<std::string> dirs = context.dirs;  // where the Enter left them
  uint32_t changes = 0;
  uint32_t commands = 0;
  for (const JournalRecord& r : records) {
    if (is_change(r) && r.state != JournalState::NOT_MADE) ++changes;
    if (r.kind == JournalKind::COMMAND) ++commands;
  }
  if (changes == 0) return notice(loaded.torn ? UNDO_UNREADABLE : UNDO_NOTHING);
  if (!confirm(entry != 0 ? entry : view.cursor_entry, changes)) return 0;
  mark_busy();
  // What the user typed on the list stays for the next Enter; the line
  // that runs this undo has run.
  const std::map<std::string, KeptLine> lines =
      keep_level_lines(*level_stack.current_level, command_line_state.running_line);
  // Lists that follow the disk: what changed before this is another
  // program's doing; what the undo changes, its lines show already.
  watch_collect();
  struct OwnChanges {
    ~OwnChanges() { watch_discard(); }
  } own_changes;
  // A hang-up waits until what is left is stored, as during the walk (which
  // holds it already when a command line of an Enter runs u).
  const bool hold = apply_walk.depth == 0;
  if (hold) scr_hold_termination();

  const std::vector<GroupHost> group_hosts = open_group_hosts();
  const UndoTally tally = undo_records(records, context);
  groups_follow_back(group_hosts, tally.moved_back);
  // A journal that cannot be updated must not offer the undone records
  // again: a second /u would put back what the user has changed since.
  const bool stored = journal_store(tally.kept, loaded);
  if (!stored) journal_discard();
  if (hold) scr_release_termination();  // ends the program if a hang-up came meanwhile

  std::vector<std::string> every_dir = dirs;
  every_dir.insert(every_dir.end(), context.dirs.begin(), context.dirs.end());
  mark_levels_stale(every_dir);
  const uint32_t lost = level_shows(every_dir) ? read_again_keeping_lines(lines, tally.renamed) : 0;
  show_refusals(tally.refusals);
  return undo_notice(loaded, stored, changes, commands, tally, lost);
}

}  // namespace kivo
