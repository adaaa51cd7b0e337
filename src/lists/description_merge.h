// The merge list: the old DESCRIPT.ION of a group and one record per line of
// it, matched with the group's entries, held in the arena's scratch space for
// the length of one rewrite; then one record for each entry that needs a
// line and had none.  Shared by the reader's merge mode and the writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "lists/description_match.h"
#include "lists/description_parser.h"
#include "core/records.h"

namespace kivo {

// What became of a record's line.
enum DescriptionRecordFlag : uint8_t {
  RECORD_UNDERSTOOD = 0x01,  // the line was parsed; name, ext, description hold it
  RECORD_MATCHED = 0x02,     // the line is its entry's (first) line
  RECORD_DUPLICATE = 0x04,   // a later line for an entry that has one already
  RECORD_CHANGED = 0x08,     // the entry's description replaces the line
  RECORD_DROPPED = 0x10,     // written no more (a duplicate of a changed one)
  RECORD_ADDED = 0x20,       // no old line: made for an entry
  RECORD_FORMER = 0x40,      // no entry's line, but under a renamed entry's former name (entry)
};

// One line of the merge list, 64 bytes (4 paragraphs).
struct DescriptionRecord {
  char name[8];  // zero-filled
  char ext[3];
  char description[40];
  uint8_t flags;
  uint32_t start;  // the line's bytes in the old file (continuation lines
  uint32_t end;    // included); 0, 0 for an added record
  Handle entry;    // 0 when no entry of the group claims the line
};
static_assert(sizeof(DescriptionRecord) == 64, "a merge-list record is 4 paragraphs");

struct MergeList {
  const uint8_t* old_bytes = nullptr;  // the old file, in the scratch space
  size_t old_size = 0;
  bool old_exists = false;
  size_t bom = 0;                                 // length of its byte-order mark
  DescriptionForm form = DescriptionForm::ASCII;  // what its bytes say it is written in
  DescriptionRecord* records = nullptr;
  uint32_t count = 0;
  uint32_t capacity = 0;
};

constexpr int MERGE_OK = 0;
constexpr int MERGE_NO_FILE = 1;

// Reads the file named in path_buffer into the scratch space and builds the
// merge list against the entries the matcher indexes (a group's, by their
// names on disk).  Returns MERGE_OK, MERGE_NO_FILE
// (the list is empty), ERR_NO_MEMORY when the file and its records do not
// fit, or ERR_DESCRIPTION_OPEN when the file exists but cannot be read.  Entries are not changed.
int build_merge_list(DescriptionMatcher& matcher, MergeList* list);

// Adds a record for an entry; false when the list is full.
bool add_entry_record(MergeList* list, Handle entry);

// Whether a UTF-8 entry's description differs from a record's line in a
// character its field cannot show (both fields hold the mark there).
bool record_text_differs(const MergeList& list, const DescriptionRecord& record, Handle entry);

// Two descriptions the same as the list shows them (a zero byte is a blank,
// trailing blanks do not count).
bool same_description(const char a[40], const char b[40]);

// Renames noted by note_renamed, until the entry's group is rewritten.
struct RenamedEntry {
  char old_key[11];  // the DOS name before the rename, 8 + 3 zero-filled
  std::string old_host_name;
  char new_key[11];  // the name it was renamed to, to tell a reused handle
};
// The note of a renamed entry whose name on disk is still the one it was
// renamed to; null otherwise.
const RenamedEntry* renamed_entry(Handle entry);
void forget_renamed(Handle entry);
bool any_renamed();

// The drive and path of path_buffer's file, up to its last backslash.
std::string description_directory();

}  // namespace kivo
