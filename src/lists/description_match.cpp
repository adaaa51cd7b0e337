// The matcher of DESCRIPT.ION lines to entries (see the header): an open-
// addressing index over the batch's 8.3 names, and hash maps over the
// directory's host names, read once and only when a line needs them.
#include "lists/description_match.h"

#include "core/char_class.h"

#include <cstring>
#include <utility>

namespace kivo {

namespace {

constexpr size_t KEY_LENGTH = 11;
constexpr size_t GUESS_AHEAD = 4;

uint32_t key_hash(const char key[KEY_LENGTH]) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < KEY_LENGTH; ++i) {
    h ^= static_cast<uint8_t>(key[i]);
    h *= 16777619u;
  }
  return h ^ (h >> 16);
}

// Written as a DOS name writes itself: upper case, valid characters only.
struct DosWrittenTable {
  bool valid[256] = {};
  DosWrittenTable() {
    for (int c = 'A'; c <= 'Z'; ++c) valid[c] = true;
    for (int c = '0'; c <= '9'; ++c) valid[c] = true;
    for (const char* o = "!#$%&'()-@^_{}~."; *o != '\0'; ++o) valid[static_cast<uint8_t>(*o)] = true;
  }
};
const DosWrittenTable DOS_WRITTEN;

bool written_as_dos_name(std::string_view text) {
  for (char c : text)
    if (!DOS_WRITTEN.valid[static_cast<uint8_t>(c)]) return false;
  return true;
}

// Up to limit bytes of a field that may end early at a zero byte.
void copy_field(char* out, const char* field, size_t limit) {
  for (size_t i = 0; i < limit && field[i] != '\0'; ++i) out[i] = field[i];
}

// "NAME.EXT" (or "NAME", ".", "..") into the index's key.
void key_from_dos_text(std::string_view text, char key[KEY_LENGTH]) {
  std::memset(key, 0, KEY_LENGTH);
  size_t dot = text.empty() || text[0] == '.' ? std::string_view::npos : text.find('.');
  std::string_view stem = text.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  for (size_t i = 0; i < stem.size() && i < 8; ++i) key[i] = stem[i];
  for (size_t i = 0; i < ext.size() && i < 3; ++i) key[8 + i] = ext[i];
}

std::string key_to_dos_text(const char key[KEY_LENGTH]) {
  std::string text;
  for (size_t i = 0; i < 8 && key[i] != '\0'; ++i) text += key[i];
  if (key[0] != '.' && key[8] != '\0') {
    text += '.';
    for (size_t i = 8; i < KEY_LENGTH && key[i] != '\0'; ++i) text += key[i];
  }
  return text;
}

// The line's name looked up by lookup as the host name it writes: as it
// stands, unquoted when quoted, and, for a long name with blanks written
// without quotes, run on to each later blank of what looked like its
// description, the line then taking the longer name.  find() and
// find_former() end with the same search, each in its own names.
template <typename Lookup>
uint32_t find_by_written_name(const uint8_t* data, DescriptionLine* line, Lookup lookup) {
  constexpr uint32_t NONE = DescriptionMatcher::NONE;
  std::string_view name(reinterpret_cast<const char*>(data) + line->name_start, line->name_length);
  uint32_t found = lookup(name);
  std::string unescaped;
  if (found == NONE && line->quoted && unescape_host_name(name, &unescaped)) found = lookup(unescaped);
  if (found == NONE && !line->quoted) {
    const uint8_t* text = data + line->text_start;
    for (uint32_t i = 0; i < line->text_length && found == NONE; ++i) {
      if (text[i] != ' ') continue;
      std::string_view longer(name.data(), line->text_start + i - line->name_start);
      found = lookup(longer);
      if (found != NONE) {
        line->name_length = static_cast<uint32_t>(longer.size());
        line->text_length -= i + 1;
        line->text_start += i + 1;
        line->dos_form = 0;
      }
    }
  }
  return found;
}

}  // namespace

void entry_match_key(const FileEntry& entry, MatchNames names, char key[KEY_LENGTH]) {
  std::memset(key, 0, KEY_LENGTH);
  if (names == MATCH_LISTED_NAMES) {
    copy_field(key, entry.name, 8);
    copy_field(key + 8, entry.ext, 3);
  } else {
    copy_field(key, entry.disk_name, sizeof entry.disk_name);
    copy_field(key + 8, entry.disk_ext, sizeof entry.disk_ext);
  }
}

std::string disk_name_text(const FileEntry& entry) {
  char key[KEY_LENGTH];
  entry_match_key(entry, MATCH_DISK_NAMES, key);
  return key_to_dos_text(key);
}

DescriptionMatcher::DescriptionMatcher(Handle first, MatchNames names, std::string dos_directory)
    : names_(names), directory_(std::move(dos_directory)) {
  for (Handle h = first; h != 0; h = entry_at(h).batch_next) entries_.push_back(h);
  owners_.assign(entries_.size(), 0);
}

void DescriptionMatcher::build_index() {
  size_t capacity = 16;
  while (capacity < entries_.size() * 2) capacity <<= 1;
  index_.assign(capacity, Slot{});
  size_t mask = capacity - 1;
  char key[KEY_LENGTH];
  for (uint32_t position = 0; position < entries_.size(); ++position) {
    entry_match_key(entry_at(entries_[position]), names_, key);
    size_t slot = key_hash(key) & mask;
    for (; index_[slot].used != 0; slot = (slot + 1) & mask)
      if (std::memcmp(key, index_[slot].key, KEY_LENGTH) == 0) break;
    // The names of one directory are unique; should two entries of a batch
    // share one, the first keeps it, as a list scan would.
    if (index_[slot].used != 0) continue;
    std::memcpy(index_[slot].key, key, KEY_LENGTH);
    index_[slot].used = 1;
    index_[slot].position = position;
  }
}

uint32_t DescriptionMatcher::lookup_key(const char key[KEY_LENGTH]) {
  // A few entries on from the last one found ("." and ".." have no line
  // in most files), before the index.
  char guess[KEY_LENGTH];
  for (size_t ahead = 0; ahead < GUESS_AHEAD && next_guess_ + ahead < entries_.size(); ++ahead) {
    auto position = static_cast<uint32_t>(next_guess_ + ahead);
    entry_match_key(entry_at(entries_[position]), names_, guess);
    if (std::memcmp(key, guess, KEY_LENGTH) != 0) continue;
    next_guess_ = position + 1;
    return position;
  }
  if (entries_.empty()) return NONE;
  if (index_.empty()) build_index();
  size_t mask = index_.size() - 1;
  for (size_t slot = key_hash(key) & mask; index_[slot].used != 0; slot = (slot + 1) & mask) {
    if (std::memcmp(key, index_[slot].key, KEY_LENGTH) != 0) continue;
    next_guess_ = index_[slot].position + 1;
    return index_[slot].position;
  }
  return NONE;
}

void DescriptionMatcher::load_host_names() {
  if (host_names_loaded_) return;
  host_names_loaded_ = true;
  // A directory that cannot be read leaves only the 8.3 names to match by.
  if (dos_directory_names(directory_.c_str(), &host_names_) != DOS_OK) return;
  lowered_.assign(host_names_.host_names.begin(), host_names_.host_names.end());
  for (char& c : lowered_) c = ascii_lower(c);
  const char* names = host_names_.host_names.data();
  size_t count = host_names_.entries.size();
  by_host_.reserve(count);
  by_lowered_host_.reserve(count);
  by_dos_text_.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const DosHostName& item = host_names_.entries[i];
    // The first name in host order wins a clash, as it wins the 8.3 name.
    by_host_.emplace(std::string_view(names + item.host_offset, item.host_length), i);
    by_lowered_host_.emplace(std::string_view(lowered_.data() + item.host_offset, item.host_length), i);
    by_dos_text_.emplace(std::string_view(item.dos_name), i);
  }
}

bool DescriptionMatcher::own_name_taken() {
  if (own_name_taken_ < 0) own_name_taken_ = dos_directory_own_name_taken(directory_.c_str()) ? 1 : 0;
  return own_name_taken_ != 0;
}

uint32_t DescriptionMatcher::lookup_host(std::string_view name) {
  load_host_names();
  auto exact = by_host_.find(name);
  if (exact != by_host_.end()) return exact->second;
  std::string folded(name);
  for (char& c : folded) c = ascii_lower(c);
  auto loose = by_lowered_host_.find(folded);
  return loose != by_lowered_host_.end() ? loose->second : NONE;
}

bool DescriptionMatcher::named_exactly(uint32_t host) {
  if (file_ == nullptr) return false;
  if (!exact_names_scanned_) {
    exact_names_scanned_ = true;
    load_host_names();
    named_exactly_.assign(host_names_.entries.size(), 0);
    DescriptionLine line;
    std::string unescaped;
    for (size_t pos = description_bom_length(file_, file_size_); pos < file_size_;) {
      pos = parse_description_record(file_, file_size_, pos, &line);
      if (line.error != LINE_OK) continue;
      std::string_view name(reinterpret_cast<const char*>(file_) + line.name_start, line.name_length);
      auto exact = by_host_.find(name);
      if (exact != by_host_.end()) named_exactly_[exact->second] = 1;
      if (line.quoted && unescape_host_name(name, &unescaped)) {
        exact = by_host_.find(unescaped);
        if (exact != by_host_.end()) named_exactly_[exact->second] = 1;
      }
    }
  }
  return host < named_exactly_.size() && named_exactly_[host] != 0;
}

uint32_t DescriptionMatcher::lookup_host_for_line(std::string_view name) {
  load_host_names();
  auto exact = by_host_.find(name);
  if (exact != by_host_.end()) return exact->second;
  uint32_t loose = lookup_host(name);
  return loose != NONE && named_exactly(loose) ? NONE : loose;
}

Handle DescriptionMatcher::find(const uint8_t* data, DescriptionLine* line, uint32_t* slot) {
  *slot = NONE;
  if (line->error != LINE_OK) return 0;
  std::string_view name(reinterpret_cast<const char*>(data) + line->name_start, line->name_length);
  char key[KEY_LENGTH];
  auto entry_of_host = [&](uint32_t host) -> uint32_t {
    if (host == NONE) return NONE;
    key_from_dos_text(host_names_.entries[host].dos_name, key);
    return lookup_key(key);
  };
  uint32_t found = NONE;
  // A name written as a DOS name writes itself is, when an entry has that
  // DOS name, that entry's file, so it needs no host names: the usual case,
  // and the fast one.  Not so in a directory where a dot file or an alias
  // took an upper-case host name's own DOS name: there the host names come
  // first.
  bool dos_written = line->dos_form && written_as_dos_name(name) && !own_name_taken();
  if (!dos_written) {
    load_host_names();
    auto exact = by_host_.find(name);
    if (exact != by_host_.end()) found = entry_of_host(exact->second);
  }
  if (found == NONE && line->dos_form) {
    std::memcpy(key, line->dos_name, 8);
    std::memcpy(key + 8, line->dos_ext, 3);
    found = lookup_key(key);
    // A name not written as DOS writes one ("Photo.jpg") found its file by
    // the DOS name alone: not when another line names that file as it is.
    if (found != NONE && !dos_written) {
      auto host = by_dos_text_.find(key_to_dos_text(key));
      if (host != by_dos_text_.end() && named_exactly(host->second)) found = NONE;
    }
  }
  if (found == NONE)
    found = find_by_written_name(data, line,
                                 [&](std::string_view n) { return entry_of_host(lookup_host_for_line(n)); });
  if (found == NONE) found = entry_of_host(lookup_other_name(*line));
  if (found == NONE) return 0;
  *slot = found;
  return entries_[found];
}

uint32_t DescriptionMatcher::lookup_other_name(const DescriptionLine& line) {
  if (line.error != LINE_OK || !line.dos_form || std::memchr(line.dos_name, '~', sizeof line.dos_name) == nullptr)
    return NONE;
  char key[KEY_LENGTH];
  std::memcpy(key, line.dos_name, 8);
  std::memcpy(key + 8, line.dos_ext, 3);
  std::string host;
  if (dos_other_short_name(directory_.c_str(), key_to_dos_text(key), &host) == 0) return NONE;
  load_host_names();
  auto it = by_host_.find(host);
  return it == by_host_.end() ? NONE : it->second;
}

void DescriptionMatcher::add_former_name(Handle entry, const char key[KEY_LENGTH], std::string_view host_name) {
  formers_.push_back(Former{entry, std::string(key, KEY_LENGTH), std::string(host_name), {}});
}

// The former names are indexed when a line is first looked up among them:
// a directory without a DESCRIPT.ION, or one whose lines are all found by
// find(), never needs them.
void DescriptionMatcher::index_formers() {
  for (auto index = static_cast<uint32_t>(formers_indexed_); index < formers_.size(); ++index) {
    Former& former = formers_[index];
    former.lowered = former.host;
    for (char& c : former.lowered) c = ascii_lower(c);
    // A name given twice keeps its first entry, as in the directory.
    former_by_key_.emplace(former.key, index);
    if (!former.host.empty()) {
      former_by_host_.emplace(former.host, index);
      former_by_lowered_host_.emplace(former.lowered, index);
    }
  }
  formers_indexed_ = formers_.size();
}

uint32_t DescriptionMatcher::lookup_former_host(std::string_view name) const {
  auto exact = former_by_host_.find(std::string(name));
  if (exact != former_by_host_.end()) return exact->second;
  std::string folded(name);
  for (char& c : folded) c = ascii_lower(c);
  auto loose = former_by_lowered_host_.find(folded);
  return loose != former_by_lowered_host_.end() ? loose->second : NONE;
}

Handle DescriptionMatcher::find_former(const uint8_t* data, DescriptionLine* line) {
  if (formers_.empty() || line->error != LINE_OK) return 0;
  index_formers();
  std::string_view name(reinterpret_cast<const char*>(data) + line->name_start, line->name_length);
  // In the order find() tries: the exact host name, the DOS name, the host
  // name without case.
  uint32_t found = NONE;
  auto exact = former_by_host_.find(std::string(name));
  if (exact != former_by_host_.end()) found = exact->second;
  if (found == NONE && line->dos_form) {
    char key[KEY_LENGTH];
    std::memcpy(key, line->dos_name, 8);
    std::memcpy(key + 8, line->dos_ext, 3);
    auto it = former_by_key_.find(std::string(key, KEY_LENGTH));
    if (it != former_by_key_.end()) found = it->second;
  }
  if (found == NONE)
    found = find_by_written_name(data, line, [&](std::string_view n) { return lookup_former_host(n); });
  return found == NONE ? 0 : formers_[found].entry;
}

uint32_t DescriptionMatcher::claim(uint32_t slot, uint32_t record) {
  if (slot >= owners_.size()) return NONE;
  if (owners_[slot] != 0) return owners_[slot] - 1;
  owners_[slot] = record + 1;
  return NONE;
}

uint32_t DescriptionMatcher::slot_of(const FileEntry& entry) {
  char key[KEY_LENGTH];
  entry_match_key(entry, names_, key);
  uint32_t slot = lookup_key(key);
  // Another entry of the same name holds the slot: this one is not indexed.
  return (slot != NONE && &entry_at(entries_[slot]) == &entry) ? slot : NONE;
}

uint32_t DescriptionMatcher::owner_of(uint32_t slot) const {
  return (slot < owners_.size() && owners_[slot] != 0) ? owners_[slot] - 1 : NONE;
}

bool DescriptionMatcher::names_existing_file(const uint8_t* data, const DescriptionLine& line) {
  if (line.error != LINE_OK) return false;
  load_host_names();
  std::string_view name(reinterpret_cast<const char*>(data) + line.name_start, line.name_length);
  if (line.dos_form) {
    char key[KEY_LENGTH];
    std::memcpy(key, line.dos_name, 8);
    std::memcpy(key + 8, line.dos_ext, 3);
    if (by_dos_text_.count(key_to_dos_text(key)) != 0) return true;
  }
  if (lookup_host(name) != NONE || lookup_other_name(line) != NONE) return true;
  if (line.dos_form && std::memchr(line.dos_name, '~', sizeof line.dos_name) != nullptr) {
    if (short_names_unknowable_ < 0)
      short_names_unknowable_ = dos_directory_short_names_unknowable(directory_.c_str()) ? 1 : 0;
    if (short_names_unknowable_ != 0) return true;
  }
  std::string unescaped;
  if (line.quoted) return unescape_host_name(name, &unescaped) && lookup_host(unescaped) != NONE;
  const uint8_t* text = data + line.text_start;
  for (uint32_t i = 0; i < line.text_length; ++i) {
    if (text[i] == ' ' &&
        lookup_host(std::string_view(name.data(), line.text_start + i - line.name_start)) != NONE)
      return true;
  }
  return false;
}

std::string_view DescriptionMatcher::host_name_of(std::string_view dos_text) {
  load_host_names();
  auto it = by_dos_text_.find(dos_text);
  if (it == by_dos_text_.end()) return {};
  const DosHostName& item = host_names_.entries[it->second];
  return std::string_view(host_names_.host_names.data() + item.host_offset, item.host_length);
}

}  // namespace kivo
