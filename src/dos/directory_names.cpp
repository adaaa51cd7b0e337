// The names of a directory's entries as the host knows them, each with its
// DOS name, read from the directory's table (read afresh when the directory
// changed).  Description files written by other programs name files by
// these host names.
#include <cstring>
#include <string>

#include "dos/dos.h"
#include "dos/dos_internal.h"

namespace kivo {

using namespace dos;

namespace {

// Host names are packed end to end with no separator, and each entry finds its own by offset and
// length. The offset is the buffer's size before the append: "a.txt" then "bc" gives 0 and 5.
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
  // Emptied before anything can fail, so an error never leaves an earlier directory's names
  // behind.
  out->entries.clear();
  out->host_names.clear();
  int drive = 0;
  std::string host;
  std::string dos_form;
  uint16_t e = resolve_directory(dos_directory, &drive, &host, &dos_form);
  if (e != DOS_OK) return fail(e);
  // An empty dos_form means the root, whose table is read without "." and "..".
  TablePtr table = directory_table(host, dos_form.empty(), &e);
  if (!table) return fail(e);
  out->entries.reserve(table->count + table->added.size());
  // A first estimate only: names added since the read are not counted, so the buffer may still
  // grow.
  out->host_names.reserve(table->name_bytes);
  NameRoom room;
  for (uint32_t i = 0, record = 0; i < table->count; ++i, record = table->next_record(record)) {
    std::string_view name = table->host_name(record, room);
    // "." and ".." have no host name of their own to match.
    if (table->gone(record) || name == "." || name == "..") continue;
    FcbName fcb;
    table->dos_name(record, fcb);
    add_name(out, fcb, name);
  }
  // Names added since the read are not among the records. They follow the sorted ones, so the
  // whole list is not in order.
  for (const DirTable::Added& added : table->added) add_name(out, added.dos_name, added.host_name);
  return ok();
}

// Returns 1 for a server alias, 2 for an earlier alias, tried only when the first is not found,
// and 0 for no match or any failure, with host_name then left unchanged.
int dos_other_short_name(const char* dos_directory, std::string_view dos_text, std::string* host_name) {
  FcbName fcb;
  if (!text_to_fcb(dos_text, fcb)) return 0;
  int drive = 0;
  std::string host;
  std::string dos_form;
  uint16_t e = resolve_directory(dos_directory, &drive, &host, &dos_form);
  if (e != DOS_OK) return 0;
  TablePtr table = directory_table(host, dos_form.empty(), &e);
  if (!table) return 0;
  uint32_t record = table->find_server_alias(fcb);
  int kind = 1;
  if (record == NO_RECORD) {
    record = table->find_earlier_alias(fcb);
    kind = 2;
  }
  if (record == NO_RECORD) return 0;
  NameRoom room;
  *host_name = std::string(table->host_name(record, room));
  return kind;
}

// Failure counts as unknowable. A readable NTFS directory can too: from 4096 entries on, when no
// sampled name has a short name.
bool dos_directory_short_names_unknowable(const char* dos_directory) {
  int drive = 0;
  std::string host;
  std::string dos_form;
  uint16_t e = resolve_directory(dos_directory, &drive, &host, &dos_form);
  if (e != DOS_OK) return true;
  TablePtr table = directory_table(host, dos_form.empty(), &e);
  return !table || table->short_names_unknowable;
}

// Unlike the check above, failure here answers false.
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
