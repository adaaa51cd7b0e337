// Keeping a level's typed lines across a reading of its list again (see
// kept_edits.h).  A file is known by its group and host path: in the
// long-name view its directory and host name, in the 8.3 view its DOS name
// resolved through the directory table, which the reading has just taken
// again.  Only lists that hold something to keep pay for the paths.
#include "commands/kept_edits.h"

#include <cstring>
#include <set>
#include <vector>

#include "core/char_class.h"
#include "core/description_texts.h"
#include "core/entries.h"
#include "core/host_names.h"
#include "dos/dos.h"
#include "edit/entry_names.h"
#include "lists/background_read.h"

namespace kivo {
namespace {

// A command typed and not yet run: neither blank nor behind a done mark.
bool typed_command(const std::string& text) {
  for (char c : text) {
    if (c == '\0') return false;
    if (!is_blank(static_cast<uint8_t>(c))) return c != '*';
  }
  return false;
}

bool holds_edit(const KeptLine& k) {
  return k.name || k.attribute || k.date || k.time || k.description || typed_command(k.command);
}

// The host paths of a level's files, the group directories taken once.
class FilePaths {
 public:
  explicit FilePaths(const Level& level) : level_(level) {}
  std::string key(const FileEntry& e) { return std::to_string(e.group) + ':' + path(e); }
  std::string path(const FileEntry& e) {
    if (e.host_name == 0) {
      char full[FULL_NAME_ROOM];
      build_disk_name(e, full);
      return dos_host_path(full);
    }
    if (directories_.empty())
      for (int g = 0; g < level_.group_count && g < GROUP_LIMIT; ++g)
        directories_.push_back(group_host_directory(level_.groups[g]));
    const std::string& dir = e.group < directories_.size() ? directories_[e.group] : directories_.front();
    return (dir == "/" ? dir : dir + "/") + std::string(host_disk_name_of(e));
  }

 private:
  const Level& level_;
  std::vector<std::string> directories_;
};

KeptLine take_line(Handle h) {
  const FileEntry& e = entry_at(h);
  KeptLine k;
  if (e.name_changed != 0 || e.ext_changed != 0) {
    k.name = true;
    std::memcpy(k.typed_name, e.name, sizeof k.typed_name);
    std::memcpy(k.typed_ext, e.ext, sizeof k.typed_ext);
    if (e.host_name != 0) k.typed_host_name = std::string(host_name_of(e));
  }
  if (e.attribute_changed != 0) {
    k.attribute = true;
    k.typed_attribute = e.attribute;
    k.disk_attribute = e.disk_attribute;
  }
  if (e.date_changed != 0) {
    k.date = true;
    k.typed_date[0] = e.year;
    k.typed_date[1] = e.month;
    k.typed_date[2] = e.day;
  }
  if (e.time_changed != 0) {
    k.time = true;
    k.typed_time[0] = e.hour;
    k.typed_time[1] = e.minute;
  }
  if (e.description_changed != 0) {
    k.description = true;
    std::memcpy(k.typed_description, e.description, sizeof k.typed_description);
    if (const std::string* text = description_text(h)) k.description_text = *text;
  }
  if (e.command_record != 0) k.command.assign(command_at(e.command_record).text, COMMAND_LENGTH);
  k.message = e.message;
  return k;
}

bool something_to_keep(const FileEntry& e) {
  return e.name_changed != 0 || e.ext_changed != 0 || e.attribute_changed != 0 || e.date_changed != 0 ||
         e.time_changed != 0 || e.description_changed != 0 || e.command_record != 0 || e.message != 0;
}

// Gives one kept line to the entry of its file.  False when the entry went
// (it vanished when its metadata was read).
bool give_line(Level& level, Handle h, const KeptLine& k) {
  // An edited line is read at once, as a line typed on is: a typed
  // attribute, date or time is measured against the disk's, and an Enter
  // applies only what is read.
  if (holds_edit(k) && metadata_pending(entry_at(h)) && read_entries_now(h, 1)) return false;
  FileEntry& e = entry_at(h);
  if (k.name) {
    if (e.host_name != 0) {
      if (k.typed_host_name != host_disk_name_of(e)) {
        set_host_name(e, k.typed_host_name);
        e.name_changed = 1;
      }
    } else {
      std::memcpy(e.name, k.typed_name, sizeof e.name);
      std::memcpy(e.ext, k.typed_ext, sizeof e.ext);
      e.name_changed = strncmp(e.name, e.disk_name, NAME_LENGTH) != 0 ? 1 : 0;
      e.ext_changed = strncmp(e.ext, e.disk_ext, EXT_LENGTH) != 0 ? 1 : 0;
    }
  }
  if (k.attribute) {
    // The bits the user changed, over what the disk holds now: an undo that
    // took another bit back leaves it taken back.
    const uint8_t changed = k.typed_attribute ^ k.disk_attribute;
    e.attribute = static_cast<uint8_t>((e.disk_attribute & ~changed) | (k.typed_attribute & changed));
    e.attribute_changed = e.attribute != e.disk_attribute ? 1 : 0;
  }
  if (k.date) {
    e.year = k.typed_date[0];
    e.month = k.typed_date[1];
    e.day = k.typed_date[2];
    e.date_changed = std::memcmp(k.typed_date, e.disk_date, sizeof k.typed_date) != 0 ? 1 : 0;
  }
  if (k.time) {
    e.hour = k.typed_time[0];
    e.minute = k.typed_time[1];
    e.time_changed = std::memcmp(k.typed_time, e.disk_time, sizeof k.typed_time) != 0 ? 1 : 0;
  }
  if (k.description) {
    std::memcpy(e.description, k.typed_description, sizeof e.description);
    if (k.description_text.empty()) {
      forget_description_text(h);
    } else {
      set_description_text(h, k.description_text);
    }
    e.description_changed = 1;
  }
  if (!k.command.empty()) {
    const Handle record = get_command_record(h, level);
    if (record != 0) std::memcpy(command_at(record).text, k.command.data(), COMMAND_LENGTH);
  }
  entry_at(h).message = k.message;
  entry_at(h).repaint = 1;
  return true;
}

}  // namespace

std::string group_host_directory(const Group& group) {
  std::string dos(group.drive, strnlen(group.drive, sizeof group.drive));
  dos.append(group.path, strnlen(group.path, sizeof group.path));
  std::string host = dos_host_path(dos.c_str());
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  return host;
}

std::map<std::string, KeptLine> keep_level_lines(const Level& level, Handle skip_command) {
  std::map<std::string, KeptLine> kept;
  FilePaths paths(level);
  for (Handle h = level.first_entry; h != 0; h = entry_at(h).next) {
    const FileEntry& e = entry_at(h);
    if (!something_to_keep(e)) continue;
    KeptLine k = take_line(h);
    if (h == skip_command) k.command.clear();
    kept.emplace(paths.key(e), std::move(k));
  }
  return kept;
}

uint32_t restore_level_lines(Level& level, const std::map<std::string, KeptLine>& kept,
                             const RenamedFrom& renamed) {
  if (kept.empty()) return 0;
  // Which entry each kept line goes to, before any is given: reading an
  // entry's metadata may take a vanished one out of the chain.
  std::vector<std::pair<Handle, const KeptLine*>> matches;
  std::set<const KeptLine*> given;
  FilePaths paths(level);
  for (Handle h = level.first_entry; h != 0; h = entry_at(h).next) {
    const FileEntry& e = entry_at(h);
    std::string path = paths.path(e);
    const auto moved = renamed.find(path);
    if (moved != renamed.end()) {
      if (moved->second.empty()) continue;  // another file in the place of one renamed away
      path = moved->second;
    }
    const auto found = kept.find(std::to_string(e.group) + ':' + path);
    if (found == kept.end()) continue;
    given.insert(&found->second);
    matches.emplace_back(h, &found->second);
  }
  uint32_t lost = 0;
  for (const auto& [h, line] : matches)
    if (!give_line(level, h, *line) && holds_edit(*line)) ++lost;
  for (const auto& [key, line] : kept)
    if (given.count(&line) == 0 && holds_edit(line)) ++lost;
  return lost;
}

}  // namespace kivo
