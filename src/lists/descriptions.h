// Description files (DESCRIPT.ION): read when a directory is listed,
// rewritten when changes are applied.
#pragma once

#include <string>
#include <vector>

#include "core/records.h"
#include "lists/description_parser.h"

namespace kivo {

// How a new DESCRIPT.ION is written.
struct NewDescriptions {
  // The form a new DESCRIPT.ION, or one of ASCII alone, is written in: UTF-8
  // when the terminal takes UTF-8 (the locale, or the u switch), else code
  // page 437.  Set at start-up.
  bool utf8 = false;
};
extern NewDescriptions new_descriptions;
// Puts new_descriptions back (registered with the program-state reset).
void reset_new_descriptions();

// Whether the descriptions of a file of this form are UTF-8 text.
bool descriptions_are_utf8(DescriptionForm form);

// Reads the file named in path_buffer; attach mode with first_entry given,
// which also says in *utf8 (when given) whether the group's descriptions
// are UTF-8 text.  Returns 1 when the file could not be opened, 0
// otherwise.
int read_description_file(Handle first_entry, int group, bool* utf8 = nullptr);
// Writes the group's DESCRIPT.ION from the level's entries, merging when the
// list shows only part of the directory.  Returns 0, or nonzero after putting
// its error on view.cursor_entry's line.
int rewrite_description_file(Level& level, int group);
// Marks every other active level that lists the group's path as stale.
void mark_other_levels_stale(Level& level, int group);
// A rename of the entry's file has succeeded (disk_name and disk_ext hold the
// new name): its line in DESCRIPT.ION still bears the old name (the DOS name,
// or the host name other programs wrote), and the next rewrite of its
// group moves the whole line, text past 40 characters and continuation lines
// included, to the new name unless the description was changed as well.
void note_renamed(Handle entry, const char old_disk_name[8], const char old_disk_ext[3],
                  const std::string& old_host_name);

// Descriptions an Enter was to write and did not: those of a rewrite that
// failed, and the lines of renamed files not moved yet (a command read the
// list again first).  They are what kivo owes DESCRIPT.ION, not edits
// typed: a reading of the list again keeps them pending on their files,
// as "not written yet", and the next Enter writes them.
struct UnwrittenDescription {
  uint16_t group;
  char disk_key[11];  // the file's DOS name on disk, 8 + 3
  char description[DESCRIPTION_LENGTH];
  std::string text;  // its characters (core/description_texts.h); empty: none
  uint8_t more;
  bool moved;  // the old line is still to move to the new name
  char old_key[11];
  std::string old_host_name;
};
// Each entry of the group whose description was to be written is marked
// as not written (a rewrite failed).
void note_unwritten(const Group& group);
std::vector<UnwrittenDescription> keep_unwritten_descriptions(const Level& level);
// After the level is read again: each kept description pending again on
// the entry of its file, with its line's move.
void restore_unwritten_descriptions(Level& level, const std::vector<UnwrittenDescription>& kept);

}  // namespace kivo
