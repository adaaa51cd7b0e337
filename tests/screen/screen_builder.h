// Helpers for the screen tests: a level built by hand (groups and entries
// filled field by field, no list builder needed) and expected screen rows
// compared cell by cell, character and attribute.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/entries.h"
#include "core/records.h"
#include "console/console.h"
#include "console/headless_backend.h"
#include "core/state.h"

namespace kivo::test {

inline uint8_t bcd(int value) { return static_cast<uint8_t>((value / 10) << 4 | value % 10); }

// Copies at most n bytes of text into a zeroed field (no terminator added).
inline void copy_field(char* field, size_t n, const char* text) {
  size_t length = std::strlen(text);
  std::memcpy(field, text, length < n ? length : n);
}

inline Group& add_group(const char* drive, const char* path, const char* name, const char* ext) {
  Group& g = level_stack.current_level->groups[level_stack.current_level->group_count++];
  copy_field(g.drive, sizeof g.drive - 1, drive);
  copy_field(g.path, sizeof g.path - 1, path);
  copy_field(g.name_pattern, sizeof g.name_pattern - 1, name);
  copy_field(g.ext_pattern, sizeof g.ext_pattern - 1, ext);
  return g;
}

constexpr int64_t DIRECTORY = -1;

// An entry appended to the current level; size DIRECTORY marks a directory.
inline Handle add_entry(const char* name, const char* ext, uint8_t attribute, int64_t size, int year = 1991,
                        int month = 1, int day = 5, int hour = 9, int minute = 5, int group = 0) {
  Handle h = allocate_entry(*level_stack.current_level);
  FileEntry& e = entry_at(h);
  std::memcpy(e.drive, level_stack.current_level->groups[group].drive, sizeof e.drive);
  e.group = static_cast<uint16_t>(group);
  copy_field(e.name, 8, name);
  copy_field(e.ext, 3, ext);
  e.attribute = attribute;
  if (size == DIRECTORY) {
    set_entry_size(e, DIRECTORY_SIZE_MARK);
    e.attribute |= ATTR_DIRECTORY;
  } else {
    set_entry_size(e, static_cast<uint64_t>(size));
    level_stack.current_level->total_bytes += static_cast<uint64_t>(size);
  }
  e.year = bcd((year - 1900) % 100);
  e.month = bcd(month);
  e.day = bcd(day);
  e.hour = bcd(hour);
  e.minute = bcd(minute);
  ++level_stack.current_level->entry_count;
  if (view.top_entry == 0) view.top_entry = view.cursor_entry = h;
  return h;
}

inline void set_command(Handle entry, const std::string& text) {
  Handle r = get_command_record(entry, *level_stack.current_level);
  std::memcpy(command_at(r).text, text.data(), text.size());
}

// The cells one screen row should hold.
class ExpectedRow {
 public:
  explicit ExpectedRow(int width, uint8_t c = ' ', uint8_t attr = 0x00) : cells_(width, cell(c, attr)) {}
  ExpectedRow& put(int column, const std::string& text, uint8_t attr) {
    for (size_t i = 0; i < text.size(); ++i) cells_.at(column + i) = cell(static_cast<uint8_t>(text[i]), attr);
    return *this;
  }
  ExpectedRow& repeat(int column, uint8_t c, int n, uint8_t attr) {
    for (int i = 0; i < n; ++i) cells_.at(column + i) = cell(c, attr);
    return *this;
  }
  const std::vector<uint16_t>& cells() const { return cells_; }

 private:
  static uint16_t cell(uint8_t c, uint8_t attr) { return static_cast<uint16_t>(attr << 8 | c); }
  std::vector<uint16_t> cells_;
};

// Compares one row of the screen with the expectation and names every cell
// that differs.
inline ::testing::AssertionResult row_is(int row, const ExpectedRow& expected) {
  const std::vector<uint16_t>& want = expected.cells();
  if (static_cast<int>(want.size()) != console.columns) {
    return ::testing::AssertionFailure()
           << "expected " << want.size() << " columns, screen has " << console.columns;
  }
  std::string diffs;
  int count = 0;
  for (int c = 0; c < console.columns; ++c) {
    uint16_t got = scr_cells()[row * console.columns + c];
    if (got == want[c]) continue;
    if (++count <= 8) {
      char line[96];
      std::snprintf(line, sizeof line, "\n  column %d: got %02X attr %02X, want %02X attr %02X", c, got & 0xFF,
                    got >> 8, want[c] & 0xFF, want[c] >> 8);
      diffs += line;
    }
  }
  if (count == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "row " << row << ": " << count << " cells differ" << diffs
                                       << "\n  row text: [" << row_text(row) << "]";
}

// Fills the whole grid with a sentinel cell, so that cells a drawing leaves
// alone can be told from cells it wrote.
inline void fill_sentinel(uint8_t c = '~', uint8_t attr = 0x5A) {
  for (uint32_t i = 0; i < console.cell_count; ++i) scr_put_cell(i * 2, static_cast<uint16_t>(attr << 8 | c));
}

// A string of n bytes of c.
inline std::string rep(char c, int n) { return std::string(static_cast<size_t>(n), c); }
inline std::string bytes(const char* s, int n) {
  std::string r(static_cast<size_t>(n), '\0');
  copy_field(r.data(), static_cast<size_t>(n), s);
  return r;
}

}  // namespace kivo::test
