// Which file a DESCRIPT.ION line describes: an index over one batch of
// entries (a group's read, chained by batch_next), so that attaching or
// merging a file of n lines to n entries takes linear time, and the host
// names of the directory, so that lines other programs wrote under a file's
// long name find the file behind its 8.3 alias.
//
// A line's name is tried, in order, as the exact host name of a file, as a
// DOS name (upper-cased), as a host name without regard to case, and (for a
// long name written without quotes) as a host name holding blanks that runs
// into what looked like the description; a quoted name in the escaped form
// (description_parser.h) is tried as the host name it stands for.  Last, a
// name in 8.3 form with a '~' is tried as one of the other short names a
// file is known by: the alias a file server gives it (a line a client wrote
// over a share), then the alias earlier releases gave it.  The host names
// and the other short names are read from the directory only when a line
// needs them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dos/dos.h"
#include "lists/description_parser.h"
#include "core/records.h"

namespace kivo {

// Which names of an entry the index is built on: name and ext as listed
// (attaching, right after the read), or disk_name and disk_ext (writing,
// after renames may have happened).
enum MatchNames { MATCH_LISTED_NAMES, MATCH_DISK_NAMES };

class DescriptionMatcher {
 public:
  // first: the batch's first entry.  dos_directory: drive and path with its
  // trailing backslash.
  DescriptionMatcher(Handle first, MatchNames names, std::string dos_directory);
  // The maps point into the matcher's own buffers.
  DescriptionMatcher(const DescriptionMatcher&) = delete;
  DescriptionMatcher& operator=(const DescriptionMatcher&) = delete;

  // The entry the line describes, or 0.  A long name that ran into the
  // description moves the line's name and text bounds.  *slot names the
  // entry for claim().
  Handle find(const uint8_t* data, DescriptionLine* line, uint32_t* slot);
  // The whole file the lines come from.  A line that names a file only
  // without regard to case (the file "Photo.jpg" for a line of a deleted
  // "photo.jpg") is then not that file's when another line names it as it
  // is spelt: on a store where both names can exist, that line is its own.
  void set_file(const uint8_t* data, size_t size) {
    file_ = data;
    file_size_ = size;
  }
  // An entry's first line is its line; later lines for the same file are
  // duplicates.  claim() gives the entry to the record numbered record and
  // returns NONE, or returns the number of the record that has it already.
  uint32_t claim(uint32_t slot, uint32_t record);
  // The slot of an entry of the batch (for owner_of), NONE if not indexed.
  uint32_t slot_of(const FileEntry& entry);
  // The record that claimed the entry in slot, NONE when none did.
  uint32_t owner_of(uint32_t slot) const;

  // A renamed entry of the batch answers to its former name too (its DOS
  // name and its host name then), for the line that still bears it.  find()
  // does not see these names; find_former() sees only them.
  void add_former_name(Handle entry, const char key[11], std::string_view host_name);
  bool has_former_names() const { return !formers_.empty(); }
  // The renamed entry whose former name the line bears, or 0; moves the
  // line's bounds as find() does.
  Handle find_former(const uint8_t* data, DescriptionLine* line);

  static constexpr uint32_t NONE = 0xFFFFFFFFu;
  // True when the line names a file of the directory that is not in the
  // batch, or may: a short name ('~') where the files may have short names
  // kivo cannot know.
  bool names_existing_file(const uint8_t* data, const DescriptionLine& line);
  // The host name of the file with this DOS name ("NAME.EXT"); empty when the
  // directory has no such file.
  std::string_view host_name_of(std::string_view dos_text);

 private:
  using NameMap = std::unordered_map<std::string_view, uint32_t>;

  uint32_t lookup_key(const char key[11]);
  uint32_t lookup_dos_text(std::string_view dos_text) const;
  uint32_t lookup_host(std::string_view name);
  // lookup_host without the files another line names as they are spelt.
  uint32_t lookup_host_for_line(std::string_view name);
  bool named_exactly(uint32_t host);
  void load_host_names();
  uint32_t lookup_former_host(std::string_view name) const;
  // The host name of the file another short name stands for (see above);
  // NONE when none.
  uint32_t lookup_other_name(const DescriptionLine& line);
  bool own_name_taken();

  MatchNames names_;
  std::string directory_;
  // The batch in order; a slot is a position in it.
  std::vector<Handle> entries_;
  std::vector<uint32_t> owners_;  // record + 1 per position, 0 = unclaimed
  // Lines usually come in the list's order (kivo writes them so), so each
  // lookup first tries the entry after the last one found; the index by
  // name is built only when that guess first fails.
  uint32_t next_guess_ = 0;
  struct Slot {
    char key[11];
    uint8_t used;
    uint32_t position;
  };
  std::vector<Slot> index_;  // open addressing; empty until needed
  void build_index();
  bool host_names_loaded_ = false;
  const uint8_t* file_ = nullptr;
  size_t file_size_ = 0;
  bool exact_names_scanned_ = false;
  std::vector<uint8_t> named_exactly_;  // per host name: a line names it as it is spelt
  int own_name_taken_ = -1;             // not yet asked
  int short_names_unknowable_ = -1;
  DosDirectoryNames host_names_;
  std::string lowered_;  // the host names folded to lower case
  NameMap by_host_;
  NameMap by_lowered_host_;
  NameMap by_dos_text_;  // index into host_names_.entries

  struct Former {
    Handle entry;
    std::string key;  // 11 bytes
    std::string host;
    std::string lowered;
  };
  std::vector<Former> formers_;
  size_t formers_indexed_ = 0;  // formers_ in the maps below
  void index_formers();
  std::unordered_map<std::string, uint32_t> former_by_key_;  // index into formers_
  std::unordered_map<std::string, uint32_t> former_by_host_;
  std::unordered_map<std::string, uint32_t> former_by_lowered_host_;
};

// The 11-byte key of a name and an extension (8 + 3, zero-filled) as the
// index compares them.
void entry_match_key(const FileEntry& entry, MatchNames names, char key[11]);
// "NAME.EXT" of an entry's name on disk ("." and ".." without an extension).
std::string disk_name_text(const FileEntry& entry);

}  // namespace kivo
