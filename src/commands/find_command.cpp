// Finding by name.  "?" matches one character, or nothing once the name is
// used up; a pattern without "." matches any extension, and "REPORT." only a
// name without one.  The last pattern is kept for "/f =" and is what the
// list screen shows in front of "Not Found".
#include "commands/find_command.h"

#include <cstring>
#include <string_view>

#include "core/char_class.h"
#include "core/message_codes.h"
#include "core/state.h"
#include "core/entries.h"
#include "core/host_names.h"
#include "core/utf8_text.h"
#include "screen/list_screen.h"

namespace kivo {

namespace {

constexpr size_t NAME_POSITIONS = 8;
constexpr size_t EXT_POSITIONS = 3;

// Matches pattern[p ... up to '.' or its end] against part; p is left at the
// '.' or the end.
bool match_part(const char* pattern, size_t& p, const char* part, size_t part_length) {
  size_t n = 0;
  for (; pattern[p] != '\0' && pattern[p] != '.'; ++p) {
    if (pattern[p] == '?') {
      if (n < part_length) ++n;
    } else if (n < part_length && part[n] == pattern[p]) {
      ++n;
    } else {
      return false;
    }
  }
  return n == part_length;
}

}  // namespace

bool build_find_pattern(const char* word, size_t length, char* out) {
  std::memset(out, '?', FIND_PATTERN_LENGTH);
  out[FIND_PATTERN_LENGTH] = '\0';
  size_t i = 0;
  size_t end = 0;  // one past the last position written
  for (size_t written = 0; i < length && word[i] != '.'; ++i) {
    if (word[i] == '*') {
      ++i;
      end = NAME_POSITIONS;
      break;
    }
    if (written == NAME_POSITIONS) return false;
    out[written++] = word[i];
    end = written;
  }
  if (i < length && word[i] != '.') return false;
  if (i < length) {
    const size_t dot = end;
    out[dot] = '.';
    end = dot + 1;
    ++i;
    for (size_t written = 0; i < length; ++i) {
      if (word[i] == '*') {
        ++i;
        end = dot + 1 + EXT_POSITIONS;
        break;
      }
      if (written == EXT_POSITIONS) return false;
      out[dot + 1 + written++] = word[i];
      end = dot + 1 + written;
    }
    if (i < length) return false;
  }
  out[end] = '\0';
  return true;
}

bool find_pattern_matches(const char* pattern, const char* name, const char* ext) {
  size_t p = 0;
  if (!match_part(pattern, p, name, strnlen(name, NAME_POSITIONS))) return false;
  if (pattern[p] == '\0') return true;
  ++p;
  return match_part(pattern, p, ext, strnlen(ext, EXT_POSITIONS));
}

namespace {

// The long-name view: the pattern over the host name, as typed and without
// case; one without a dot also matches the name's stem, so that it finds a
// file whatever its extension, as an 8.3 pattern does.
bool long_name_matches(std::string_view pattern, const FileEntry& e) {
  std::string_view name = host_name_of(e);
  if (utf8_glob_match(pattern, name)) return true;
  size_t dot = name.rfind('.');
  return pattern.find('.') == std::string_view::npos && dot != std::string_view::npos && dot > 0 &&
         utf8_glob_match(pattern, name.substr(0, dot));
}

// A search from the entry typed on, or with "=" alone the last search again
// from the entry after it (after the last, from the first).  keep_pattern
// stores a new pattern in list_screen.find_pattern (false: not a pattern);
// matches tests an entry against the stored one.
template <class KeepPattern, class Matches>
int search(const char* argument, size_t length, Handle entry, KeepPattern keep_pattern, Matches matches) {
  Handle start = entry;
  if (length == 1 && argument[0] == '=') {
    if (list_screen.find_pattern[0] == '\0') return set_entry_message(entry, ERR_TARGET_INVALID);
    start = entry == level_stack.current_level->last_entry ? level_stack.current_level->first_entry
                                                           : next_entry(entry);
  } else if (!keep_pattern()) {
    return set_entry_message(entry, ERR_TARGET_INVALID);
  }
  for (Handle e = start; e != 0; e = next_entry(e)) {
    if (!matches(entry_at(e))) continue;
    view.cursor_entry = view.top_entry = e;
    view.painted_top_entry = 0;
    set_entry_message(entry, 0);
    return 0;
  }
  return set_entry_message(entry, ERR_NOT_FOUND);
}

int find_long_name(const char* argument, size_t length, Handle entry) {
  if (length == 0 || length > LONG_FIND_PATTERN_LENGTH) return set_entry_message(entry, ERR_TARGET_INVALID);
  return search(
      argument, length, entry,
      [&] {
        std::memcpy(list_screen.find_pattern, argument, length);
        list_screen.find_pattern[length] = '\0';
        return true;
      },
      [](const FileEntry& e) { return long_name_matches(list_screen.find_pattern, e); });
}

}  // namespace

int find_command(const char* text, Handle entry) {
  const char* argument = text[0] != '\0' && text[1] != '\0' ? text + 2 : "";
  while (*argument != '\0' && is_blank(static_cast<uint8_t>(*argument))) ++argument;
  size_t length = 0;
  while (!is_blank(static_cast<uint8_t>(argument[length]))) ++length;
  if (profile.options.longnames) return find_long_name(argument, length, entry);
  if (length == 0 || length > FIND_PATTERN_LENGTH) return set_entry_message(entry, ERR_TARGET_INVALID);
  char word[FIND_PATTERN_LENGTH + 1];
  for (size_t k = 0; k < length; ++k) word[k] = ascii_upper(argument[k]);
  word[length] = '\0';

  return search(
      word, length, entry,
      [&] {
        char pattern[FIND_PATTERN_LENGTH + 1];
        if (!build_find_pattern(word, length, pattern)) return false;
        std::memcpy(list_screen.find_pattern, pattern, sizeof pattern);
        return true;
      },
      [](const FileEntry& e) { return find_pattern_matches(list_screen.find_pattern, e.name, e.ext); });
}

}  // namespace kivo
