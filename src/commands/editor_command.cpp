// The v built-in.  The file shows each name as the view does: the host name
// in the long-name view, the DOS name in the 8.3 view.  "." and "..", and
// files whose name or description holds a control character or is not
// UTF-8, are left out of it (the status line counts them): such a byte could
// not stand on a line of text as itself, and an escaped form would be read
// as a name of its own.  Lines are matched to files by their place, so the
// file must come back with its lines where they were; a line whose new name
// is another listed file's name is taken for a moved or copied line, as it
// most often is, and it could only be refused at Enter anyway.
//
// Nothing is changed until every line has passed: then the names and
// descriptions become pending edits.  A v run by Enter from a command line
// ends that walk, so that its edits wait for the next Enter.
#include "commands/editor_command.h"

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "commands/editor_lines.h"
#include "core/description_texts.h"
#include "core/entries.h"
#include "core/host_names.h"
#include "core/message_codes.h"
#include "core/state.h"
#include "core/utf8_text.h"
#include "dos/dos.h"
#include "edit/apply_changes.h"
#include "edit/field_common.h"
#include "exec/editor_session.h"
#include "lists/description_text.h"
#include "screen/description_cells.h"
#include "screen/list_screen.h"
#include "screen/messages.h"
#include "screen/status_line.h"

namespace kivo {
namespace {

struct Offered {
  Handle entry;
  EditorLine line;  // as written to the file
};

int refuse(int code, std::initializer_list<uint64_t> numbers = {}) {
  set_status_notice(message_with_numbers(code, numbers));
  return 1;
}

bool long_view(const FileEntry& e) { return profile.options.longnames && e.host_name != 0; }

std::string dos_name_shown(const FileEntry& e) {
  std::string name(e.name, strnlen(e.name, NAME_LENGTH));
  std::string ext(e.ext, strnlen(e.ext, EXT_LENGTH));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  while (!ext.empty() && ext.back() == ' ') ext.pop_back();
  return ext.empty() ? name : name + "." + ext;
}

std::string name_shown(const FileEntry& e) {
  return long_view(e) ? std::string(host_name_of(e)) : dos_name_shown(e);
}

std::vector<Offered> offered_lines(const Level& level, uint32_t* left_out) {
  std::vector<Offered> out;
  *left_out = 0;
  for (Handle h = level.first_entry; h != 0; h = entry_at(h).next) {
    const FileEntry& e = entry_at(h);
    if (is_dot_entry(e)) continue;
    EditorLine line{name_shown(e), utf8_description(h, e)};
    if (!editor_line_safe(line.name) || !editor_line_safe(line.description) || line.name.empty()) {
      ++*left_out;
      continue;
    }
    out.push_back({h, std::move(line)});
  }
  return out;
}

// The characters an 8.3 name may hold besides letters and digits.
bool dos_name_char(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return c != '\0' && std::strchr("!#$%&'()-@^_{}~", c) != nullptr;
}

// "NAME.EXT" (either case) as the upper-cased stem and extension; false for
// anything an 8.3 name cannot be.
bool split_8_3(const std::string& text, std::string* stem, std::string* ext) {
  const size_t dot = text.find('.');
  *stem = text.substr(0, dot);
  *ext = dot == std::string::npos ? "" : text.substr(dot + 1);
  if (stem->empty() || stem->size() > NAME_LENGTH || ext->size() > EXT_LENGTH) return false;
  if (dot != std::string::npos && ext->empty()) return false;
  for (std::string* part : {stem, ext}) {
    for (char& c : *part) {
      if (!dos_name_char(c)) return false;
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return true;
}

// What two names are compared by: DOS names without case, host names as
// they are.
std::string name_key(const FileEntry& e, const std::string& name) {
  if (long_view(e)) return name;
  std::string key = name;
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return key;
}

bool fits_descriptions(const FileEntry& e, const std::string& text) {
  if (utf8_grapheme_count(text) > static_cast<uint32_t>(DESCRIPTION_LENGTH)) return false;
  const Group& group = level_stack.current_level->groups[e.group < GROUP_LIMIT ? e.group : 0];
  if (group.descriptions_utf8 != 0) return true;
  // A code page 437 file holds only that code page's characters.
  for (const std::string& c : description_characters_of(text))
    if (description_byte_of(c) == DESCRIPTION_TEXT_MARK) return false;
  return true;
}

// The line's name is one the view can give the file, and the profile lets
// it change the fields that change.
int check_name(const FileEntry& e, const std::string& old_name, const std::string& name, size_t line) {
  if (long_view(e)) {
    if (profile.alter_mode[ALTER_NAME] == ALTER_NOCHANGE) return refuse(EDITOR_FIELD_FIXED, {line});
    if (!valid_host_name(name)) return refuse(EDITOR_NAME_REFUSED, {line});
    return 0;
  }
  std::string stem, ext, old_stem, old_ext;
  if (!split_8_3(name, &stem, &ext)) return refuse(EDITOR_NAME_REFUSED, {line});
  split_8_3(old_name, &old_stem, &old_ext);
  if (stem != old_stem && profile.alter_mode[ALTER_NAME] == ALTER_NOCHANGE)
    return refuse(EDITOR_FIELD_FIXED, {line});
  if (ext != old_ext && profile.alter_mode[ALTER_EXT] == ALTER_NOCHANGE) return refuse(EDITOR_FIELD_FIXED, {line});
  return 0;
}

// Every line checked; 0 when all may be taken.
int check_lines(const std::vector<Offered>& offered, const std::vector<EditorLine>& lines) {
  // The names shown now, per group, and the line each stands on.
  std::map<std::pair<uint16_t, std::string>, size_t> shown;
  for (size_t i = 0; i < offered.size(); ++i) {
    const FileEntry& e = entry_at(offered[i].entry);
    shown.emplace(std::make_pair(e.group, name_key(e, offered[i].line.name)), i);
  }
  std::map<std::pair<uint16_t, std::string>, size_t> wanted;
  for (size_t i = 0; i < offered.size(); ++i) {
    const FileEntry& e = entry_at(offered[i].entry);
    const EditorLine& before = offered[i].line;
    const EditorLine& after = lines[i];
    const size_t number = i + 1;
    if (after.name != before.name) {
      if (int code = check_name(e, before.name, after.name, number)) return code;
      const auto other = shown.find({e.group, name_key(e, after.name)});
      if (other != shown.end() && other->second != i) return refuse(EDITOR_LINE_MOVED, {number});
    }
    const auto [at, fresh] = wanted.emplace(std::make_pair(e.group, name_key(e, after.name)), i);
    if (!fresh) return refuse(EDITOR_SAME_NAME, {at->second + 1, number});
    if (after.description != before.description) {
      if (profile.alter_mode[ALTER_DESCRIPTION] == ALTER_NOCHANGE) return refuse(EDITOR_FIELD_FIXED, {number});
      if (!fits_descriptions(e, after.description)) return refuse(EDITOR_DESCRIPTION_REFUSED, {number});
    }
  }
  return 0;
}

void take_name(Handle h, const std::string& name) {
  FileEntry& e = entry_at(h);
  if (long_view(e)) {
    const std::string on_disk(host_disk_name_of(e));
    if (name == on_disk) {
      host_name_settled(e, on_disk);
      e.name_changed = 0;
    } else {
      set_host_name(e, name);
      e.name_changed = 1;
    }
    return;
  }
  std::string stem, ext;
  split_8_3(name, &stem, &ext);
  std::memset(e.name, 0, sizeof e.name);
  std::memset(e.ext, 0, sizeof e.ext);
  std::memcpy(e.name, stem.data(), stem.size());
  std::memcpy(e.ext, ext.data(), ext.size());
  e.name_changed = strncmp(e.name, e.disk_name, NAME_LENGTH) != 0 ? 1 : 0;
  e.ext_changed = strncmp(e.ext, e.disk_ext, EXT_LENGTH) != 0 ? 1 : 0;
}

int editor_failure(int status) {
  if (status == ERR_DISK_IO) return refuse(EDITOR_FILE_FAILED);
  if (status < 0) {
    set_status_notice(error_text(status));
    return 1;
  }
  return refuse(EDITOR_FAILED, {static_cast<uint64_t>(status)});
}

}  // namespace

int level_editor_command(const char*, Handle) {
  // Edits made here wait for the next Enter, not the one running now.
  if (apply_walk.depth != 0) apply_walk.ends = true;
  Level& level = *level_stack.current_level;
  uint32_t left_out = 0;
  const std::vector<Offered> offered = offered_lines(level, &left_out);
  std::vector<EditorLine> written;
  written.reserve(offered.size());
  for (const Offered& o : offered) written.push_back(o.line);

  std::string edited;
  const int status = edit_in_editor(editor_file_text(written), &edited);
  // The list again at once, before the status line says anything: drawn
  // over the editor's blank screen, that would be output to hold for.
  repaint_list();
  if (status != 0) return editor_failure(status);
  const EditorFile file = read_editor_file(edited, offered.size());
  switch (file.fault) {
    case EditorFileFault::FEWER_LINES: return refuse(EDITOR_LINES_DELETED);
    case EditorFileFault::MORE_LINES: return refuse(EDITOR_LINES_ADDED);
    case EditorFileFault::NOT_TEXT: return refuse(EDITOR_NOT_TEXT, {file.line});
    case EditorFileFault::NONE: break;
  }
  if (int code = check_lines(offered, file.lines)) return code;

  uint64_t names = 0;
  uint64_t descriptions = 0;
  for (size_t i = 0; i < offered.size(); ++i) {
    const Handle h = offered[i].entry;
    if (file.lines[i].name != offered[i].line.name) {
      take_name(h, file.lines[i].name);
      if (entry_at(h).name_changed != 0 || entry_at(h).ext_changed != 0) ++names;
    }
    if (file.lines[i].description != offered[i].line.description) {
      FileEntry& e = entry_at(h);
      set_utf8_description(h, e, file.lines[i].description);
      e.description_changed = 1;
      ++descriptions;
    }
    entry_at(h).repaint = 1;
  }
  // The list was drawn when the editor ended: it owes those lines again.
  view.painted_top_entry = 0;
  display.key_since_repaint = 1;
  if (left_out != 0) {
    set_status_notice(message_with_numbers(EDITOR_SOME_LEFT_OUT, {names, descriptions, left_out}));
  } else {
    set_status_notice(message_with_numbers(EDITOR_CHANGES_PENDING, {names, descriptions}));
  }
  return 0;
}

}  // namespace kivo
