// The other short names a directory's entries are known by, for the lines
// other programs wrote under them: the alias a file server gives a file
// that kivo shows by another DOS name, and the alias earlier releases gave
// each file (their whole ordered pass, rehashes included).  Both are
// indexed only when a description line asks, and then once per table: for
// a million names the earlier pass rehashes most of them, which must not
// be paid at every read of the directory's descriptions.
#include <cstring>

#include "dos/dos_internal.h"

namespace kivo::dos {
namespace {

constexpr uint8_t LONG_CODE = 255;

uint32_t name_hash(const char* name) {
  uint32_t h = 2166136261u;
  for (int i = 0; i < 11; ++i) {
    h ^= static_cast<uint8_t>(name[i]);
    h *= 16777619u;
  }
  return h ^ (h >> 15);
}

size_t home(const char* name, size_t slots) {
  return static_cast<size_t>((static_cast<uint64_t>(name_hash(name)) * slots) >> 32);
}

size_t next(size_t slot, size_t slots) { return slot + 1 == slots ? 0 : slot + 1; }

bool dot_entry(std::string_view name) { return name == "." || name == ".."; }

void dot_name(std::string_view name, FcbName out) {
  std::memset(out, ' ', 11);
  std::memcpy(out, name.data(), name.size());
}

// The earlier name of entry i of t, from its code.
void earlier_name(const DirTable& t, uint32_t i, FcbName out) {
  NameRoom room;
  std::string_view host = t.host_name(t.other_names.starts[i], room);
  const uint8_t code = t.other_names.earlier_codes[i];
  if (dot_entry(host)) {
    dot_name(host, out);
  } else if (code == 0) {
    earlier_base_dos_name(host, out);
  } else {
    earlier_alias_dos_name(host, code == LONG_CODE ? t.other_names.earlier_long.at(i) : code - 1u, out);
  }
}

void build(DirTable& t) {
  DirTable::OtherNames& o = t.other_names;
  o.built = true;
  const uint32_t n = t.count;
  o.starts.resize(n);
  for (uint32_t i = 0, record = 0; i < n; ++i, record = t.next_record(record)) o.starts[i] = record;

  // The server's aliases of entries shown by another name.
  NameRoom room;
  o.server_slots.assign(n + n / 2 + 1, 0);
  for (uint32_t i = 0; i < n; ++i) {
    std::string_view host = t.host_name(o.starts[i], room);
    if (dot_entry(host) || !server_gives_alias(host)) continue;
    FcbName alias;
    FcbName current;
    alias_dos_name(host, 0, alias);
    t.dos_name(o.starts[i], current);
    if (std::memcmp(alias, current, 11) == 0) continue;
    size_t slot = home(alias, o.server_slots.size());
    while (o.server_slots[slot] != 0) slot = next(slot, o.server_slots.size());
    o.server_slots[slot] = i + 1;
  }

  // The earlier pass: in host order, the first entry keeps a name, later
  // ones take the next free alias.
  std::vector<char> names(static_cast<size_t>(n) * 11);
  o.earlier_codes.assign(n, 0);
  o.earlier_slots.assign(n + n / 2 + 1, 0);
  const size_t slots = o.earlier_slots.size();
  auto insert = [&](uint32_t i) {
    const char* name = names.data() + static_cast<size_t>(i) * 11;
    for (size_t slot = home(name, slots);; slot = next(slot, slots)) {
      const uint32_t held = o.earlier_slots[slot];
      if (held == 0) {
        o.earlier_slots[slot] = i + 1;
        return true;
      }
      if (std::memcmp(names.data() + static_cast<size_t>(held - 1) * 11, name, 11) == 0) return false;
    }
  };
  for (uint32_t i = 0; i < n; ++i) {
    std::string_view host = t.host_name(o.starts[i], room);
    char* name = names.data() + static_cast<size_t>(i) * 11;
    if (dot_entry(host)) {
      dot_name(host, name);
      insert(i);
      continue;
    }
    FcbName base;
    earlier_base_dos_name(host, base);
    std::memcpy(name, base, 11);
    if (insert(i)) continue;
    for (uint32_t attempt = 0;; ++attempt) {
      earlier_alias_dos_name(host, attempt, name);
      if (std::memcmp(name, base, 11) == 0 || !insert(i)) continue;
      if (attempt + 1 < LONG_CODE) {
        o.earlier_codes[i] = static_cast<uint8_t>(attempt + 1);
      } else {
        o.earlier_codes[i] = LONG_CODE;
        o.earlier_long[i] = attempt;
      }
      break;
    }
  }
}

}  // namespace

uint32_t DirTable::find_server_alias(const FcbName name) {
  if (!other_names.built) build(*this);
  const std::vector<uint32_t>& slots = other_names.server_slots;
  if (slots.empty()) return NO_RECORD;
  for (size_t slot = home(name, slots.size()); slots[slot] != 0; slot = next(slot, slots.size())) {
    const uint32_t record = other_names.starts[slots[slot] - 1];
    FcbName alias;
    NameRoom room;
    alias_dos_name(host_name(record, room), 0, alias);
    if (std::memcmp(alias, name, 11) == 0 && !gone(record)) return record;
  }
  return NO_RECORD;
}

uint32_t DirTable::find_earlier_alias(const FcbName name) {
  if (!other_names.built) build(*this);
  const std::vector<uint32_t>& slots = other_names.earlier_slots;
  if (slots.empty()) return NO_RECORD;
  for (size_t slot = home(name, slots.size()); slots[slot] != 0; slot = next(slot, slots.size())) {
    const uint32_t entry = slots[slot] - 1;
    FcbName earlier;
    earlier_name(*this, entry, earlier);
    if (std::memcmp(earlier, name, 11) != 0) continue;
    const uint32_t record = other_names.starts[entry];
    if (gone(record)) return NO_RECORD;
    // Its earlier name that is its DOS name now is no other name.
    FcbName current;
    dos_name(record, current);
    return std::memcmp(current, name, 11) == 0 ? NO_RECORD : record;
  }
  return NO_RECORD;
}

}  // namespace kivo::dos
