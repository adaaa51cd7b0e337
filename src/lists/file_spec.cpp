// Parsing a file specification ("C:\DOC\*.TXT", "..", "A:", "README") into a
// Group: drive, directory path, name pattern and extension pattern.
//
// The rules are DOS's own and kept on purpose, odd corners included: a
// directory named without a trailing backslash is listed whole while the same
// text with one is refused; a relative directory stays relative unless it
// holds a dot, in which case DOS resolves it (and the current drive and
// directory are always put back).
#include <cstring>
#include <string_view>

#include "core/char_class.h"
#include "core/state.h"
#include "dos/dos.h"
#include "lists/file_list.h"

namespace kivo {

namespace {

constexpr size_t DIRECTORY_PART_LIMIT = 128;  // a directory part this long is refused
constexpr size_t DIRECTORY_REST_LIMIT = 127;  // the same for a named directory
constexpr size_t DOS_DIRECTORY_ROOM = 68;     // Get Current Directory writes at most 64

bool has_wildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// Copies s into a field of the given size, terminated; the callers have
// checked that it fits.
void set_field(char* field, size_t size, std::string_view s) {
  size_t n = s.size() < size - 1 ? s.size() : size - 1;
  std::memcpy(field, s.data(), n);
  field[n] = '\0';
}

void append_field(char* field, size_t size, std::string_view s) {
  size_t used = std::strlen(field);
  set_field(field + used, size - used, s);
}

void upper_case(char* s) {
  for (; *s != '\0'; ++s) *s = ascii_upper(*s);
}

// The DOS attributes of drive + rest, or false when DOS has none to give.
// DOS answers nothing for a bare drive, a name ending in a backslash (the
// root included) or a wildcard pattern; those are not asked, so that the
// parse does not depend on how forgiving the file layer is.
bool query_attributes(const char* drive, std::string_view rest, uint16_t* attributes) {
  if (rest.empty() || rest.back() == '\\' || has_wildcard(rest) || rest.size() >= DIRECTORY_PART_LIMIT)
    return false;
  char full[2 + DIRECTORY_PART_LIMIT + 1];
  std::memcpy(full, drive, 2);
  std::memcpy(full + 2, rest.data(), rest.size());
  full[2 + rest.size()] = '\0';
  return dos_get_file_attributes(full, attributes) == DOS_OK;
}

// "\" + directory + "\" (just "\" for the root) of drive number (1 = A:).
// Returns the DOS error.
uint16_t current_directory_of(uint8_t drive_number, char* out, size_t size) {
  char buffer[DOS_DIRECTORY_ROOM] = {};
  uint16_t error = dos_get_current_directory(drive_number, buffer);
  if (error != DOS_OK) return error;
  buffer[DOS_DIRECTORY_ROOM - 1] = '\0';
  set_field(out, size, "\\");
  append_field(out, size, buffer);
  if (buffer[0] != '\0') append_field(out, size, "\\");
  return DOS_OK;
}

// Replaces a path holding "." or ".." by the absolute path DOS reports
// after changing into it; the current drive and that drive's current
// directory are put back whatever happens.
int resolve_dotted_path(Group& group) {
  uint8_t group_drive = static_cast<uint8_t>(group.drive[0] - 'A');
  uint8_t remembered_drive = dos_get_current_drive();
  if (group_drive != remembered_drive) dos_select_disk(group_drive);

  int result = SPEC_OK;
  char remembered[DOS_DIRECTORY_ROOM + 2];
  uint16_t error = current_directory_of(static_cast<uint8_t>(group_drive + 1), remembered, sizeof remembered);
  if (error != DOS_OK) {
    result = error == DOS_INVALID_DRIVE ? SPEC_BAD_DRIVE : SPEC_BAD_PATH;
  } else {
    // DOS changes into a directory named without its trailing backslash,
    // except the root, which is only a backslash.
    char target[2 + PATH_LENGTH];
    std::memcpy(target, group.drive, 2);
    set_field(target + 2, PATH_LENGTH, group.path);
    size_t length = std::strlen(target);
    if (length > 3 && target[length - 1] == '\\') target[length - 1] = '\0';

    if (dos_change_directory(target) != DOS_OK) {
      result = SPEC_BAD_PATH;
    } else {
      char resolved[DOS_DIRECTORY_ROOM + 2];
      if (current_directory_of(static_cast<uint8_t>(group_drive + 1), resolved, sizeof resolved) != DOS_OK ||
          std::strlen(resolved) >= PATH_LENGTH) {
        result = SPEC_BAD_PATH;
      } else {
        set_field(group.path, sizeof group.path, resolved);
      }
      char back[2 + DOS_DIRECTORY_ROOM + 2];
      std::memcpy(back, group.drive, 2);
      set_field(back + 2, sizeof back - 2, remembered);
      length = std::strlen(back);
      if (length > 3) back[length - 1] = '\0';
      dos_change_directory(back);
    }
  }
  if (group_drive != remembered_drive) dos_select_disk(remembered_drive);
  return result;
}

// A directory: the rest is appended to the path and every file in it is
// matched.
int take_directory(Group& group, std::string_view rest) {
  if (rest.size() >= DIRECTORY_REST_LIMIT) return SPEC_BAD_PATH;
  append_field(group.path, sizeof group.path, rest);
  size_t length = std::strlen(group.path);
  if (length == 0 || group.path[length - 1] != '\\') append_field(group.path, sizeof group.path, "\\");
  set_field(group.name_pattern, sizeof group.name_pattern, "*");
  set_field(group.ext_pattern, sizeof group.ext_pattern, ".*");
  return SPEC_OK;
}

// A name pattern with an optional extension pattern.
int take_name(Group& group, std::string_view rest) {
  size_t dot = rest.rfind('.');
  if (dot != std::string_view::npos) {
    group.name_given = 1;
    group.ext_given = 1;
    std::string_view name = rest.substr(0, dot);
    std::string_view ext = rest.substr(dot);
    if (name.empty() || name.size() > static_cast<size_t>(NAME_LENGTH)) return SPEC_BAD_NAME;
    if (ext.size() > static_cast<size_t>(EXT_LENGTH) + 1) return SPEC_BAD_EXTENSION;
    set_field(group.name_pattern, sizeof group.name_pattern, name);
    set_field(group.ext_pattern, sizeof group.ext_pattern, ext);
    return SPEC_OK;
  }
  group.name_given = 1;
  if (rest.empty() || rest.size() > static_cast<size_t>(NAME_LENGTH)) return SPEC_BAD_NAME;
  set_field(group.name_pattern, sizeof group.name_pattern, rest);
  return SPEC_OK;
}

// The long-name view: the last component is a pattern over host names, kept
// as typed; the DOS search lists the whole directory and the list keeps the
// names the pattern matches.
// "*.*" keeps its DOS sense there too: every file, dotted or not.
int take_host_pattern(Group& group, std::string_view rest) {
  if (rest == "*.*") return take_name(group, rest);
  group.name_given = 1;
  if (rest.empty()) return SPEC_BAD_NAME;
  if (rest.size() >= sizeof group.host_pattern) return SPEC_BAD_NAME;
  set_field(group.host_pattern, sizeof group.host_pattern, rest);
  set_field(group.name_pattern, sizeof group.name_pattern, "*");
  set_field(group.ext_pattern, sizeof group.ext_pattern, ".*");
  return SPEC_OK;
}

int take_last_component(Group& group, std::string_view rest) {
  return profile.options.longnames ? take_host_pattern(group, rest) : take_name(group, rest);
}

// Drive, directory and name parts; the patterns are still in the case they
// were typed in.
int split_specification(std::string_view text, Group& group) {
  std::string_view rest = text;
  size_t colon = text.find(':');
  if (colon != std::string_view::npos) {
    group.drive_given = 1;
    if (colon != 1 || !is_ascii_letter(static_cast<uint8_t>(text[0]))) return SPEC_BAD_DRIVE;
    group.drive[0] = text[0];
    group.drive[1] = ':';
    rest = text.substr(2);
  } else {
    group.drive[0] = static_cast<char>('A' + dos_get_current_drive());
    group.drive[1] = ':';
  }
  group.drive[0] = ascii_upper(group.drive[0]);

  uint16_t attributes = 0;
  if (query_attributes(group.drive, rest, &attributes)) group.path_attribute = attributes;
  if ((group.path_attribute & ATTR_DIRECTORY) != 0) return take_directory(group, rest);

  if (rest == "\\") {
    group.path_given = 1;
    group.path_attribute = ATTR_DIRECTORY;
    return take_directory(group, "");
  }

  // The long-name view takes "/" too, as the names it shows are Linux's.
  size_t slash = rest.find_last_of(profile.options.longnames ? "\\/" : "\\");
  if (slash != std::string_view::npos) {
    group.path_given = 1;
    std::string_view last = rest.substr(slash + 1);
    if (last == "." || last == "..") {
      group.path_attribute = ATTR_DIRECTORY;
      return take_directory(group, rest);
    }
    std::string_view directory = rest.substr(0, slash + 1);
    if (directory.size() >= DIRECTORY_PART_LIMIT || last.empty()) return SPEC_BAD_PATH;
    set_field(group.path, sizeof group.path, directory);
    return take_last_component(group, last);
  }

  uint8_t drive_number = static_cast<uint8_t>(ascii_upper(group.drive[0]) - 'A' + 1);
  if (current_directory_of(drive_number, group.path, sizeof group.path) == DOS_INVALID_DRIVE)
    return SPEC_BAD_DRIVE;
  if (rest.empty()) {
    group.path_attribute = ATTR_DIRECTORY;
    return take_directory(group, "");
  }
  return take_last_component(group, rest);
}

}  // namespace

int parse_file_specification(const char* text, size_t length, Group& group) {
  std::memset(&group, 0, sizeof group);
  int result = split_specification(std::string_view(text, length), group);
  if (result != SPEC_OK) return result;
  upper_case(group.drive);
  for (char* c = group.path; *c != '\0'; ++c)
    if (*c == '/') *c = '\\';
  upper_case(group.path);
  upper_case(group.name_pattern);
  upper_case(group.ext_pattern);
  if (std::strchr(group.path, '.') != nullptr) return resolve_dotted_path(group);
  return SPEC_OK;
}

int parse_file_specification(const char* text, Group& group) {
  return parse_file_specification(text, std::strlen(text), group);
}

}  // namespace kivo
