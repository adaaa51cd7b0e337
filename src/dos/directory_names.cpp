// The names of a directory's entries as the host knows them, each with its
// DOS name, read from the directory's table (read afresh when the directory
// changed).  Description files written by other programs name files by
// these host names.
#include <cstring>
#include <string>
#include <unordered_set>

#include "dos/dos.h"
#include "dos/dos_internal.h"

namespace kivo {

using namespace dos;

namespace {

void add_name(DosDirectoryNames* out, const char* fcb, std::string_view host) {
  DosHostName item{};
  fcb_to_text(fcb, item.dos_name);
  item.host_offset = static_cast<uint32_t>(out->host_names.size());
  item.host_length = static_cast<uint32_t>(host.size());
  out->host_names.insert(out->host_names.end(), host.begin(), host.end());
  out->entries.push_back(item);
}

}  // namespace

uint16_t dos_directory_names(const char* dos_directory, DosDirectoryNames* out) {
  out->entries.clear();
  out->host_names.clear();
  int drive = 0;
  std::string host;
  std::string dos_form;
  uint16_t e = resolve_directory(dos_directory, &drive, &host, &dos_form);
  if (e != DOS_OK) return fail(e);
  TablePtr table = directory_table(host, dos_form.empty(), &e);
  if (!table) return fail(e);
  out->entries.reserve(table->count + table->added.size());
  out->host_names.reserve(table->records.size());
  for (uint32_t i = 0, record = 0; i < table->count; ++i, record = table->next_record(record)) {
    std::string_view name = table->host_name(record);
    // "." and ".." have no host name of their own to match.
    if (table->gone(record) || name == "." || name == "..") continue;
    FcbName fcb;
    table->dos_name(record, fcb);
    add_name(out, fcb, name);
  }
  for (const DirTable::Added& added : table->added) add_name(out, added.dos_name, added.host_name);
  return ok();
}

uint16_t dos_directory_other_names(const char* dos_directory, DosOtherNames* out) {
  *out = DosOtherNames();
  int drive = 0;
  std::string host;
  std::string dos_form;
  uint16_t e = resolve_directory(dos_directory, &drive, &host, &dos_form);
  if (e != DOS_OK) return fail(e);
  TablePtr table = directory_table(host, dos_form.empty(), &e);
  if (!table) return fail(e);
  // The earlier names are settled as they were: in host order, the first
  // entry keeping a name and later ones taking the next free alias.
  std::unordered_set<std::string> taken;
  taken.reserve(table->count);
  for (uint32_t i = 0, record = 0; i < table->count; ++i, record = table->next_record(record)) {
    std::string_view name = table->host_name(record);
    if (name == "." || name == "..") continue;
    FcbName current;
    table->dos_name(record, current);
    FcbName fcb;
    alias_dos_name(name, 0, fcb);
    if (server_gives_alias(name) && std::memcmp(fcb, current, 11) != 0 && !table->gone(record))
      add_name(&out->server, fcb, name);
    FcbName base;
    earlier_base_dos_name(name, base);
    std::memcpy(fcb, base, 11);
    for (uint32_t attempt = 0; taken.count(std::string(fcb, 11)) != 0; ++attempt) {
      earlier_alias_dos_name(name, attempt, fcb);
      if (std::memcmp(fcb, base, 11) == 0) earlier_alias_dos_name(name, ++attempt, fcb);
    }
    taken.emplace(fcb, 11);
    if (std::memcmp(fcb, current, 11) != 0 && !table->gone(record)) add_name(&out->earlier, fcb, name);
  }
  return ok();
}

bool dos_directory_short_names_unknowable(const char* dos_directory) {
  int drive = 0;
  std::string host;
  std::string dos_form;
  uint16_t e = resolve_directory(dos_directory, &drive, &host, &dos_form);
  if (e != DOS_OK) return true;
  TablePtr table = directory_table(host, dos_form.empty(), &e);
  return !table || table->short_names_unknowable;
}

bool dos_directory_own_name_taken(const char* dos_directory) {
  int drive = 0;
  std::string host;
  std::string dos_form;
  uint16_t e = resolve_directory(dos_directory, &drive, &host, &dos_form);
  if (e != DOS_OK) return false;
  TablePtr table = directory_table(host, dos_form.empty(), &e);
  return table && table->own_name_taken;
}

}  // namespace kivo
