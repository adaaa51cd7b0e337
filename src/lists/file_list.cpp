// Building a file list: one DOS directory search per file specification, each
// match turned into a FileEntry of the current level, either replacing the
// level's list or appended to it as one more group.
//
// Results: 0 (also for an empty specification) or a message code:
// ERR_INVALID_PATH, ERR_INVALID_DRIVE, ERR_NO_FILES_SELECTED, ERR_NO_MEMORY
// (no room for another entry), ERR_INVALID_NAME, ERR_INVALID_EXTENSION,
// ERR_GROUP_ALREADY_IN_LIST, ERR_MAXIMUM_GROUPS (nine groups already) or
// ERR_LOGIC (a parser result that should not exist).
#include "lists/file_list.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/message_codes.h"
#include "dos/dos.h"
#include "core/edit_state.h"
#include "lists/background_read.h"
#include "lists/descriptions.h"
#include "lists/group_paths.h"
#include "core/entries.h"
#include "lists/sort.h"
#include "core/char_class.h"
#include "core/host_names.h"
#include "core/state.h"
#include "core/utf8_text.h"

namespace kivo {

namespace {

// Below this, reading the metadata with the names costs less than a frame.
constexpr uint32_t DEFAULT_BACKGROUND_THRESHOLD = 20000;
uint32_t background_threshold = DEFAULT_BACKGROUND_THRESHOLD;

constexpr char DESCRIPTION_FILE[] = "DESCRIPT.ION";
constexpr size_t DESCRIPTION_FILE_LENGTH = sizeof DESCRIPTION_FILE - 1;

int map_parse_result(int result) {
  switch (result) {
    case SPEC_BAD_DRIVE: return ERR_INVALID_DRIVE;
    case SPEC_BAD_PATH: return ERR_INVALID_PATH;
    case SPEC_BAD_NAME: return ERR_INVALID_NAME;
    case SPEC_BAD_EXTENSION: return ERR_INVALID_EXTENSION;
    default: return ERR_LOGIC;
  }
}

uint8_t bcd(unsigned value) { return static_cast<uint8_t>(((value / 10) % 10) << 4 | (value % 10)); }

// drive + path + tail into path_buffer; false when it does not fit.
bool compose_path(const Group& group, const char* tail1, const char* tail2) {
  size_t drive = std::strlen(group.drive);
  size_t path = std::strlen(group.path);
  size_t t1 = std::strlen(tail1);
  size_t t2 = std::strlen(tail2);
  if (drive + path + t1 + t2 >= sizeof session.path_buffer) return false;
  char* out = session.path_buffer;
  std::memcpy(out, group.drive, drive);
  std::memcpy(out += drive, group.path, path);
  std::memcpy(out += path, tail1, t1);
  std::memcpy(out += t1, tail2, t2);
  out[t2] = '\0';
  return true;
}

// Up to limit characters of text into a cleared field of limit + 1 bytes.
void copy_part(char* field, const char* text, size_t limit) {
  for (size_t i = 0; i < limit && text[i] != '\0'; ++i) field[i] = text[i];
}

}  // namespace

void set_entry_metadata(FileEntry& entry, uint8_t attribute, uint16_t date, uint16_t time, uint64_t whole_size) {
  entry.attribute = attribute;
  set_entry_size(entry, (attribute & ATTR_DIRECTORY) != 0 ? DIRECTORY_SIZE_MARK : whole_size);
  entry.year = bcd(((date >> 9) + 80) % 100);
  entry.month = bcd((date >> 5) & 0x0F);
  entry.day = bcd(date & 0x1F);
  entry.hour = bcd(time >> 11);
  entry.minute = bcd((time >> 5) & 0x3F);
  entry.disk_attribute = entry.attribute;
  entry.disk_date[0] = entry.year;
  entry.disk_date[1] = entry.month;
  entry.disk_date[2] = entry.day;
  entry.disk_time[0] = entry.hour;
  entry.disk_time[1] = entry.minute;
}

namespace {

// The match in the find buffer as a work record (list links left at 0).
void convert_match(const FindBuffer& found, const Group& group, uint16_t group_index, FileEntry& work) {
  std::memset(&work, 0, sizeof work);
  std::memcpy(work.drive, group.drive, sizeof work.drive);
  work.group = group_index;

  char name[sizeof found.name + 1];
  std::memcpy(name, found.name, sizeof found.name);
  name[sizeof found.name] = '\0';
  // "." and ".." keep their dots in the name; otherwise the first dot splits.
  char* dot = name[0] == '.' ? nullptr : std::strchr(name, '.');
  if (dot != nullptr) *dot = '\0';
  copy_part(work.name, name, NAME_LENGTH);
  if (dot != nullptr) copy_part(work.ext, dot + 1, EXT_LENGTH);

  std::memcpy(work.disk_name, work.name, sizeof work.disk_name);
  std::memcpy(work.disk_ext, work.ext, sizeof work.disk_ext);
  if (found.names_only != 0) {
    // Its place in the background read is set by the caller.
    work.year = work.disk_date[0] = PENDING_YEAR;
    return;
  }
  set_entry_metadata(work, found.attribute, found.date, found.time, found.whole_size);
}

bool is_description_file(const FileEntry& work) {
  return std::strncmp(work.name, "DESCRIPT", NAME_LENGTH) == 0 && std::strncmp(work.ext, "ION", EXT_LENGTH) == 0;
}

void reset_view(const Level& level) {
  view.cursor_entry = view.top_entry = level.first_entry;
  view.bottom_entry = level.last_entry;
  view.painted_top_entry = 0;
}

// Once a level's entries are released, nothing may keep their handles: the
// next allocation hands them out again.  The group headers themselves stay.
void forget_released_entries(Level& level) {
  for (Group& group : level.groups) group.first_entry = group.last_entry = 0;
  editing.clipboard_entry = 0;
}

// The search takes the DTA for a buffer of its own while it runs and gives
// the caller's back on every way out.
class DtaScope {
 public:
  explicit DtaScope(FindBuffer* buffer) : saved_(dos_get_dta()) { dos_set_dta(buffer); }
  ~DtaScope() { dos_set_dta(saved_); }
  DtaScope(const DtaScope&) = delete;
  DtaScope& operator=(const DtaScope&) = delete;

 private:
  FindBuffer* saved_;
};

// Nothing matched.  In replace mode the list becomes one "." placeholder
// (a line to type the next command on) under the old group headers, with
// the old counters; in add mode nothing changes.
void handle_no_match(Level& level, int mode) {
  if (mode != LIST_REPLACE) return;
  char old_drive[sizeof level.groups[0].drive];
  std::memcpy(old_drive, level.groups[0].drive, sizeof old_drive);
  release_entries(level.first_entry, level.last_entry, level);
  forget_released_entries(level);
  Handle placeholder = allocate_entry(level);
  if (placeholder != 0) {
    FileEntry& e = entry_at(placeholder);
    std::memcpy(e.drive, old_drive, sizeof e.drive);
    e.name[0] = '.';
    set_entry_size(e, DIRECTORY_SIZE_MARK);
  }
  reset_view(level);
}

// The group a specification names, checked against the level it is to
// join: 0, or the message code it is refused with.
int check_specification(const char* text, size_t length, int mode, const Level& level, Group& group) {
  if (mode == LIST_ADD && level.group_count >= GROUP_LIMIT) return ERR_MAXIMUM_GROUPS;

  int parsed = parse_file_specification(text, length, group);
  if (parsed != SPEC_OK) return map_parse_result(parsed);

  // The same directory twice, under its own path or through a link, would
  // give two groups whose edits overwrite each other's description file.
  if (mode == LIST_ADD) {
    const std::string directory = std::string(group.drive) + group.path;
    for (int i = 0; i < level.group_count; ++i) {
      const Group& old = level.groups[i];
      if ((std::strcmp(old.drive, group.drive) == 0 && std::strcmp(old.path, group.path) == 0) ||
          dos_same_directory((std::string(old.drive) + old.path).c_str(), directory.c_str()))
        return ERR_GROUP_ALREADY_IN_LIST;
    }
  }

  // The search specification and, later, the description file's name must
  // both fit the path buffer; a path that leaves no room is refused.
  if (std::strlen(group.drive) + std::strlen(group.path) + DESCRIPTION_FILE_LENGTH >= sizeof session.path_buffer ||
      !compose_path(group, group.name_pattern, group.ext_pattern)) {
    return ERR_INVALID_PATH;
  }
  return 0;
}

// What one search adds to the level: its entries, linked by batch_next, and
// the level's byte total with them.
struct Batch {
  uint32_t count = 0;
  Handle first = 0;
  Handle last = 0;
  uint64_t total = 0;
  bool out_of_memory = false;
  // A names-only search leaves the metadata to a background read: the
  // entries in the order built, and where each stands in the directory.
  std::unique_ptr<EntryMetadataReader> reader;
  std::vector<uint32_t> pending_records;
};

// The first match of the search in session.path_buffer; false when there is
// none.  A names-only search gets its reader here.
bool find_first_match(const Level& level, FindBuffer& found, Batch& batch) {
  const uint32_t names_only_from = sort_reads_metadata(level.sort_key) ? UINT32_MAX : background_threshold;
  dos_keep_whole_names(profile.options.longnames);
  if (dos_find_first_names(session.path_buffer, profile.search_attribute, names_only_from) != DOS_OK) return false;
  if (found.names_only != 0) {
    batch.reader = std::make_unique<EntryMetadataReader>(found);
    // Without the directory open, the names could never get their metadata.
    if (batch.reader->valid()) {
      batch.pending_records.reserve(batch.reader->entries());
    } else {
      batch.reader.reset();
      if (dos_find_first(session.path_buffer, profile.search_attribute) != DOS_OK) return false;
    }
  }
  return true;
}

// Each match from the one in found on, as an entry of the level; false when
// the arena ran out in add mode, where the batch is released again.
bool add_matches(Level& level, int mode, const Group& group, uint16_t group_index, FindBuffer& found,
                 Batch& batch) {
  FileEntry work;
  // The long-name view keeps no copy of the names the directory's table
  // holds anyway.
  SharedNames shared;
  const bool share = profile.options.longnames && dos_search_host_names(found, &shared);
  const uint32_t shared_table = found.host_table;
  do {
    convert_match(found, group, group_index, work);
    if (profile.options.x_dscr && is_description_file(work)) continue;
    if (group.host_pattern[0] != '\0' &&
        !utf8_glob_match(group.host_pattern, std::string_view(found.host_name, found.host_name_length)))
      continue;
    Handle entry = allocate_entry(level);
    if (entry == 0) {
      // A group added in part would stand under no header, and its edits
      // would never be applied: it is refused whole, the level as it was.
      if (mode == LIST_ADD) {
        if (batch.first != 0) release_entries(batch.first, batch.last, level);
        return false;
      }
      // A replaced list keeps what was read, but as the group it is: under
      // the old header it would name, and have its edits applied in, the
      // directory it replaced.
      batch.out_of_memory = true;
      break;
    }
    ++batch.count;
    // Saturated: files past 2^64 bytes together (sparse ones can) must
    // not wrap the level's total to a small number.
    if ((work.attribute & ATTR_DIRECTORY) == 0 &&
        __builtin_add_overflow(batch.total, found.whole_size, &batch.total))
      batch.total = UINT64_MAX;
    if (batch.first == 0) {
      batch.first = entry;
    } else {
      entry_at(batch.last).batch_next = entry;
    }
    batch.last = entry;
    // Every field but the list links, which allocate_entry has set.
    std::memcpy(&entry_at(entry), &work, offsetof(FileEntry, batch_next));
    if (batch.reader) {
      set_entry_size(entry_at(entry), batch.pending_records.size());
      batch.pending_records.push_back(found.host_record);
    }
    // The long-name view shows, sorts and renames by the host name.
    if (share && found.host_name_at != NO_HOST_NAME_AT && found.host_table == shared_table) {
      share_host_name(entry_at(entry), shared, found.host_name_at);
    } else if (profile.options.longnames) {
      set_host_name(entry_at(entry), std::string_view(found.host_name, found.host_name_length));
    }
  } while (dos_find_next() == DOS_OK);
  return true;
}

// The batch becomes the level's group: its descriptions read, the list
// sorted and shown from the top, and a names-only batch's metadata read in
// the background from the first screen on.
int settle_group(Level& level, int mode, Group& group, uint16_t group_index, Batch& batch) {
  level.total_bytes = batch.total;
  group.first_entry = batch.first;
  group.last_entry = batch.last;

  compose_path(group, DESCRIPTION_FILE, "");
  bool utf8 = false;
  read_description_file(batch.first, group_index, &utf8);
  group.descriptions_utf8 = utf8 ? 1 : 0;
  editing.clipboard_entry = 0;

  group_note_host_directory(group);
  if (mode == LIST_REPLACE) level.group_count = 0;
  level.groups[level.group_count] = group;
  ++level.group_count;
  level.entry_count += batch.count;

  view.cursor_entry = level.first_entry;
  if (level.sort_key != 0) sort_list();
  reset_view(level);
  if (batch.reader) {
    start_background_read(std::move(batch.reader), std::move(batch.pending_records), level, group_index);
    // The first screen's metadata at once, so that it never waits for a thread.
    read_entries_now(view.top_entry, display.screen_rows);
    // Every file gone before its metadata could be read (a directory one
    // may list but not search): nothing matched, as a whole read says.
    if (!background_read_running() &&
        (level.group_count <= group_index || level.groups[group_index].first_entry == 0))
      return ERR_NO_FILES_SELECTED;
  }
  return batch.out_of_memory ? ERR_NO_MEMORY : 0;
}

}  // namespace

void set_background_read_threshold(uint32_t entries) {
  background_threshold = entries == 0 ? DEFAULT_BACKGROUND_THRESHOLD : entries;
}

int build_file_list(const char* text, int mode) {
  // A list read in the background is completed first: the new one may
  // replace it, and the two must not be in the middle of one another.
  finish_background_read();
  while (*text != '\0' && is_blank(static_cast<uint8_t>(*text))) ++text;
  // Trailing blanks come with texts cut from blank-padded command lines.
  size_t length = std::strlen(text);
  while (length > 0 && is_blank(static_cast<uint8_t>(text[length - 1]))) --length;
  if (length == 0) return 0;

  Level& level = *level_stack.current_level;
  Group group;
  const int refused = check_specification(text, length, mode, level, group);
  if (refused != 0) return refused;

  const uint32_t old_entry_count = level.entry_count;
  const uint16_t group_index = mode == LIST_ADD ? level.group_count : 0;
  Batch batch;
  batch.total = level.total_bytes;
  {
    FindBuffer find_buffer{};
    const DtaScope search(&find_buffer);
    if (!find_first_match(level, find_buffer, batch)) {
      handle_no_match(level, mode);
      return ERR_NO_FILES_SELECTED;
    }
    if (mode == LIST_REPLACE) {
      release_entries(level.first_entry, level.last_entry, level);
      forget_released_entries(level);
      batch.total = 0;
      level.entry_count = 0;
    }
    if (!add_matches(level, mode, group, group_index, find_buffer, batch)) return ERR_NO_MEMORY;
  }
  if (batch.last != 0) entry_at(batch.last).batch_next = 0;

  if (batch.count == 0) {
    level.entry_count = old_entry_count;
    handle_no_match(level, mode);
    batch.reader.reset();
    return batch.out_of_memory ? ERR_NO_MEMORY : ERR_NO_FILES_SELECTED;
  }
  return settle_group(level, mode, group, group_index, batch);
}

}  // namespace kivo
