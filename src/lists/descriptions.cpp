// Reading DESCRIPT.ION: attach mode gives a freshly read batch of entries
// the descriptions of its directory's file; merge mode builds the writer's
// merge list.  Also the marking of other levels that show the same
// directory.
//
// Reading changes nothing on disk: no attributes are cleared or set, so that
// listing a directory works on a read-only mount and leaves the file's
// metadata alone.  Lines are matched to entries through an index, so a
// directory of n described files takes linear time.
#include "lists/descriptions.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/description_texts.h"
#include "core/message_codes.h"
#include "dos/dos.h"
#include "lists/description_merge.h"
#include "lists/description_parser.h"
#include "core/state.h"
#include "lists/description_text.h"

namespace kivo {

NewDescriptions new_descriptions;

void reset_new_descriptions() { new_descriptions = NewDescriptions{}; }

bool descriptions_are_utf8(DescriptionForm form) {
  return form == DescriptionForm::UTF8 || (form == DescriptionForm::ASCII && new_descriptions.utf8);
}

namespace {

constexpr uint8_t OPEN_READ_SHARED = 0x40;  // read access, others may read and write
constexpr uint16_t READ_CHUNK = 0xF000;
// Bytes a description file may hold for attaching; a larger file is not a
// description file, and only its first part is read.
constexpr size_t ATTACH_LIMIT = 64u << 20;

// The file named in path_buffer, whole (up to limit bytes).  A read error
// ends the reading as the end of the file would.
bool read_for_attach(std::vector<uint8_t>* bytes) {
  uint16_t handle = 0;
  if (dos_open(session.path_buffer, OPEN_READ_SHARED, &handle) != DOS_OK) return false;
  for (;;) {
    size_t at = bytes->size();
    if (at >= ATTACH_LIMIT) break;
    bytes->resize(at + READ_CHUNK);
    uint16_t done = 0;
    bool failed = dos_read(handle, bytes->data() + at, READ_CHUNK, &done) != DOS_OK;
    bytes->resize(at + done);
    if (failed || done == 0) break;
  }
  dos_close(handle);
  return true;
}

// Renames whose lines have not been moved yet, by entry.
std::unordered_map<Handle, RenamedEntry> renames;
// Entries whose description a failed rewrite left pending.
std::unordered_set<Handle> unwritten;

bool printable_ascii(std::string_view text) {
  for (char ch : text) {
    const auto c = static_cast<uint8_t>(ch);
    if (c < 0x20 || c >= 0x7F) return false;
  }
  return true;
}

// Whether a line's shown text has more than the field's places.
bool goes_beyond_field(std::string_view text, bool utf8) {
  if (text.size() <= DESCRIPTION_LENGTH) return false;
  if (!utf8) return true;
  size_t used = 0;
  for (const std::string& c : description_characters_of(text)) used += c.size();
  return used < text.size();
}

// The description of a line as its entry's field holds it (and, for UTF-8
// text, its kept text): the text that shows, without the program data of
// the extended form.
void take_description(const uint8_t* data, const DescriptionLine& line, bool utf8, Handle entry) {
  FileEntry& e = entry_at(entry);
  const std::string text = description_shown_text(data, line);
  e.description_more = line.error == LINE_OK && (line.continued != 0 || goes_beyond_field(text, utf8)) ? 1 : 0;
  if (!utf8 || line.error != LINE_OK || printable_ascii(text)) {
    shown_description(data, line, e.description);
    return;
  }
  set_utf8_description(entry, e, text);
}

void attach(const uint8_t* data, size_t size, Handle first_entry, bool utf8) {
  DescriptionMatcher matcher(first_entry, MATCH_LISTED_NAMES, description_directory());
  matcher.set_file(data, size);
  DescriptionLine line;
  uint32_t number = 0;
  for (size_t pos = description_bom_length(data, size); pos < size; ++number) {
    pos = parse_description_record(data, size, pos, &line);
    uint32_t slot = 0;
    Handle entry = matcher.find(data, &line, &slot);
    // A file's first line is its line, the one a rewrite updates.
    if (entry == 0 || matcher.claim(slot, number) != DescriptionMatcher::NONE) continue;
    take_description(data, line, utf8, entry);
  }
}

// Reads the open file into the scratch space; false when it does not fit.
bool read_into_scratch(uint16_t handle, uint8_t* scratch, size_t room, size_t* size, bool* read_error) {
  *size = 0;
  *read_error = false;
  for (;;) {
    uint8_t probe = 0;
    uint8_t* into = *size < room ? scratch + *size : &probe;
    size_t left = *size < room ? room - *size : 1;
    uint16_t want = static_cast<uint16_t>(left < READ_CHUNK ? left : READ_CHUNK);
    uint16_t done = 0;
    if (dos_read(handle, into, want, &done) != DOS_OK) {
      *read_error = true;
      return true;
    }
    if (done == 0) return true;
    if (into == &probe) return false;
    *size += done;
  }
}

// A UTF-8 description whose field holds marks can differ from its line in a
// character the field cannot show.
bool marked_text_differs(const MergeList* list, const DescriptionLine& line, Handle entry) {
  if (!descriptions_are_utf8(list->form) || description_text(entry) == nullptr) return false;
  const std::string text = description_shown_text(list->old_bytes, line);
  std::string old_text;
  for (const std::string& c : description_characters_of(text)) old_text += c;
  while (!old_text.empty() && old_text.back() == ' ') old_text.pop_back();
  return old_text != utf8_description(entry, entry_at(entry));
}

}  // namespace

bool record_text_differs(const MergeList& list, const DescriptionRecord& record, Handle entry) {
  if (record.end <= record.start) return false;
  DescriptionLine line;
  parse_description_record(list.old_bytes, list.old_size, record.start, &line);
  return line.error == LINE_OK && marked_text_differs(&list, line, entry);
}

bool same_description(const char a[DESCRIPTION_LENGTH], const char b[DESCRIPTION_LENGTH]) {
  auto norm = [](char c) { return c == '\0' ? ' ' : c; };
  for (int i = 0; i < DESCRIPTION_LENGTH; ++i)
    if (norm(a[i]) != norm(b[i])) return false;
  return true;
}

std::string description_directory() {
  const char* last = std::strrchr(session.path_buffer, '\\');
  if (last == nullptr) return std::string(session.path_buffer, std::strlen(session.path_buffer) >= 2 ? 2 : 0);
  return std::string(session.path_buffer, static_cast<size_t>(last - session.path_buffer) + 1);
}

int build_merge_list(DescriptionMatcher& matcher, MergeList* list) {
  *list = MergeList();
  uint8_t* scratch = far_pointer(scratch_start());
  size_t room = static_cast<size_t>(free_paragraphs()) * PARAGRAPH;
  auto place_records = [&](size_t used) {
    size_t at = (used + PARAGRAPH - 1) / PARAGRAPH * PARAGRAPH;
    list->records = reinterpret_cast<DescriptionRecord*>(scratch + (at < room ? at : room));
    list->capacity = static_cast<uint32_t>(at < room ? (room - at) / sizeof(DescriptionRecord) : 0);
  };

  uint16_t handle = 0;
  if (dos_open(session.path_buffer, OPEN_READ_SHARED, &handle) != DOS_OK) {
    place_records(0);
    // No file is nothing to merge; a file that is there but will not open
    // must not be replaced by one without its lines.
    bool missing = session.last_dos_error == DOS_FILE_NOT_FOUND || session.last_dos_error == DOS_PATH_NOT_FOUND;
    return missing ? MERGE_NO_FILE : ERR_DESCRIPTION_OPEN;
  }
  size_t size = 0;
  bool read_error = false;
  bool fits = read_into_scratch(handle, scratch, room, &size, &read_error);
  dos_close(handle);
  if (read_error) return ERR_DESCRIPTION_OPEN;
  if (!fits || size > 0xFFFFFFFFu) return ERR_NO_MEMORY;
  list->old_bytes = scratch;
  list->old_size = size;
  matcher.set_file(scratch, size);
  list->old_exists = true;
  list->bom = description_bom_length(scratch, size);
  list->form = description_form(scratch, size);
  const bool utf8 = descriptions_are_utf8(list->form);
  place_records(size);

  DescriptionLine line;
  for (size_t pos = list->bom; pos < size;) {
    pos = parse_description_record(scratch, size, pos, &line);
    if (list->count == list->capacity) return ERR_NO_MEMORY;
    uint32_t number = list->count++;
    DescriptionRecord& record = list->records[number];
    std::memset(&record, 0, sizeof record);
    record.start = line.start;
    record.end = line.end;
    if (line.error != LINE_OK) continue;
    uint32_t slot = 0;
    Handle entry = matcher.find(scratch, &line, &slot);
    record.flags = RECORD_UNDERSTOOD;
    std::memcpy(record.name, line.dos_name, sizeof record.name);
    std::memcpy(record.ext, line.dos_ext, sizeof record.ext);
    if (entry == 0 && matcher.has_former_names()) {
      record.entry = matcher.find_former(scratch, &line);
      if (record.entry != 0) record.flags |= RECORD_FORMER;
    }
    const std::string shown = description_shown_text(scratch, line);
    if (utf8 && !printable_ascii(shown)) {
      utf8_description_field(shown, record.description);
    } else {
      shown_description(scratch, line, record.description);
    }
    if (entry == 0) continue;
    record.entry = entry;
    uint32_t owner = matcher.claim(slot, number);
    if (owner != DescriptionMatcher::NONE) {
      // The whole of a changed description is replaced: its other lines go.
      record.flags |= RECORD_DUPLICATE;
      if (list->records[owner].flags & RECORD_CHANGED) record.flags |= RECORD_DROPPED;
      continue;
    }
    const FileEntry& e = entry_at(entry);
    record.flags |= RECORD_MATCHED;
    std::memset(record.name, 0, sizeof record.name + sizeof record.ext);
    std::memcpy(record.name, e.disk_name, sizeof e.disk_name);
    std::memcpy(record.ext, e.disk_ext, sizeof e.disk_ext);
    if (e.description_changed != 0 &&
        (!same_description(e.description, record.description) || marked_text_differs(list, line, entry))) {
      record.flags |= RECORD_CHANGED;
      std::memcpy(record.description, e.description, sizeof record.description);
    }
  }
  return MERGE_OK;
}

bool add_entry_record(MergeList* list, Handle entry) {
  if (list->count == list->capacity) return false;
  DescriptionRecord& record = list->records[list->count++];
  std::memset(&record, 0, sizeof record);
  const FileEntry& e = entry_at(entry);
  std::memcpy(record.name, e.disk_name, sizeof e.disk_name);
  std::memcpy(record.ext, e.disk_ext, sizeof e.disk_ext);
  std::memcpy(record.description, e.description, sizeof record.description);
  record.flags = RECORD_ADDED | RECORD_CHANGED;
  record.entry = entry;
  return true;
}

void note_renamed(Handle entry, const char old_disk_name[8], const char old_disk_ext[3],
                  const std::string& old_host_name) {
  const FileEntry& e = entry_at(entry);
  RenamedEntry note{};
  std::memcpy(note.old_key, old_disk_name, 8);
  std::memcpy(note.old_key + 8, old_disk_ext, 3);
  note.old_host_name = old_host_name;
  std::memcpy(note.new_key, e.disk_name, 8);
  std::memcpy(note.new_key + 8, e.disk_ext, 3);
  auto [it, added] = renames.emplace(entry, note);
  // Renamed again before its line moved: the line still bears the first name.
  if (!added) std::memcpy(it->second.new_key, note.new_key, sizeof note.new_key);
}

const RenamedEntry* renamed_entry(Handle entry) {
  auto it = renames.find(entry);
  if (it == renames.end()) return nullptr;
  const FileEntry& e = entry_at(entry);
  char key[11];
  std::memcpy(key, e.disk_name, 8);
  std::memcpy(key + 8, e.disk_ext, 3);
  return std::memcmp(key, it->second.new_key, sizeof key) == 0 ? &it->second : nullptr;
}

void forget_renamed(Handle entry) {
  renames.erase(entry);
  unwritten.erase(entry);
}
bool any_renamed() { return !renames.empty() || !unwritten.empty(); }

void note_unwritten(const Group& group) {
  for (Handle h = group.first_entry; h != 0; h = entry_at(h).batch_next)
    if (entry_at(h).description_changed != 0) unwritten.insert(h);
}

std::vector<UnwrittenDescription> keep_unwritten_descriptions(const Level& level) {
  std::vector<UnwrittenDescription> kept;
  if (!any_renamed()) return kept;
  for (Handle h = level.first_entry; h != 0; h = entry_at(h).next) {
    const FileEntry& e = entry_at(h);
    const RenamedEntry* note = renamed_entry(h);
    if (e.description_changed == 0 || (note == nullptr && unwritten.count(h) == 0)) continue;
    UnwrittenDescription u{};
    u.group = e.group;
    std::memcpy(u.disk_key, e.disk_name, 8);
    std::memcpy(u.disk_key + 8, e.disk_ext, 3);
    std::memcpy(u.description, e.description, sizeof u.description);
    if (const std::string* text = description_text(h)) u.text = *text;
    u.more = e.description_more;
    u.moved = note != nullptr;
    if (note != nullptr) {
      std::memcpy(u.old_key, note->old_key, sizeof u.old_key);
      u.old_host_name = note->old_host_name;
    }
    kept.push_back(std::move(u));
  }
  return kept;
}

void restore_unwritten_descriptions(Level& level, const std::vector<UnwrittenDescription>& kept) {
  if (kept.empty()) return;
  for (Handle h = level.first_entry; h != 0; h = entry_at(h).next) {
    FileEntry& e = entry_at(h);
    for (const UnwrittenDescription& u : kept) {
      if (u.group != e.group || std::memcmp(u.disk_key, e.disk_name, 8) != 0 ||
          std::memcmp(u.disk_key + 8, e.disk_ext, 3) != 0)
        continue;
      std::memcpy(e.description, u.description, sizeof e.description);
      if (u.text.empty()) {
        forget_description_text(h);
      } else {
        set_description_text(h, u.text);
      }
      e.description_more = u.more;
      e.description_changed = 1;
      e.repaint = 1;
      if (u.moved) note_renamed(h, u.old_key, u.old_key + 8, u.old_host_name);
      unwritten.insert(h);
      break;
    }
  }
}

int read_description_file(Handle first_entry, int group, bool* utf8) {
  if (first_entry != 0) {
    if (utf8 != nullptr) *utf8 = new_descriptions.utf8;
    // A freshly read entry is no renamed one, whatever its handle was.
    if (any_renamed())
      for (Handle h = first_entry; h != 0; h = entry_at(h).batch_next) forget_renamed(h);
    // Into the scratch space, whose pages stay mapped from one list to the
    // next; a file too large for it is read into memory of its own.
    uint16_t handle = 0;
    if (dos_open(session.path_buffer, OPEN_READ_SHARED, &handle) != DOS_OK) return 1;
    uint8_t* scratch = far_pointer(scratch_start());
    size_t room = static_cast<size_t>(free_paragraphs()) * PARAGRAPH;
    size_t size = 0;
    bool read_error = false;
    bool fits = read_into_scratch(handle, scratch, room < ATTACH_LIMIT ? room : ATTACH_LIMIT, &size, &read_error);
    dos_close(handle);
    const uint8_t* data = scratch;
    std::vector<uint8_t> bytes;
    if (!fits) {
      if (!read_for_attach(&bytes)) return 1;
      data = bytes.data();
      size = bytes.size();
    }
    const bool text_utf8 = descriptions_are_utf8(description_form(data, size));
    if (utf8 != nullptr) *utf8 = text_utf8;
    attach(data, size, first_entry, text_utf8);
    return 0;
  }
  const Group& g = level_stack.current_level->groups[group];
  DescriptionMatcher matcher(g.first_entry, MATCH_DISK_NAMES, description_directory());
  MergeList list;
  int result = build_merge_list(matcher, &list);
  return (result == MERGE_NO_FILE || result == ERR_DESCRIPTION_OPEN) ? 1 : 0;
}

// Another level's group of the same directory, by its path or by what it
// really is (a link leads to it too), reads its list again when it is next
// shown.
void mark_other_levels_stale(Level& level, int group) {
  const Group& written = level.groups[group];
  const std::string directory = std::string(written.drive) + written.path;
  for (int i = 0; i < LEVEL_COUNT; ++i) {
    Level& other = level_stack.levels[i];
    if (&other == &level || !level_stack.level_active[i]) continue;
    for (int g = 0; g < other.group_count && g < GROUP_LIMIT; ++g) {
      const Group& o = other.groups[g];
      if (std::strcmp(o.path, written.path) == 0 ||
          dos_same_directory(directory.c_str(), (std::string(o.drive) + o.path).c_str()))
        other.stale_group = static_cast<uint16_t>(g + 1);
    }
  }
}

}  // namespace kivo
