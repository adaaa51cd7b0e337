// The x command's walk over the current level: for each entry its pending
// rename, attribute change and date/time change, then its command line.
// When any file change was pending anywhere in the level, every group's
// description file is written afterwards.  A command line may run x again
// (which then does nothing), switch levels, re-read the list or end the
// program; the walk stops at once after any of those.  An Enter whose lines
// hold a /u only undoes the last Enter.
//
// Once the walk has begun, a hang-up or a request to terminate waits: the
// walk stops before its next entry, the description files are written for
// what was done (a rename's line under the file's new name), and only then
// does the program end as the signal would have ended it.  A command
// running meanwhile gets the signal as it would have, and ends first.
#include "edit/apply_changes.h"

#include <cstring>
#include <string>

#include "core/char_class.h"
#include "core/message_codes.h"
#include "dos/dos.h"
#include "core/up_calls.h"
#include "core/state.h"
#include "core/edit_state.h"
#include "lists/descriptions.h"
#include "lists/group_paths.h"
#include "core/entries.h"
#include "console/console.h"
#include "dos/directory_watch.h"
#include "dos/journal.h"
#include "screen/list_screen.h"
#include "screen/messages.h"
#include "screen/status_line.h"

namespace kivo {

ApplyWalk apply_walk;

void reset_apply_changes_state() { apply_walk = ApplyWalk{}; }

namespace {

// The three file steps of one entry.  Returns whether any change was
// pending, whether or not its step succeeded; *rename_refusal is the code
// of a refused rename, else 0.
bool apply_file_steps(Handle entry, int* rename_refusal) {
  FileEntry& e = entry_at(entry);
  bool pending = false;
  *rename_refusal = 0;
  if (e.name_changed != 0 || e.ext_changed != 0) {
    pending = true;
    *rename_refusal = apply_rename(entry);
  }
  // A file made read-only takes its new date first: once read-only, it
  // cannot be opened to be given one.
  const bool dated = e.date_changed != 0 || e.time_changed != 0;
  const bool made_read_only =
      e.attribute_changed != 0 && (e.attribute & ATTR_READ_ONLY) != 0 && (e.disk_attribute & ATTR_READ_ONLY) == 0;
  if (dated && made_read_only) apply_date_time(entry);
  if (e.attribute_changed != 0) {
    pending = true;
    apply_attributes(entry);
  }
  if (dated && !made_read_only) apply_date_time(entry);
  pending = pending || dated;
  // After the rename, which may have set it.
  return pending || e.description_changed != 0;
}

// Whether the entry's command line, run, undoes the last Enter: "/u", or
// "=" recalling it (a built-in's line is never split at the separator).
bool line_runs_undo(Handle entry) {
  const Handle record = entry_at(entry).command_record;
  if (record == 0) return false;
  const CommandRecord& r = command_at(record);
  std::string text(r.text, strnlen(r.text, sizeof r.text));
  auto first = [&text] {
    size_t at = 0;
    while (at < text.size() && is_blank(static_cast<uint8_t>(text[at]))) ++at;
    return at;
  };
  size_t at = first();
  if (at < text.size() && text[at] == '=') {
    text = session.last_command;
    at = first();
  }
  return at + 1 < text.size() && text[at] == profile.special_characters[SPECIAL_COMMAND] &&
         ascii_lower(text[at + 1]) == 'u';
}

// Anything the entry's line would make an Enter do.
bool line_pending(Handle entry) {
  const FileEntry& f = entry_at(entry);
  if (f.name_changed != 0 || f.ext_changed != 0 || f.attribute_changed != 0 || f.date_changed != 0 ||
      f.time_changed != 0 || f.description_changed != 0)
    return true;
  if (f.command_record == 0) return false;
  for (char c : command_at(f.command_record).text) {
    if (c == '\0') return false;
    if (!is_blank(static_cast<uint8_t>(c))) return c != '*';
  }
  return false;
}

// An Enter whose lines hold a /u undoes the last Enter and does nothing
// else: a change made before it would be journalled as this Enter and be
// what the undo takes back, and the Enter the user saw could not be undone
// any more.  What else is pending stays on its line for the next Enter.
void undo_only(Level* level, Handle undo_line) {
  const uint32_t generation = free_stacks.list_generation[level - level_stack.levels];
  up_execute_command(nullptr, undo_line);
  if (level_stack.current_level != level) return;
  // A list read again shows the disk as the undo left it, with the edits
  // still pending on it; the undo's line is then gone with the old list.
  const bool read_again = free_stacks.list_generation[level - level_stack.levels] != generation;
  for (Handle e = level->first_entry; e != 0; e = entry_at(e).next)
    if ((read_again || e != undo_line) && !metadata_pending(entry_at(e)) && line_pending(e))
      set_entry_message(e, UNDO_WAITS);
}

// The room the walk's journal takes, as far as the edits tell it before
// the walk: a bound per pending change (host names up to 255 bytes, a
// stored attribute value up to 512) and per directory.  Description files
// are measured as they are written.
size_t expected_journal_bytes(const Level& level) {
  size_t bytes = static_cast<size_t>(level.group_count) * 512;
  for (Handle e = level.first_entry; e != 0; e = entry_at(e).next) {
    const FileEntry& f = entry_at(e);
    if (f.name_changed != 0 || f.ext_changed != 0) bytes += 700;
    if (f.attribute_changed != 0) bytes += 700;
    if (f.date_changed != 0 || f.time_changed != 0) bytes += 200;
  }
  return bytes;
}

// A walk that runs no command throws away what the watches see while it
// runs (its own changes), yet the kernel queues an event per change for
// it.  Such a walk takes the watches off meanwhile when it has many
// changes: putting a watch back costs the kernel a step over each entry of
// the directory it has in memory, about a quarter of what the events of
// one change cost.
bool watches_pause_for(const Level& level) {
  uint32_t entries = 0;
  uint32_t changes = 0;
  for (Handle e = level.first_entry; e != 0; e = entry_at(e).next) {
    const FileEntry& f = entry_at(e);
    if (f.command_record != 0) return false;
    ++entries;
    if (f.name_changed != 0 || f.ext_changed != 0 || f.attribute_changed != 0 || f.date_changed != 0 ||
        f.time_changed != 0)
      ++changes;
  }
  return changes > 0 && changes * 4 >= entries;
}

// The groups whose paths lead to another directory than the one listed:
// it went away behind the program's back, and its path, resolved again,
// finds another (one whose name differs only in case).  Their lines are
// not applied there, nor their description file written, and say so.
struct MovedGroups {
  bool moved[GROUP_LIMIT] = {};
  bool any = false;
  explicit MovedGroups(const Level& level) {
    for (int g = 0; g < level.group_count && g < GROUP_LIMIT; ++g)
      if (!group_lists_its_directory(level.groups[g])) moved[g] = any = true;
  }
  bool holds(const FileEntry& e) const { return any && e.group < GROUP_LIMIT && moved[e.group]; }
};

void rewrite_descriptions(Level& level, const MovedGroups& moved) {
  if (display.repaint_all != 0) show_corner_message(NOTICE_WORKING, 0);
  for (int group = 0; group < level.group_count; ++group) {
    if (group < GROUP_LIMIT && moved.moved[group]) continue;
    if (rewrite_description_file(level, group) != 0) return;  // its error is on view.cursor_entry
  }
  editing.clipboard_entry = 0;
  if (display.repaint_all != 0) show_corner_message(NOTICE_MORE, 0);
}

}  // namespace

int apply_changes(const char*, Handle) {
  if (apply_walk.depth++ != 0) return 0;
  apply_walk.ends = false;
  scr_hold_termination();
  mark_busy();
  Level* const level = level_stack.current_level;
  for (Handle e = level->first_entry; e != 0; e = entry_at(e).next) {
    if (metadata_pending(entry_at(e)) || !line_runs_undo(e)) continue;
    undo_only(level, e);
    apply_walk.depth = 0;
    apply_walk.ends = false;
    scr_release_termination();
    return 0;
  }
  // What this walk changes goes to the undo journal as it is changed.
  journal_begin(expected_journal_bytes(*level));
  // What changed on disk before the walk is another program's doing.
  watch_collect();
  const bool own_changes_only = watches_pause_for(*level);
  if (own_changes_only) watch_pause();
  bool commands_ran = false;

  const MovedGroups moved(*level);
  const uint32_t generation = free_stacks.list_generation[level - level_stack.levels];
  bool file_changes = false;
  bool list_kept = true;
  // The file steps of consecutive entries are one batch; a command ends it.
  dos_begin_batch();
  for (Handle e = level->first_entry; e != 0;) {
    if (session.quit_requested || level_stack.current_level != level || scr_termination_requested()) break;
    // An entry still pending came with a directory a command line of this
    // walk added: never shown, it has no edits and no command line (a
    // later command would have waited for it), and its metadata is not
    // there to compare with the disk.
    if (metadata_pending(entry_at(e))) {
      e = entry_at(e).next;
      continue;
    }
    if (moved.holds(entry_at(e))) {
      if (line_pending(e)) set_entry_message(e, ERR_INVALID_PATH);
      e = entry_at(e).next;
      continue;
    }
    int rename_refusal = 0;
    if (apply_file_steps(e, &rename_refusal)) file_changes = true;
    if (entry_at(e).command_record != 0) {
      commands_ran = true;
      dos_end_batch();
      up_execute_command(nullptr, e);
      dos_begin_batch();
    }
    // A command that re-read or closed the level released this entry: its
    // links may already belong to another list.
    if (free_stacks.list_generation[level - level_stack.levels] != generation) {
      list_kept = false;
      break;
    }
    // The line has one message.  A refused rename outranks what the later
    // steps and the command said: the line shows a name the file does not
    // have, and without its message the rename would seem done.
    if (rename_refusal != 0) set_entry_message(e, rename_refusal);
    if (apply_walk.ends) break;
    e = entry_at(e).next;
  }
  dos_end_batch();
  if (file_changes && list_kept && level_stack.current_level == level) rewrite_descriptions(*level, moved);
  if (own_changes_only) watch_resume();
  // Without a command, what changed meanwhile is the walk's own doing,
  // which the list already shows; a command may have made anything.
  if (!commands_ran) watch_discard();

  // Told on the message line: /u cannot put all of this Enter back.
  if (!journal_end()) set_status_notice(message_with_numbers(JOURNAL_NOT_WRITTEN, {}));
  apply_walk.depth = 0;
  apply_walk.ends = false;
  scr_release_termination();  // ends the program if a hang-up came meanwhile
  return 0;
}

}  // namespace kivo
