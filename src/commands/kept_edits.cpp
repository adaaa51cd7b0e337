// Keeping a level's typed lines across a reading of its list again (see
// kept_edits.h).  A file is known in the list by its group and the name
// the list has for it, as a reading gives it again: its host name in the
// long-name view, its DOS name in the 8.3 view (an alias depends on the
// host name and on which names the directory's other files hold).  The
// host paths, which resolving a DOS name makes costly, are taken only for
// the lines kept, and the new names only of the files the reading's cause
// renamed and, in the 8.3 view, of the kept lines of the directories it
// renamed in, where a DOS name may have gone to another file.
#include "commands/kept_edits.h"

#include <cstring>
#include <map>
#include <set>
#include <string_view>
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

// A file's name in the list: its host name, or its DOS name.
std::string name_key(const FileEntry& e) {
  if (e.host_name != 0) return std::string(host_disk_name_of(e));
  std::string name(e.disk_name, strnlen(e.disk_name, sizeof e.disk_name));
  std::string ext(e.disk_ext, strnlen(e.disk_ext, sizeof e.disk_ext));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  while (!ext.empty() && ext.back() == ' ') ext.pop_back();
  return ext.empty() ? name : name + "." + ext;
}

std::string line_key(uint16_t group, const std::string& name) { return std::to_string(group) + ':' + name; }

std::string group_dos_directory(const Group& group) {
  std::string dos(group.drive, strnlen(group.drive, sizeof group.drive));
  dos.append(group.path, strnlen(group.path, sizeof group.path));
  return dos;
}

// The host path of a file of the list, by its group's directory.
std::string host_path_of(const Level& level, const FileEntry& e) {
  if (e.host_name == 0) {
    char full[FULL_NAME_ROOM];
    build_disk_name(e, full);
    return dos_host_path(full);
  }
  const std::string dir = group_host_directory(level.groups[e.group < GROUP_LIMIT ? e.group : 0]);
  return (dir == "/" ? dir : dir + "/") + std::string(host_disk_name_of(e));
}

// The directory of a host path, as group_host_directory gives it.
std::string directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A file of the list read again, asked for by host path.
struct AskedFile {
  std::string path;
  bool long_name = false;
  const KeptLine* line = nullptr;
};

// The keys the list read again has for the asked files: the group by the
// path's directory, and the name there.  Empty where no group lists that
// directory, or the directory has no such file.  One walk over a
// directory's names answers every file asked of it.
std::vector<std::string> new_keys_of(const Level& level, const std::vector<AskedFile>& asked) {
  std::vector<std::string> keys(asked.size());
  if (asked.empty()) return keys;
  std::vector<std::string> directories;
  for (int g = 0; g < level.group_count && g < GROUP_LIMIT; ++g)
    directories.push_back(group_host_directory(level.groups[g]));
  // The 8.3 view's files, by group, then by host name.
  std::map<int, std::map<std::string, std::vector<size_t>>> by_dos_name;
  for (size_t i = 0; i < asked.size(); ++i) {
    const std::string dir = directory_of(asked[i].path);
    const std::string host = asked[i].path.substr(asked[i].path.rfind('/') + 1);
    for (size_t g = 0; g < directories.size(); ++g) {
      if (directories[g] != dir) continue;
      if (asked[i].long_name) {
        keys[i] = line_key(static_cast<uint16_t>(g), host);
      } else {
        by_dos_name[static_cast<int>(g)][host].push_back(i);
      }
      break;
    }
  }
  for (const auto& [group, hosts] : by_dos_name) {
    DosDirectoryNames names;
    dos_directory_names(group_dos_directory(level.groups[group]).c_str(), &names);
    for (const DosHostName& n : names.entries) {
      const auto found = hosts.find(std::string(names.host_names.data() + n.host_offset, n.host_length));
      if (found == hosts.end()) continue;
      for (size_t i : found->second) keys[i] = line_key(static_cast<uint16_t>(group), n.dos_name);
    }
  }
  return keys;
}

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

std::map<std::string, KeptLine> keep_level_lines(const Level& level, Handle skip_command) {
  std::map<std::string, KeptLine> kept;
  for (Handle h = level.first_entry; h != 0; h = entry_at(h).next) {
    const FileEntry& e = entry_at(h);
    if (!something_to_keep(e)) continue;
    KeptLine k = take_line(h);
    if (h == skip_command) k.command.clear();
    k.long_name = e.host_name != 0;
    k.host_path = host_path_of(level, e);
    kept.emplace(line_key(e.group, name_key(e)), std::move(k));
  }
  return kept;
}

uint32_t restore_level_lines(Level& level, const std::map<std::string, KeptLine>& kept,
                             const RenamedFrom& renamed) {
  if (kept.empty()) return 0;
  // The files renamed back go under their names now; one whose file left
  // the directories listed goes nowhere.
  std::map<std::string, std::string> renamed_to;
  for (const auto& [now, before] : renamed)
    if (!before.empty()) renamed_to[before] = now;
  // Where the reading's cause renamed, a DOS name may now stand for
  // another file (a name given back to a file that held it before, an alias
  // freed): the 8.3 view's lines there find their files by host path.
  std::set<std::string> renamed_in;
  for (const auto& [path, before] : renamed) renamed_in.insert(directory_of(path));
  std::map<std::string, const KeptLine*> wanted;
  std::vector<AskedFile> asked;
  for (const auto& [key, line] : kept) {
    // Nothing to give back (the line that ran the undo): not looked for.
    if (!holds_edit(line) && line.command.empty() && line.message == 0) continue;
    const auto moved = renamed_to.find(line.host_path);
    if (moved == renamed_to.end() && (line.long_name || renamed_in.count(directory_of(line.host_path)) == 0)) {
      wanted.emplace(key, &line);
      continue;
    }
    asked.push_back({moved != renamed_to.end() ? moved->second : line.host_path, line.long_name, &line});
  }
  uint32_t lost = 0;
  const std::vector<std::string> new_keys = new_keys_of(level, asked);
  for (size_t i = 0; i < asked.size(); ++i) {
    if (new_keys[i].empty()) {
      if (holds_edit(*asked[i].line)) ++lost;
    } else {
      wanted[new_keys[i]] = asked[i].line;
    }
  }
  // Which entry each kept line goes to, before any is given: reading an
  // entry's metadata may take a vanished one out of the chain.
  std::vector<std::pair<Handle, const KeptLine*>> matches;
  for (Handle h = level.first_entry; h != 0 && !wanted.empty(); h = entry_at(h).next) {
    const FileEntry& e = entry_at(h);
    const auto found = wanted.find(line_key(e.group, name_key(e)));
    if (found == wanted.end()) continue;
    matches.emplace_back(h, found->second);
    wanted.erase(found);
  }
  for (const auto& [h, line] : matches)
    if (!give_line(level, h, *line) && holds_edit(*line)) ++lost;
  for (const auto& [key, line] : wanted)
    if (holds_edit(*line)) ++lost;
  return lost;
}

}  // namespace kivo
