// Test helper: the help screens as they should look, built cell by cell
// from the layout (title bar, rules, key labels, names, text, pager), to
// compare with what the program drew.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "help_screen_capture.h"

namespace kivo::test {

// The 8 bytes of a name as the records hold it.
inline std::string padded(const std::string& name) {
  // Short names are filled with NUL, not blanks, because captured screens keep raw bytes: "FIRST"
  // becomes five letters and three NULs.
  std::string s = name.substr(0, 8);
  s.resize(8, '\0');
  return s;
}

// Text past the right edge is dropped, but the row is not checked, so callers must pass one the
// screen has.
inline void put(Screen& s, int column, int row, const std::string& text, uint8_t attr) {
  for (size_t i = 0; i < text.size() && column + i < s.chars[row].size(); ++i) {
    s.chars[row][column + i] = text[i];
    s.attrs[row][column + i] = static_cast<char>(attr);
  }
}

// Both screens: cleared in colour 9, title bar, rules, key labels.
inline Screen frame(int W, int R, const std::string& title, const std::string& enter_word) {
  Screen s;
  s.chars.assign(R, std::string(W, ' '));
  s.attrs.assign(R, std::string(W, '\x00'));
  // The full-width blank goes first, so the cells right of the title keep the bar's colour.
  put(s, 0, 0, std::string(W, ' '), 0x1C);
  put(s, 0, 0, title, 0x1C);
  put(s, 0, 1, std::string(W, '\xC4'), 0x01);
  put(s, 0, R - 2, std::string(W, '\xC4'), 0x01);
  put(s, 0, R - 1, " ESC    \x10", 0x70);
  put(s, 9, R - 1, "Quit    ", 0x03);
  put(s, 17, R - 1, " Enter  \x10", 0x70);
  put(s, 26, R - 1, enter_word, 0x03);
  return s;
}

// Six names to a row, ten columns apart from column 2: index 6 lands at column 2, row 3. The
// caller must pass few enough names to stay above the bottom rule.
inline Screen expected_menu(int W, int R, const std::vector<std::string>& names, int selection) {
  Screen s = frame(W, R, "KIVO Help menu", "Pick Item");
  for (size_t k = 0; k < names.size(); ++k) {
    put(s, 2 + 10 * static_cast<int>(k % 6), 2 + static_cast<int>(k / 6), padded(names[k]),
        static_cast<int>(k) == selection ? 0x71 : 0x02);
  }
  s.cursor_column = 2 + 10 * (selection % 6);
  s.cursor_row = 2 + selection / 6;
  return s;
}

inline Screen expected_view(int W, int R, const std::string& name, const std::vector<std::string>& related,
                            const std::vector<std::string>& lines, bool more) {
  Screen s = frame(W, R, padded(name), "View Item");
  put(s, 0, R - 6, std::string(W, '\xC4'), 0x01);
  put(s, 0, R - 5, "Related items", 0x02);
  if (related.empty()) put(s, 0, R - 3, "None", 0x71);
  // Nine names, nine columns apart, just fit 80 columns: the last takes columns 72 to 79. Wider
  // screens show nine too.
  for (size_t k = 0; k < related.size() && k < 9; ++k) {
    put(s, 9 * static_cast<int>(k), R - 3, padded(related[k]), k == 0 ? 0x71 : 0x02);
  }
  // Text fills rows 2 to R - 7, which is R - 8 rows: 17 of them when R is 25.
  for (size_t i = 0; i < lines.size() && static_cast<int>(i) < R - 8; ++i) {
    // Text covers only 80 columns, so this colours the rest of a wider row.
    put(s, 0, 2 + static_cast<int>(i), std::string(W, ' '), 0x02);
    std::string text = lines[i];
    text.resize(80, ' ');
    put(s, 0, 2 + static_cast<int>(i), text, 0x02);
  }
  put(s, W - 13, R - 1, more ? " More ...    " : " End of file ", 0x70);
  s.cursor_column = 0;
  s.cursor_row = R - 3;
  return s;
}

// The row counts must match before rows are indexed. A failed ASSERT leaves only this helper, and
// the calling test goes on.
inline void expect_screen(const Screen& shown, const Screen& expected) {
  ASSERT_EQ(shown.chars.size(), expected.chars.size());
  for (size_t r = 0; r < expected.chars.size(); ++r) {
    EXPECT_EQ(shown.chars[r], expected.chars[r]) << "characters of row " << r;
    EXPECT_EQ(shown.attrs[r], expected.attrs[r]) << "colours of row " << r;
  }
  EXPECT_EQ(shown.cursor_column, expected.cursor_column);
  EXPECT_EQ(shown.cursor_row, expected.cursor_row);
}

}  // namespace kivo::test
