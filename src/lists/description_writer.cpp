// Writing DESCRIPT.ION when changes are applied: the group's old file is
// read into the merge list, every line is matched with its entry, and the
// new file is made from it in the old file's order, followed by lines for
// entries that had none.  What kivo did not change is written back byte for
// byte: lines it cannot parse, lines of files outside the list, and the
// lines of unchanged files with their long descriptions, continuation lines,
// line ends and byte-order mark.  A changed description replaces what the
// field showed (its first 40 characters): the old line's text beyond them
// and its continuation lines stay as they were, and a description blanked
// in the field removes the file's line, continuation lines and duplicates
// included.  Lines kivo makes end as the file's lines end (CR LF or LF),
// under the host name as it is spelt on disk.
//
// Merge mode (the list shows part of the directory) keeps every line no
// entry claims.  Replace mode drops those only when no file of that name is
// left in the directory, so a file hidden from the list by the search
// attributes keeps its line; and never in a file with binary bytes, which
// was not written as lines at all.
//
// A code page 437 file that would read back as UTF-8 (its last byte that
// UTF-8 cannot hold went with a dropped or edited line, and what is left
// from 80h up happens to be well-formed UTF-8) ends with a line of one FFh,
// the code page's no-break space: it names no file and has no description,
// so every reader passes over it, and it keeps the other lines meaning what
// they meant, to kivo and to any program that tells the forms apart by their
// bytes.
//
// The new file replaces the old one only when it is complete (a temporary
// file renamed over it); any failure leaves the old file and the pending
// descriptions as they were.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/char_class.h"
#include "core/message_codes.h"
#include "dos/dos.h"
#include "lists/description_merge.h"
#include "lists/descriptions.h"
#include "core/entries.h"
#include "core/state.h"
#include "lists/description_text.h"

namespace kivo {

namespace {

constexpr uint16_t DESCRIPTION_ATTRIBUTES = ATTR_HIDDEN | ATTR_ARCHIVE;  // 22h
constexpr uint16_t FULL_SEARCH = 0x37;
constexpr size_t WRITE_CHUNK = 4096;
constexpr char DESCRIPTION_FILE[] = "DESCRIPT.ION";

bool compose_description_path(const Group& group) {
  size_t drive = std::strlen(group.drive);
  size_t path = std::strlen(group.path);
  if (drive + path + sizeof DESCRIPTION_FILE > sizeof session.path_buffer) return false;
  std::memcpy(session.path_buffer, group.drive, drive);
  std::memcpy(session.path_buffer + drive, group.path, path);
  std::memcpy(session.path_buffer + drive + path, DESCRIPTION_FILE, sizeof DESCRIPTION_FILE);
  return true;
}

// The description as written: trailing blanks and zero bytes dropped, zero
// bytes inside it as blanks.  Empty means no line.
std::string written_description(const char description[DESCRIPTION_LENGTH]) {
  size_t n = DESCRIPTION_LENGTH;
  while (n > 0 && (description[n - 1] == ' ' || description[n - 1] == '\0')) --n;
  std::string text(description, n);
  for (char& c : text)
    if (c == '\0') c = ' ';
  return text;
}

bool holds_blank(std::string_view name) { return name.find_first_of(" \t") != std::string_view::npos; }

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_upper(c);
  return out;
}

// The name an entry's line is written under: its host name as spelt on disk
// (its DOS name when they are the same, or for a dot file, whose DOS name
// lacks the dot), so that other programs, which compare names with case,
// find the line; quoted when it holds a blank.  A
// host name that a line cannot hold as it is takes the escaped form, never
// the alias: an alias rehashed for a clash changes when the other file goes,
// and the line would then describe whichever file takes it next.
std::string line_name(const FileEntry& entry, DescriptionMatcher& matcher) {
  std::string dos = disk_name_text(entry);
  if (dos.empty() || dos[0] == '.') return dos;
  std::string_view host = matcher.host_name_of(dos);
  if (host.empty() || host == dos) return dos;
  if (needs_escaped_name(host)) return '"' + escape_host_name(host) + '"';
  if (!holds_blank(host)) return std::string(host);
  std::string quoted(1, '"');
  quoted.append(host.data(), host.size());
  quoted += '"';
  return quoted;
}

class Output {
 public:
  // The line end of the lines kivo makes: the old file's own.
  std::string eol = "\n";
  // A line kivo writes.  Nothing for an empty description.
  void entry_line(const std::string& name, const std::string& description) {
    if (description.empty()) return;
    separate();
    bytes_ += name;
    bytes_ += ' ';
    bytes_ += description;
    bytes_ += eol;
  }
  // A changed line: the name and its new text, then the old line's bytes
  // from end on (its line end and continuation lines).
  void changed_line(const std::string& name, const std::string& text, const uint8_t* data, uint32_t from,
                    uint32_t end) {
    separate();
    bytes_ += name;
    bytes_ += ' ';
    bytes_ += text;
    if (from == end) {
      bytes_ += eol;
    } else {
      bytes_.append(reinterpret_cast<const char*>(data) + from, end - from);
    }
  }
  // A line moved to a new name: the name, then the old line's bytes from
  // the blank after its old name on, continuation lines and line ends as
  // they were.
  void moved_line(const std::string& name, const uint8_t* data, uint32_t from, uint32_t end) {
    separate();
    bytes_ += name;
    bytes_.append(reinterpret_cast<const char*>(data) + from, end - from);
  }
  // The line that keeps a code page 437 file from reading as UTF-8.
  void code_page_mark() {
    separate();
    bytes_ += '\xFF';
    bytes_ += eol;
  }
  void verbatim(const uint8_t* data, uint32_t start, uint32_t end) {
    separate();
    bytes_.append(reinterpret_cast<const char*>(data) + start, end - start);
  }
  std::string& bytes() { return bytes_; }

 private:
  // An old last line without its line feed gets one when more follows; one
  // that ended in a lone CR gets the LF alone, since that CR was its line
  // end and would otherwise join its description.
  void separate() {
    if (bytes_.empty() || bytes_.back() == '\n') return;
    if (bytes_.back() == '\r') {
      bytes_ += '\n';
    } else {
      bytes_ += eol;
    }
  }
  std::string bytes_;
};

// Bytes no text file holds (TAB, LF, CR, the ^D some programs end a multi-
// line description with, and the ^Z of old DOS editors aside).  Such a file
// is not what kivo writes; none of its lines is dropped.
bool looks_binary(const uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    uint8_t c = data[i];
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != 0x04 && c != 0x1A) return true;
  }
  return false;
}

// An entry's description in the file's form: UTF-8 text, or code page 437
// bytes.  A file is never written half in one and half in the other.
std::string description_for_file(Handle entry, const char field[DESCRIPTION_LENGTH], bool utf8) {
  if (utf8) return utf8_description(entry, entry_at(entry));
  char bytes[DESCRIPTION_LENGTH];
  cp437_description(field, bytes);
  return written_description(bytes);
}

bool needs_added_record(const FileEntry& e, DescriptionMatcher& matcher, bool merge) {
  // The entry's own test first: asking the matcher indexes every entry,
  // which an Enter of renames without descriptions need never do.
  if (merge ? e.description_changed == 0 : written_description(e.description).empty()) return false;
  return matcher.owner_of(matcher.slot_of(e)) == DescriptionMatcher::NONE;
}

// A line written under the 8.3 alias of a file whose host name takes the
// escaped form moves to that form, the rest of its bytes as they were: the
// alias may later be another file's.
bool rekeyed_alias_line(const MergeList& list, const DescriptionRecord& r, DescriptionMatcher& matcher,
                        Output& out) {
  if ((r.flags & RECORD_MATCHED) == 0 || r.entry == 0) return false;
  const FileEntry& entry = entry_at(r.entry);
  std::string dos = disk_name_text(entry);
  std::string_view host = matcher.host_name_of(dos);
  if (host.empty() || !needs_escaped_name(host)) return false;
  DescriptionLine line;
  parse_description_record(list.old_bytes, list.old_size, r.start, &line);
  if (line.error != LINE_OK || line.quoted) return false;
  std::string_view written(reinterpret_cast<const char*>(list.old_bytes) + line.name_start, line.name_length);
  if (upper(written) != dos) return false;
  out.moved_line(line_name(entry, matcher), list.old_bytes, line.text_start - 1, r.end);
  return true;
}

// How the old file ends its lines: CR LF when its first line does.
std::string file_line_end(const MergeList& list) {
  const void* lf = list.old_size == 0 ? nullptr : std::memchr(list.old_bytes, '\n', list.old_size);
  if (lf == nullptr) return "\n";
  const auto* at = static_cast<const uint8_t*>(lf);
  return at > list.old_bytes && at[-1] == '\r' ? "\r\n" : "\n";
}

// The places (characters, or code page 437 bytes) the field shows of a text.
size_t shown_places(std::string_view text, bool utf8) {
  return utf8 ? description_characters_of(text).size() : std::min<size_t>(text.size(), DESCRIPTION_LENGTH);
}

// The bytes of text past what the field shows.
std::string_view beyond_field(std::string_view text, bool utf8) {
  if (!utf8) return text.size() > DESCRIPTION_LENGTH ? text.substr(DESCRIPTION_LENGTH) : std::string_view();
  size_t used = 0;
  for (const std::string& c : description_characters_of(text)) used += c.size();
  return used < text.size() ? text.substr(used) : std::string_view();
}

// An edited description on its old line: the new text in place of what
// the field showed, then whatever the field did not show.  A blanked field
// removes the line.
void write_changed(const MergeList& list, const DescriptionRecord& r, const std::string& name,
                   const std::string& shown, bool utf8, Output& out) {
  if (shown.empty()) return;
  DescriptionLine line;
  if ((r.flags & RECORD_ADDED) != 0 || r.end <= r.start) {
    out.entry_line(name, shown);
    return;
  }
  parse_description_record(list.old_bytes, list.old_size, r.start, &line);
  if (line.error != LINE_OK) {
    out.entry_line(name, shown);
    return;
  }
  // What the field showed is replaced; the text it did not show, and the
  // program data of the extended form, stay as they were.
  std::string_view old(reinterpret_cast<const char*>(list.old_bytes) + line.text_start, line.text_length);
  const std::string old_shown = description_shown_text(list.old_bytes, line);
  const size_t shown_in_field = old_shown.size() - beyond_field(old_shown, utf8).size();
  const uint32_t field_end = description_raw_length(list.old_bytes, line, shown_in_field);
  const uint32_t data_start = std::max(description_data_start(list.old_bytes, line), field_end);
  std::string_view rest = old.substr(field_end, data_start - field_end);
  // The line breaks the edit did not touch stay line breaks.
  std::string new_shown = shown;
  std::string text = keep_line_breaks(std::string_view(old_shown).substr(0, shown_in_field),
                                      description_line_breaks(list.old_bytes, line), &new_shown);
  if (!rest.empty()) {
    // The rest follows the field's last place, as it did.
    text.append(DESCRIPTION_LENGTH - std::min<size_t>(shown_places(new_shown, utf8), DESCRIPTION_LENGTH), ' ');
    text.append(rest.data(), rest.size());
  }
  text.append(old.substr(data_start));
  out.changed_line(name, text, list.old_bytes, line.text_start + line.text_length, r.end);
}

// The first line under each renamed entry's former name, by entry.
using FormerLines = std::unordered_map<Handle, const DescriptionRecord*>;

void compose(const MergeList& list, DescriptionMatcher& matcher, const FormerLines& formers, bool merge, bool utf8,
             Output& out) {
  bool keep_unclaimed = merge || looks_binary(list.old_bytes, list.old_size);
  for (uint32_t i = 0; i < list.count; ++i) {
    const DescriptionRecord& r = list.records[i];
    bool keep = false;
    if ((r.flags & RECORD_CHANGED) != 0) {
      // A renamed file whose description is still its old line's takes that
      // whole line along; one edited too keeps what the field did not show
      // of its old line.
      const std::string name = line_name(entry_at(r.entry), matcher);
      const std::string text = description_for_file(r.entry, r.description, utf8);
      const DescriptionRecord* old_line = &r;
      auto former = formers.find(r.entry);
      if (former != formers.end()) {
        const DescriptionRecord& old = *former->second;
        DescriptionLine line;
        parse_description_record(list.old_bytes, list.old_size, old.start, &line);
        if (matcher.find_former(list.old_bytes, &line) == r.entry) {
          if (same_description(r.description, old.description) && !record_text_differs(list, old, r.entry) &&
              !text.empty()) {
            out.moved_line(name, list.old_bytes, line.text_start - 1, old.end);
            continue;
          }
          old_line = &old;
        }
      }
      write_changed(list, *old_line, name, text, utf8, out);
      continue;
    }
    if (rekeyed_alias_line(list, r, matcher, out)) continue;
    // The order of the tests matters (a duplicate's own rule comes before
    // keep_unclaimed), so two branches keep alike.
    // NOLINTNEXTLINE(bugprone-branch-clone)
    if ((r.flags & RECORD_UNDERSTOOD) == 0 || (r.flags & RECORD_MATCHED) != 0) {
      keep = true;
    } else if ((r.flags & RECORD_DUPLICATE) != 0) {
      keep = (r.flags & RECORD_DROPPED) == 0;
    } else if (keep_unclaimed) {
      keep = true;
    } else {
      DescriptionLine line;
      parse_description_record(list.old_bytes, list.old_size, r.start, &line);
      keep = matcher.names_existing_file(list.old_bytes, line);
    }
    if (keep) out.verbatim(list.old_bytes, r.start, r.end);
  }
  // The mark stays with the file's lines; a file that held nothing else
  // keeps it too, so that it is not rewritten for nothing.
  std::string& bytes = out.bytes();
  if (list.bom != 0 && (!bytes.empty() || list.count == 0))
    bytes.insert(0, reinterpret_cast<const char*>(list.old_bytes), list.bom);
}

// The new file through the safe replacement; false after any failure, with
// the old file as it was.
bool write_file(const std::string& bytes) {
  uint16_t handle = 0;
  if (dos_create_replacement(session.path_buffer, DESCRIPTION_ATTRIBUTES, &handle) != DOS_OK) return false;
  for (size_t at = 0; at < bytes.size(); at += WRITE_CHUNK) {
    size_t n = bytes.size() - at < WRITE_CHUNK ? bytes.size() - at : WRITE_CHUNK;
    uint16_t done = 0;
    // A short count is a full disk, even without an error.
    if (dos_write(handle, bytes.data() + at, static_cast<uint16_t>(n), &done) != DOS_OK || done != n) {
      dos_abandon_replacement(handle);
      return false;
    }
  }
  return dos_commit_replacement(handle) == DOS_OK;
}

bool refused_rename(int message) { return message == ERR_INVALID_RENAME || message == ERR_INVALID_NAME; }

// A rewrite that failed: the descriptions it was to write stay pending,
// marked as not written, and its error goes on each of their lines (the
// files concerned) and on the cursor's, unless a line tells of a refused
// rename, which matters more.
int fail_on_cursor(const Group& group, int code) {
  note_unwritten(group);
  for (Handle h = group.first_entry; h != 0; h = entry_at(h).batch_next)
    if (entry_at(h).description_changed != 0 && !refused_rename(entry_at(h).message)) set_entry_message(h, code);
  if (view.cursor_entry != 0 && !refused_rename(entry_at(view.cursor_entry).message))
    set_entry_message(view.cursor_entry, code);
  return code;
}

}  // namespace

int rewrite_description_file(Level& level, int group) {
  Group& g = level.groups[group];
  // A host pattern other than "*" lists part of the directory, whatever the
  // 8.3 patterns say: the lines of the files it left out are kept.
  bool narrower = std::strcmp(g.name_pattern, "*") != 0 || std::strcmp(g.ext_pattern, ".*") != 0 ||
                  (g.host_pattern[0] != '\0' && std::strcmp(g.host_pattern, "*") != 0);
  bool merge = narrower || profile.search_attribute != FULL_SEARCH;
  if (narrower) mark_other_levels_stale(level, group);
  if (!compose_description_path(g)) return fail_on_cursor(g, ERR_DESCRIPTION_WRITE);

  DescriptionMatcher matcher(g.first_entry, MATCH_DISK_NAMES, description_directory());
  bool renamed = false;
  if (any_renamed()) {
    for (Handle h = g.first_entry; h != 0; h = entry_at(h).batch_next) {
      const RenamedEntry* note = renamed_entry(h);
      if (note == nullptr) continue;
      matcher.add_former_name(h, note->old_key, note->old_host_name);
      renamed = true;
    }
  }
  MergeList list;
  int read = build_merge_list(matcher, &list);
  if (read < 0) return fail_on_cursor(g, read);

  FormerLines formers;
  if (renamed) {
    for (uint32_t i = 0; i < list.count; ++i)
      if ((list.records[i].flags & RECORD_FORMER) != 0) formers.emplace(list.records[i].entry, &list.records[i]);
  }
  uint32_t needed = 0;
  for (Handle h = g.first_entry; h != 0; h = entry_at(h).batch_next)
    if (needs_added_record(entry_at(h), matcher, merge)) ++needed;
  if (needed > list.capacity - list.count) return fail_on_cursor(g, ERR_NO_MEMORY);
  for (Handle h = g.first_entry; h != 0; h = entry_at(h).batch_next)
    if (needs_added_record(entry_at(h), matcher, merge)) add_entry_record(&list, h);

  // The file's own form wins; a new file, or one of ASCII alone, takes the
  // form its group's descriptions were read in.
  const bool utf8 =
      list.form == DescriptionForm::ASCII ? g.descriptions_utf8 != 0 : list.form == DescriptionForm::UTF8;
  Output out;
  out.eol = file_line_end(list);
  compose(list, matcher, formers, merge, utf8, out);
  if (!utf8 && description_form(reinterpret_cast<const uint8_t*>(out.bytes().data()), out.bytes().size()) ==
                   DescriptionForm::UTF8)
    out.code_page_mark();
  const std::string& bytes = out.bytes();
  // Nothing changed in the file (or there is no file and nothing to write):
  // the old file stays as it is, untouched.
  bool unchanged = list.old_exists ? bytes.size() == list.old_size &&
                                         std::memcmp(bytes.data(), list.old_bytes, bytes.size()) == 0
                                   : bytes.empty();
  if (!unchanged && !write_file(bytes)) return fail_on_cursor(g, ERR_DESCRIPTION_WRITE);

  for (Handle h = g.first_entry; h != 0; h = entry_at(h).batch_next) {
    if (any_renamed()) forget_renamed(h);  // its move, and its mark of a failed rewrite
    FileEntry& e = entry_at(h);
    if (e.description_changed == 0) continue;
    if (written_description(e.description).empty()) e.description_more = 0;  // its line went
    e.description_changed = 0;
    e.repaint = 1;
  }
  return 0;
}

}  // namespace kivo
