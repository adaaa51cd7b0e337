// Substitution codes and synonyms.  A code names a part of the executing
// file's name: d the drive, p the path, n the name, e the dot and extension;
// the command character alone stands for the whole name, built from the
// whole-name template.  For the program's own a, r and l the parts are the
// DOS names of the entry; for the host shell they are the host names behind
// them (the whole name behind an 8.3 alias), each single-quoted when it holds
// anything but the characters a shell never reads specially, and written
// ./-x when it would begin an argument with "-".
//
// An expansion that would not fit its buffer yields nothing at all: a cut
// command or a cut file name is never run.
#include "exec/substitutions.h"

#include <cstring>
#include <string>

#include "core/char_class.h"
#include "core/message_codes.h"
#include "core/state.h"
#include "dos/dos.h"
#include "core/entries.h"

namespace kivo {

namespace {

// Inside an expansion vertical tab and form feed are blanks too.
bool is_expansion_blank(char c) { return is_blank(static_cast<uint8_t>(c)) || c == '\v' || c == '\f'; }

bool is_shell_safe(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::strchr("_./+,:@%-", c) != nullptr && c != '\0';
}

}  // namespace

std::string shell_quoted(const std::string& piece) {
  bool safe = true;
  for (unsigned char c : piece) safe = safe && is_shell_safe(c);
  if (safe) return piece;
  std::string quoted = "'";
  for (char c : piece) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

namespace {

std::string lower_case(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = ascii_lower(c);
  return out;
}

std::string field_text(const char* field, size_t limit) { return std::string(field, strnlen(field, limit)); }

// The four parts of an entry's name, unquoted, in the target's form.
struct NameParts {
  std::string drive;
  std::string path;
  std::string name;
  std::string ext;  // with its dot; empty when there is no extension
};

// The name the file has on disk: after a refused rename the line shows the
// new name, which may be another file's.
NameParts dos_parts(const FileEntry& e, const Group& g) {
  NameParts parts;
  parts.drive = field_text(e.drive, 2);
  parts.path = field_text(g.path, sizeof g.path);
  parts.name = field_text(e.disk_name, sizeof e.disk_name);
  std::string ext = field_text(e.disk_ext, sizeof e.disk_ext);
  if (!ext.empty()) parts.ext = "." + ext;
  return parts;
}

// The host parts: d the drive's root ("" for /), p the directory below it
// with a trailing /, n and e the host name split at its last dot.  A name
// the host does not know (a vanished file, or a file of a vanished
// directory) is taken in lower case, as a new file of that name would be
// created.
NameParts host_parts(const FileEntry& e, const Group& g) {
  NameParts dos = dos_parts(e, g);
  NameParts parts;
  std::string root = dos_drive_root(dos.drive.empty() ? 'C' : dos.drive[0]);
  while (!root.empty() && root.back() == '/') root.pop_back();
  parts.drive = root;

  // A directory the host no longer has gives no host path; then the path
  // the list shows stands in, never "" (on a drive whose root is "/" that
  // would make the file one in the root directory).
  std::string host_dir = dos_host_path((dos.drive + dos.path).c_str());
  if (!host_dir.empty() && host_dir.size() >= root.size() && host_dir.compare(0, root.size(), root) == 0) {
    parts.path = host_dir.substr(root.size());
  } else {
    parts.path = lower_case(dos.path);
    for (char& c : parts.path) {
      if (c == '\\') c = '/';
    }
  }
  if (parts.path.empty() || parts.path.back() != '/') parts.path += '/';

  std::string host_name;
  if (dos.name[0] == '.') {
    host_name = dos.name;  // "." and ".." are what they are on every system
  } else {
    std::string full = dos_host_path((dos.drive + dos.path + dos.name + dos.ext).c_str());
    size_t slash = full.rfind('/');
    host_name =
        full.empty() || slash == std::string::npos ? lower_case(dos.name + dos.ext) : full.substr(slash + 1);
  }
  // A dot file is all name; so is a name whose only dot ends it.
  size_t dot = host_name.rfind('.');
  if (host_name[0] == '.' || dot == std::string::npos || dot + 1 == host_name.size()) {
    parts.name = host_name;
  } else {
    parts.name = host_name.substr(0, dot);
    parts.ext = host_name.substr(dot);
  }
  return parts;
}

class Expansion {
 public:
  Expansion(Handle entry, char* out, int size, SubstitutionTarget target)
      : entry_(entry), out_(out), room_(size > 0 ? size - 1 : 0), target_(target) {}

  int length() const { return length_; }
  bool failed() const { return failed_; }

  // A character of the command text itself.
  void put(char c) {
    note_typed(c);
    put(&c, 1);
  }
  void put_part(char code) { put_piece(part(code)); }
  void put_whole_name() {
    std::string whole;
    for (const char* t = profile.whole_name_template;
         *t != '\0' && t - profile.whole_name_template < WHOLE_NAME_TEMPLATE_LENGTH; ++t) {
      whole += part(ascii_lower(*t));
    }
    put_piece(whole);
  }

 private:
  // A name piece that begins an argument and starts with "-" would be read
  // as options (rm -rf.txt): it is given as ./-rf.txt, the same path
  // relative to whatever directory the command runs in.  The command's own
  // word is left alone: there "-" means no option, and "./" would run a
  // file of the directory instead of a program of the PATH.
  void put_piece(std::string piece) {
    if (piece.empty()) return;
    if (target_ == SUBSTITUTE_FOR_SHELL && word_empty_ && !command_word_ && piece[0] == '-') piece.insert(0, "./");
    const std::string text = quoted(piece);
    put(text.data(), text.size());
    word_empty_ = false;
    command_word_ = false;
  }

  // Follows the shell's words through the typed text, as far as a piece's
  // place needs: whether the word being written has no text yet (quotes
  // alone add none), and whether it is a command's first word.
  void note_typed(char c) {
    if (escaped_) {
      escaped_ = false;
      word_empty_ = command_word_ = false;
      return;
    }
    if (quote_ != '\0') {
      if (c == quote_) {
        quote_ = '\0';
      } else if (c == '\\' && quote_ == '"') {
        escaped_ = true;
      } else {
        word_empty_ = command_word_ = false;
      }
      return;
    }
    if (c == '\\') {
      escaped_ = true;
    } else if (c == '\'' || c == '"') {
      quote_ = c;
    } else if (c != '\0' && std::strchr(";&|(`\n", c) != nullptr) {
      word_empty_ = command_word_ = true;
    } else if (is_expansion_blank(c)) {
      word_empty_ = true;
    } else {
      word_empty_ = command_word_ = false;
    }
  }

  void put(const char* text, size_t n) {
    if (failed_) return;
    if (static_cast<size_t>(length_) + n > static_cast<size_t>(room_)) {
      failed_ = true;
      return;
    }
    std::memcpy(out_ + length_, text, n);
    length_ += static_cast<int>(n);
  }

  std::string quoted(const std::string& piece) const {
    return target_ == SUBSTITUTE_FOR_SHELL ? shell_quoted(piece) : piece;
  }

  // Letters other than d, p, n and e (the template's x and a) add nothing.
  std::string part(char code) {
    if (!have_parts_) {
      const FileEntry& e = entry_at(entry_);
      const Group& g = level_stack.current_level->groups[e.group < GROUP_LIMIT ? e.group : 0];
      parts_ = target_ == SUBSTITUTE_FOR_SHELL ? host_parts(e, g) : dos_parts(e, g);
      have_parts_ = true;
    }
    switch (code) {
      case 'd': return parts_.drive;
      case 'p': return parts_.path;
      case 'n': return parts_.name;
      case 'e': return parts_.ext;
      default: return "";
    }
  }

  Handle entry_;
  char* out_;
  int room_;
  SubstitutionTarget target_;
  int length_ = 0;
  bool failed_ = false;
  bool have_parts_ = false;
  NameParts parts_;
  bool word_empty_ = true;
  bool command_word_ = true;
  char quote_ = '\0';  // the quote the typed text has open
  bool escaped_ = false;
};

bool is_name_code(char c) { return c == 'd' || c == 'p' || c == 'n' || c == 'e'; }

}  // namespace

int expand_substitutions(Handle entry, const char* text, char* out, int size, int mode,
                         SubstitutionTarget target) {
  if (size <= 0) return 0;
  out[0] = '\0';
  if (text == nullptr) text = "";
  while (*text != '\0' && is_blank(static_cast<uint8_t>(*text))) ++text;
  size_t n = std::strlen(text);
  while (n > 0 && is_expansion_blank(text[n - 1])) --n;
  if (n == 0 && mode != -1) return 0;
  if (entry == 0) return 0;

  const char command_char = profile.special_characters[SPECIAL_COMMAND];
  Expansion x(entry, out, size, target);
  bool substituted = false;
  size_t i = 0;
  while (i < n && !x.failed()) {
    if (text[i] != command_char) {
      x.put(text[i++]);
      continue;
    }
    ++i;
    if (i == n || is_expansion_blank(text[i])) {
      x.put_whole_name();  // the blank after it is ordinary text
      substituted = true;
      continue;
    }
    // A group of codes; its first non-code character is ordinary text.
    for (;;) {
      char code = ascii_lower(text[i]);
      if (is_name_code(code)) {
        x.put_part(code);
        substituted = true;
        ++i;
      } else if (code == 'o' && i == 1 && i + 1 < n && is_expansion_blank(text[i + 1])) {
        // "/o cmd": run cmd without the whole name.  Only at the very start:
        // after "/d" of a drive whose host root is "/" nothing has been
        // written either, yet that o is ordinary text.
        substituted = true;
        ++i;
      } else {
        x.put(text[i++]);
        break;
      }
      if (i == n || is_expansion_blank(text[i]) || text[i] == command_char) break;
    }
  }
  if (!substituted && mode != 1) {
    x.put(' ');
    x.put_whole_name();
  }
  if (x.failed()) {
    out[0] = '\0';
    set_entry_message(view.cursor_entry, ERR_SUBSTITUTION_TOO_LONG);
    return 0;
  }
  out[x.length()] = '\0';
  return x.length();
}

const char* apply_synonym(char* command, int size) {
  // The verb handed back: the lower-cased first word or its replacement.
  static char verb[HOST_COMMAND_ROOM + 1];
  verb[0] = '\0';
  if (command == nullptr || size <= 0) return verb;

  const char* start = command;
  while (*start != '\0' && is_blank(static_cast<uint8_t>(*start))) ++start;
  const char* end = start;
  while (!is_blank(static_cast<uint8_t>(*end))) ++end;
  size_t word_length = static_cast<size_t>(end - start);
  if (word_length > HOST_COMMAND_ROOM) word_length = HOST_COMMAND_ROOM;
  for (size_t k = 0; k < word_length; ++k) verb[k] = ascii_lower(start[k]);
  verb[word_length] = '\0';

  for (int k = 0; k < profile.synonym_count && k < SYNONYM_COUNT; ++k) {
    const SynonymEntry& synonym = profile.synonym_table[k];
    if (std::strncmp(synonym.word, verb, sizeof synonym.word) != 0 || word_length >= sizeof synonym.word) continue;
    size_t replacement_length = strnlen(synonym.replacement, sizeof synonym.replacement);
    size_t rest_length = std::strlen(end);
    if (replacement_length + rest_length >= static_cast<size_t>(size)) {
      // Nothing cut is ever run: the command goes, and says why.
      command[0] = '\0';
      verb[0] = '\0';
      set_entry_message(view.cursor_entry, ERR_SUBSTITUTION_TOO_LONG);
      return verb;
    }
    std::memmove(command + replacement_length, end, rest_length + 1);
    std::memcpy(command, synonym.replacement, replacement_length);
    std::memcpy(verb, synonym.replacement, replacement_length);
    verb[replacement_length] = '\0';
    return verb;
  }
  return verb;
}

}  // namespace kivo
