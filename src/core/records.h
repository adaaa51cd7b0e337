// The records of a file list: Level (one per level, fixed storage), Group (one
// per file specification read into a level), FileEntry and CommandRecord
// (carved from the arena and named by handle).  Fields are in the documented
// order with their documented widths; handles are 32-bit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/arena.h"

namespace kivo {

constexpr int LEVEL_COUNT = 10;
constexpr int GROUP_LIMIT = 9;
constexpr int NAME_LENGTH = 8;
constexpr int EXT_LENGTH = 3;
constexpr int DESCRIPTION_LENGTH = 40;
constexpr int COMMAND_LENGTH = 124;
constexpr int PATH_LENGTH = 128;

constexpr uint32_t DIR_PARA = 8;
constexpr uint32_t DIR_PARAW = 14;
constexpr uint32_t CMD_PARA = 9;
constexpr uint32_t CMD_PARAW = 14;

// DOS attribute bits.
constexpr uint8_t ATTR_READ_ONLY = 0x01;
constexpr uint8_t ATTR_HIDDEN = 0x02;
constexpr uint8_t ATTR_SYSTEM = 0x04;
constexpr uint8_t ATTR_VOLUME = 0x08;
constexpr uint8_t ATTR_DIRECTORY = 0x10;
constexpr uint8_t ATTR_ARCHIVE = 0x20;

struct Group {
  char drive[3];
  char path[PATH_LENGTH];
  char name_pattern[9];
  char ext_pattern[5];
  uint16_t path_attribute;
  uint16_t drive_given;
  uint16_t path_given;
  uint16_t name_given;
  uint16_t ext_given;
  Handle first_entry;
  Handle last_entry;
  // The group's descriptions are UTF-8 text (its DESCRIPT.ION's form, or
  // the locale's for a new file): lists/description_text.h.
  uint8_t descriptions_utf8;
  // The long-name view's last component as typed ("IMG_2026*"), matched
  // over host names; empty when the 8.3 patterns above choose the files.
  char host_pattern[256];
  // A hash of the host directory the group was read from; 0 when unknown.
  // Its DOS path, resolved again, may lead elsewhere once that directory is
  // gone (to a sibling whose name differs only in case): lists/group_paths.h.
  uint64_t host_dir_hash;
  // And its identity (device and inode), where the store keeps inode
  // numbers for good: another directory put at the same path is not it.
  // Both 0 when unknown.
  uint64_t host_dir_device;
  uint64_t host_dir_inode;
};

struct Level {
  uint16_t group_count;
  Group groups[GROUP_LIMIT];
  uint8_t sort_key;
  Handle last_entry;
  Handle first_entry;
  Handle saved_top;
  Handle saved_bottom;
  Handle saved_cursor;
  Handle last_command_record;
  Handle first_command_record;
  uint32_t entry_count;  // 32-bit: a directory may hold more than 65,535 files
  uint16_t stale_group;
  uint64_t total_bytes;  // whole sizes: a list may hold more than 4 GiB
};

struct FileEntry {
  char drive[3];
  uint8_t size_top;  // the size's most significant byte (see size)
  uint16_t group;
  char name[9];
  char ext[4];
  uint8_t attribute;
  // The whole size in binary, most significant byte first, with size_top
  // ahead of it: 64 bits in the room the DOS record had spare.  Every byte
  // FFh marks a directory.  entry_size() reads it.
  uint8_t size[7];
  uint8_t year;  // BCD of (year - 1900) mod 100
  uint8_t month;
  uint8_t day;
  uint8_t hour;
  uint8_t minute;
  char description[DESCRIPTION_LENGTH];
  Handle command_record;
  int16_t message;
  uint16_t name_changed;
  uint16_t ext_changed;
  uint16_t attribute_changed;
  uint16_t date_changed;
  uint16_t time_changed;
  uint16_t description_changed;
  char disk_name[8];
  char disk_ext[3];
  uint8_t disk_attribute;
  uint8_t disk_date[3];
  uint8_t disk_time[2];
  // The description's line goes on beyond what the field holds (text past
  // its places, continuation lines): a rewrite keeps that rest.
  uint8_t description_more;
  uint16_t repaint;
  Handle batch_next;
  Handle prev;
  Handle next;
  uint32_t host_name;  // the long-name view's host name (core/host_names.h); 0 = none kept
};
static_assert(sizeof(FileEntry) == DIR_PARA * PARAGRAPH, "a file entry is 8 paragraphs");
// Allocation clears every field.
constexpr size_t FILE_ENTRY_CLEARED = sizeof(FileEntry);

// The size field of a directory (every byte FFh), and the whole size of an
// entry as a number.
constexpr uint64_t DIRECTORY_SIZE_MARK = ~uint64_t{0};
inline uint64_t entry_size(const FileEntry& e) {
  uint64_t v = e.size_top;
  for (uint8_t b : e.size) v = v << 8 | b;
  return v;
}
inline void set_entry_size(FileEntry& e, uint64_t v) {
  for (int i = static_cast<int>(sizeof e.size) - 1; i >= 0; --i) {
    e.size[i] = static_cast<uint8_t>(v);
    v >>= 8;
  }
  e.size_top = static_cast<uint8_t>(v);
}
inline bool is_directory_size(const FileEntry& e) { return entry_size(e) == DIRECTORY_SIZE_MARK; }

// An entry of a large directory listed before its metadata was read (the
// rest is read in the background: lists/background_read.h) has a year no BCD
// year can be; its size field then holds its place in that read.
constexpr uint8_t PENDING_YEAR = 0xFF;
inline bool metadata_pending(const FileEntry& e) { return e.year == PENDING_YEAR; }

struct CommandRecord {
  uint8_t marker;
  char text[COMMAND_LENGTH];
  uint8_t terminator;
  Handle prev;
  Handle next;
  uint8_t unused[8];
};
static_assert(sizeof(CommandRecord) == CMD_PARA * PARAGRAPH, "a command record is 9 paragraphs");

inline FileEntry& entry_at(Handle h) { return far_record<FileEntry>(h); }
inline CommandRecord& command_at(Handle h) { return far_record<CommandRecord>(h); }

}  // namespace kivo
