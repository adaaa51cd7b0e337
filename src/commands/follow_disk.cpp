// Following the disk.  The watched set is every group directory of every
// open level, taken again only when a level's lists change.  Reading a
// level again keeps what its lines showed that the disk cannot tell: the
// cursor's file (or, when it went, the file after it, else the one before)
// on the same screen row, and each file's done command and its result, so
// that an Enter whose commands made files still shows which ran and how
// they ended.  A level is not read again sooner than a pause after its
// last reading; a change within it waits for the main loop's next wake,
// which the clock brings every second.
#include "commands/follow_disk.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "commands/kept_edits.h"
#include "commands/list_commands.h"
#include "core/edit_state.h"
#include "core/entries.h"
#include "core/host_names.h"
#include "core/message_codes.h"
#include "core/state.h"
#include "dos/directory_watch.h"
#include "dos/dos.h"
#include "lists/background_read.h"
#include "lists/group_paths.h"
#include "screen/list_screen.h"
#include "screen/messages.h"
#include "screen/status_line.h"

namespace kivo {
namespace {

struct FollowState {
  // What the watched set was taken from, per level: open, list, groups.
  struct Signature {
    bool active = false;
    uint32_t generation = 0;
    uint16_t groups = 0;
  } taken[LEVEL_COUNT];
  bool taken_once = false;
  // group_paths_moved() then: a group that followed a directory's rename
  // lists another host path.
  uint32_t paths_moved = 0;
  // A level whose directory changed while it had something pending.
  bool changed_unread[LEVEL_COUNT] = {};
  // When each level may be read again: a directory that never stops
  // changing (a log written line by line) would otherwise be read without
  // a pause, and a large one would keep the keys waiting.
  std::chrono::steady_clock::time_point next_read[LEVEL_COUNT] = {};
};

// The pause after a reading: four times what it took, at least a quarter
// of a second.  The first change after a quiet spell is read at once.
constexpr std::chrono::milliseconds LEAST_PAUSE{250};
std::chrono::milliseconds least_pause = LEAST_PAUSE;
FollowState follow;

void take_watched_set() {
  bool same = follow.taken_once && follow.paths_moved == group_paths_moved();
  follow.paths_moved = group_paths_moved();
  for (int i = 0; i < LEVEL_COUNT; ++i) {
    const FollowState::Signature now{level_stack.level_active[i], free_stacks.list_generation[i],
                                     level_stack.levels[i].group_count};
    const FollowState::Signature& was = follow.taken[i];
    if (now.active != was.active || now.generation != was.generation || now.groups != was.groups) same = false;
    follow.taken[i] = now;
  }
  if (same) return;
  follow.taken_once = true;
  std::vector<std::string> dirs;
  for (int i = 0; i < LEVEL_COUNT; ++i) {
    if (!level_stack.level_active[i]) continue;
    const Level& level = level_stack.levels[i];
    for (int g = 0; g < level.group_count && g < GROUP_LIMIT; ++g)
      dirs.push_back(group_host_directory(level.groups[g]));
  }
  watch_directories(dirs);
}

// The group of level that lists one of dirs, from 1; 0 when none does.
int changed_group(const Level& level, const std::vector<std::string>& dirs) {
  for (int g = 0; g < level.group_count && g < GROUP_LIMIT; ++g)
    if (std::find(dirs.begin(), dirs.end(), group_host_directory(level.groups[g])) != dirs.end()) return g + 1;
  return 0;
}

bool typed_command(Handle record) {
  for (char c : command_at(record).text) {
    if (c == '\0') return false;
    if (c != ' ') return c != '*';
  }
  return false;
}

bool has_pending(const Level& level) {
  if (&level == level_stack.current_level && editing.field_edited) return true;
  for (Handle h = level.first_entry; h != 0; h = entry_at(h).next) {
    const FileEntry& e = entry_at(h);
    if (e.name_changed != 0 || e.ext_changed != 0 || e.attribute_changed != 0 || e.date_changed != 0 ||
        e.time_changed != 0 || e.description_changed != 0)
      return true;
    if (e.command_record != 0 && typed_command(e.command_record)) return true;
  }
  return false;
}

// A file of the list by what the disk calls it: its group and its name.
std::string file_key(const FileEntry& e) {
  std::string key(1, static_cast<char>('0' + e.group));
  if (e.host_name != 0) return key + std::string(host_disk_name_of(e));
  key.append(e.disk_name, strnlen(e.disk_name, sizeof e.disk_name));
  key += '.';
  key.append(e.disk_ext, strnlen(e.disk_ext, sizeof e.disk_ext));
  return key;
}

struct KeptLine {
  std::string command;  // the command record's text; empty: none
  int16_t message;
};

void read_level_again() {
  Level& level = *level_stack.current_level;
  // Where the cursor was, and what the lines showed beyond the disk.
  std::vector<std::string> near;  // the cursor's file, then after it, then before it
  uint32_t row = 0;
  uint32_t place = 0;
  if (view.cursor_entry != 0) {
    near.push_back(file_key(entry_at(view.cursor_entry)));
    if (Handle n = entry_at(view.cursor_entry).next) near.push_back(file_key(entry_at(n)));
    if (Handle p = entry_at(view.cursor_entry).prev) near.push_back(file_key(entry_at(p)));
    row = position_of(view.top_entry, view.cursor_entry);
    place = position_of(level.first_entry, view.cursor_entry);
  }
  std::map<std::string, KeptLine> kept;
  for (Handle h = level.first_entry; h != 0; h = entry_at(h).next) {
    const FileEntry& e = entry_at(h);
    if (e.command_record == 0 && e.message == 0) continue;
    KeptLine line{"", e.message};
    if (e.command_record != 0) line.command.assign(command_at(e.command_record).text, COMMAND_LENGTH);
    kept[file_key(e)] = line;
  }

  const int code = reread_all_groups();

  std::map<std::string, Handle> by_key;
  for (Handle h = level.first_entry; h != 0; h = entry_at(h).next) {
    const std::string key = file_key(entry_at(h));
    by_key.emplace(key, h);
    const auto line = kept.find(key);
    if (line == kept.end()) continue;
    if (!line->second.command.empty()) {
      const Handle record = get_command_record(h, level);
      if (record != 0) std::memcpy(command_at(record).text, line->second.command.data(), COMMAND_LENGTH);
    }
    entry_at(h).message = line->second.message;
  }
  Handle cursor = 0;
  for (const std::string& key : near) {
    const auto found = by_key.find(key);
    if (found != by_key.end()) {
      cursor = found->second;
      break;
    }
  }
  if (cursor == 0 && level.first_entry != 0) {
    cursor = place > 1 ? step_forward(level.first_entry, place - 1) : level.first_entry;
    if (cursor == 0) cursor = level.last_entry;
  }
  if (cursor != 0) {
    // The cursor keeps its row, unless the list up to it fits the screen.
    Handle top = cursor;
    if (position_of(level.first_entry, cursor) <= view.list_rows) row = UINT32_MAX;
    for (uint32_t i = 1; i < row && entry_at(top).prev != 0; ++i) top = entry_at(top).prev;
    view.cursor_entry = cursor;
    view.top_entry = top;
  }
  view.painted_top_entry = 0;
  if (code != 0) set_entry_message(level.first_entry, code);
  draw_status_line(1);
  display.key_since_repaint = 1;
}

}  // namespace

int follow_wait_handle() { return profile.options.follow ? watch_wait_handle() : -1; }

void set_follow_pause(int ms) { least_pause = ms > 0 ? std::chrono::milliseconds(ms) : LEAST_PAUSE; }

void reset_follow_disk() {
  watch_close();
  follow = FollowState{};
}

void follow_watch() {
  if (!profile.options.follow) {
    if (watch_is_open()) reset_follow_disk();
    return;
  }
  if (watch_open()) take_watched_set();
}

bool follow_disk() {
  follow_watch();
  if (!watch_is_open()) return false;
  watch_collect();
  const std::vector<std::string> changed = watch_take_changed();
  const int current = level_stack.current_level_number;
  for (int i = 0; i < LEVEL_COUNT; ++i) {
    if (!level_stack.level_active[i] || changed.empty()) continue;
    Level& level = level_stack.levels[i];
    const int group = changed_group(level, changed);
    if (group == 0) continue;
    if (i == current || has_pending(level)) {
      follow.changed_unread[i] = true;
    } else {
      // Read again when the user comes back to it, as after another
      // level's rewrite of its DESCRIPT.ION.
      level.stale_group = static_cast<uint16_t>(group);
    }
  }
  if (!follow.changed_unread[current]) return false;
  // Keys typed ahead come first; a list being read is read whole first.
  if (background_read_running()) return false;
  if (has_pending(*level_stack.current_level)) {
    const std::string notice = message_with_numbers(FOLLOW_DIRECTORY_CHANGED, {});
    if (status_notice().empty()) set_status_notice(notice);
    return false;
  }
  const auto start = std::chrono::steady_clock::now();
  if (start < follow.next_read[current]) return false;  // the clock's next tick comes back
  follow.changed_unread[current] = false;
  read_level_again();
  const auto took = std::chrono::steady_clock::now() - start;
  follow.next_read[current] = start + std::max<std::chrono::steady_clock::duration>(least_pause, 4 * took);
  return true;
}

}  // namespace kivo
