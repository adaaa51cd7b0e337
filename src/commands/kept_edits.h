// What the user typed on a level's lines, kept across a reading of its
// list again.  Reading a list replaces its entries; an undo that reads the
// list it shows would otherwise take with it every edit still pending
// there (a refused rename waiting for another try, a description typed on
// the line after the /u).  The edits are taken by file and given back to
// the entry of that file in the list read again, following the renames
// the reading's cause made.
#pragma once

#include <map>
#include <string>

#include "core/arena.h"
#include "core/records.h"
#include "lists/group_paths.h"

namespace kivo {

struct KeptLine {
  bool name = false;  // a rename is pending: the typed name and extension
  char typed_name[sizeof FileEntry::name] = {};
  char typed_ext[sizeof FileEntry::ext] = {};
  std::string typed_host_name;  // the long-name view's typed name
  bool attribute = false;       // the typed attribute and the disk's then
  uint8_t typed_attribute = 0;
  uint8_t disk_attribute = 0;
  bool date = false;
  uint8_t typed_date[3] = {};
  bool time = false;
  uint8_t typed_time[2] = {};
  bool description = false;
  char typed_description[DESCRIPTION_LENGTH] = {};
  std::string description_text;  // its kept characters (core/description_texts.h); empty: none
  std::string command;           // the command line's text; empty: none
  int16_t message = 0;
  std::string host_path;   // the file's, when kept
  bool long_name = false;  // the list has it by its host name
};

// The lines of a level that hold an edit, a command line or a message, by
// group and the name the list has for the file.  skip_command: an entry whose command line is the
// one running (its line is done with), or 0.
std::map<std::string, KeptLine> keep_level_lines(const Level& level, Handle skip_command);

// The host path a file had before the reading's cause renamed it, by the
// host path it has now; an empty one: the file that had this path went
// away.
using RenamedFrom = std::map<std::string, std::string>;

// Gives the kept lines back to the current level's entries of the same
// files.  A typed attribute keeps the bits the user changed over what the
// disk holds now; a typed name, date, time or description stays as typed,
// pending only where it differs from the disk.  Returns how many files with
// an edit or a typed command are no longer in the list.
uint32_t restore_level_lines(Level& level, const std::map<std::string, KeptLine>& kept,
                             const RenamedFrom& renamed = {});

}  // namespace kivo
