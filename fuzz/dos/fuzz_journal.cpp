// Fuzz target for the undo journal's parser (both versions): any bytes must
// parse without a fault; every record it returns is one a writer could give
// (names that stay in their directory, directory indices already named,
// times and modes in range), and encoding the records again, with the
// owner, gives a journal that parses to the same records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dos/journal_format.h"

using namespace kivo;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const JournalParse parsed = parse_journal(data, size);
  check(parsed.error == JournalError::NONE || parsed.error_offset <= size);
  uint32_t directories = 0;
  std::string again = std::string(JOURNAL_MAGIC) + encode_journal_owner(parsed.owner);
  for (const JournalRecord& r : parsed.records) {
    if (r.kind == JournalKind::DIRECTORY) {
      check(!r.path.empty() && r.path[0] == '/');
      ++directories;
    } else if (r.kind != JournalKind::COMMAND) {
      check(r.directory < directories && journal_name_valid(r.path));
      check(r.mtime_nanoseconds < 1000000000u && r.new_mtime_nanoseconds < 1000000000u && r.mode <= 07777);
      check(r.birth_nanoseconds < 1000000000u && r.outcome.mode <= 07777);
      check(r.outcome.birth_nanoseconds < 1000000000u);
      check(r.legacy == (parsed.version == 1));
      if (r.kind == JournalKind::RENAME) check(r.to_directory < directories && journal_name_valid(r.new_name));
    }
    again += encode_journal_record(r);
  }
  const JournalParse reparsed = parse_journal(reinterpret_cast<const uint8_t*>(again.data()), again.size());
  check(reparsed.error == JournalError::NONE && reparsed.records.size() == parsed.records.size());
  for (size_t i = 0; i < parsed.records.size(); ++i) {
    check(encode_journal_record(reparsed.records[i]) == encode_journal_record(parsed.records[i]));
  }
  return 0;
}
