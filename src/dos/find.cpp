// Find First and Find Next.  Find First takes the directory's names whole
// and current (a fresh read unless the cached table is sure to be current);
// the search then walks that table, reading the metadata as it goes.  The reserved bytes of the find buffer
// hold the search: which table, the next entry (by number), the attribute mask and the
// pattern in directory-entry form, so several searches may run at once in
// different buffers.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "dos/dos.h"
#include "dos/dos_internal.h"
#include "core/host_names.h"
#include "core/records.h"

namespace kivo::dos {
namespace {

constexpr uint8_t SEARCH_MAGIC = 0xD5;
// In the mask byte: a names-only search, whose next is a record, not an entry number.
constexpr uint8_t NAMES_ONLY = 0x80;
constexpr uint8_t ADMITS_ALL = ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY;

struct __attribute__((packed)) SearchState {
  uint8_t magic;
  uint32_t table_id;
  uint32_t next;
  uint8_t mask;
  char pattern[11];
};
static_assert(sizeof(SearchState) <= sizeof(FindBuffer::reserved), "the search fits the reserved bytes");

FindBuffer default_dta;
FindBuffer* dta = &default_dta;

// Hidden, system and directory entries need their bit in the mask; read-only
// and archive never exclude.
bool attribute_allowed(uint8_t attribute, uint8_t mask) {
  return (attribute & (ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY) & ~mask) == 0;
}

void fill_names(FindBuffer* buffer, const DirTable& t, const FcbName dos_name, uint32_t record,
                std::string_view host) {
  std::memset(buffer->name, 0, sizeof buffer->name);
  fcb_to_text(dos_name, buffer->name);
  buffer->host_name_length = static_cast<uint8_t>(std::min(host.size(), sizeof buffer->host_name));
  std::memcpy(buffer->host_name, host.data(), buffer->host_name_length);
  buffer->host_table = t.id;
  buffer->host_record = record;
  buffer->host_name_at = t.whole(record) ? record + RECORD_HEADER - 1 : NO_HOST_NAME_AT;  // its length byte
}

void fill(FindBuffer* buffer, const DirTable& t, const SearchEntry& e) {
  buffer->attribute = e.attribute;
  buffer->time = e.time;
  buffer->date = e.date;
  buffer->whole_size = (e.attribute & ATTR_DIRECTORY) ? 0 : e.size;
  buffer->size = buffer->whole_size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(buffer->whole_size);
  NameRoom room;
  fill_names(buffer, t, e.dos_name, e.record, t.host_name(e.record, room));
  buffer->names_only = 0;
}

// No more matches: the table is let go and the buffer holds no search.
uint16_t end_of_search(FindBuffer* buffer, SearchState& s) {
  release_search_table(s.table_id);
  s.magic = 0;
  std::memcpy(buffer->reserved, &s, sizeof s);
  return fail(DOS_NO_MORE_FILES);
}

// The next match of a names-only search: the table's records in order, no
// metadata read.
uint16_t continue_names(FindBuffer* buffer, SearchState& s, DirTable& t) {
  const uint32_t end = static_cast<uint32_t>(t.records.size());
  // The entry of the record, while the names the read gave are at hand.
  constexpr uint32_t UNKNOWN = UINT32_MAX;
  uint32_t entry = t.read_dos_names && s.next == t.walk_record ? t.walk_entry : UNKNOWN;
  for (uint32_t record = s.next; record < end;
       record = t.next_record(record), entry = entry == UNKNOWN ? UNKNOWN : entry + 1) {
    if (t.gone(record)) continue;
    NameRoom room;
    const std::string_view host = t.host_name(record, room);
    FcbName name;
    if (entry != UNKNOWN) {
      std::memcpy(name, t.read_dos_names.get() + static_cast<size_t>(entry) * 11, 11);
    } else {
      t.dos_name_of(record, host, name);
    }
    if (!fcb_matches(s.pattern, name)) continue;
    buffer->attribute = 0;
    buffer->time = buffer->date = 0;
    buffer->size = 0;
    buffer->whole_size = 0;
    fill_names(buffer, t, name, record, host);
    buffer->names_only = 1;
    s.next = t.next_record(record);
    if (entry != UNKNOWN) {
      t.walk_record = s.next;
      t.walk_entry = entry + 1;
    }
    std::memcpy(buffer->reserved, &s, sizeof s);
    return ok();
  }
  return end_of_search(buffer, s);
}

uint16_t continue_search(FindBuffer* buffer) {
  SearchState s;
  std::memcpy(&s, buffer->reserved, sizeof s);
  if (s.magic != SEARCH_MAGIC) return fail(DOS_NO_MORE_FILES);
  TablePtr t = table_by_id(s.table_id);
  if (!t) return fail(DOS_NO_MORE_FILES);
  if ((s.mask & NAMES_ONLY) != 0) return continue_names(buffer, s, *t);
  for (uint32_t i = s.next;; ++i) {
    const SearchEntry* e = t->search_entry(i);
    if (e == nullptr) break;
    if (e->vanished || t->gone(e->record) || !fcb_matches(s.pattern, e->dos_name) ||
        !attribute_allowed(e->attribute, s.mask))
      continue;
    fill(buffer, *t, *e);
    s.next = i + 1;
    std::memcpy(buffer->reserved, &s, sizeof s);
    return ok();
  }
  return end_of_search(buffer, s);
}

}  // namespace

void reset_find_state() {
  std::memset(&default_dta, 0, sizeof default_dta);
  dta = &default_dta;
}

}  // namespace kivo::dos

namespace kivo {

using namespace dos;

FindBuffer* dos_get_dta() { return dta; }
void dos_set_dta(FindBuffer* buffer) { dta = buffer != nullptr ? buffer : &default_dta; }

namespace {

uint16_t find_first(const char* spec, uint16_t attribute_mask, uint32_t names_only_from) {
  std::memset(dta->reserved, 0, sizeof dta->reserved);
  Resolved r;
  uint16_t e = resolve_path(spec, true, &r);
  if (e != DOS_OK) return fail(e);
  if (r.last.empty()) return fail(DOS_NO_MORE_FILES);
  SearchState s{};
  if (!pattern_to_fcb(r.last, s.pattern)) return fail(DOS_NO_MORE_FILES);
  TablePtr t = search_table(r.host_dir, r.dir_is_root, &e);
  if (!t) return fail(e);
  hold_for_search(t);
  s.magic = SEARCH_MAGIC;
  s.table_id = t->id;
  s.next = 0;
  s.mask = static_cast<uint8_t>(attribute_mask & ~NAMES_ONLY);
  if ((s.mask & ADMITS_ALL) == ADMITS_ALL && t->count >= names_only_from) s.mask |= NAMES_ONLY;
  std::memcpy(dta->reserved, &s, sizeof s);
  return continue_search(dta);
}

}  // namespace

uint16_t dos_find_first(const char* spec, uint16_t attribute_mask) {
  return find_first(spec, attribute_mask, UINT32_MAX);
}

uint16_t dos_find_first_names(const char* spec, uint16_t attribute_mask, uint32_t min_entries) {
  return find_first(spec, attribute_mask, min_entries);
}

uint16_t dos_find_next() { return continue_search(dta); }

void dos_keep_whole_names(bool whole) { keep_whole_names(whole); }

bool dos_search_host_names(const FindBuffer& search, SharedNames* out) {
  TablePtr t = table_by_id(search.host_table);
  // A table whose names share their starts would be held for a sixteenth
  // of them.
  if (!t || !t->whole_names) return false;
  // The records no longer move once read; only their state bytes change,
  // which are no part of a name.
  out->owner = t;
  out->bytes = t->records.data();
  out->size = t->records.size();
  return true;
}

}  // namespace kivo
