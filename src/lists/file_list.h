// Building a file list: a file specification parsed into a Group, read with
// the DOS directory search and turned into entries of the current level.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/records.h"

namespace kivo {

constexpr int LIST_REPLACE = 0;
constexpr int LIST_ADD = 1;

// Parser results; build_file_list maps them to the message codes.
constexpr int SPEC_OK = 0;
constexpr int SPEC_BAD_DRIVE = -1;
constexpr int SPEC_BAD_PATH = -2;
constexpr int SPEC_BAD_NAME = -3;
constexpr int SPEC_BAD_EXTENSION = -4;

// Returns 0 or a message code (see file_list.cpp).
int build_file_list(const char* text, int mode);

// Puts a directory entry's attribute, date, time and whole size into an
// entry, as they stand on disk (the disk_ fields too).
void set_entry_metadata(FileEntry& entry, uint8_t attribute, uint16_t date, uint16_t time, uint64_t whole_size);

// Directories of at least this many entries, searched with a mask that
// admits every entry and not sorted by date, size or attribute, are listed by
// name first and their metadata read after the first screen (0 restores the
// default; tests lower it).
void set_background_read_threshold(uint32_t entries);

// Fills group (cleared first) from text, whose leading blanks are already
// skipped.  Returns 0, -1 (drive), -2 (path), -3 (name) or -4 (extension).
int parse_file_specification(const char* text, Group& group);
// The same for the first length characters of text (no terminator needed).
int parse_file_specification(const char* text, size_t length, Group& group);

}  // namespace kivo
