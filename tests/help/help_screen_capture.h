// Test helper: a headless screen that keeps a copy of the grid each time the
// program takes a key, so that a test reads every screen it was shown.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/headless_backend.h"

namespace kivo::test {

struct Screen {
  std::vector<std::string> chars;  // raw bytes, NUL kept
  std::vector<std::string> attrs;
  int cursor_column = 0;
  int cursor_row = 0;

  static Screen take() {
    Screen s;
    const uint16_t* cells = scr_cells();
    for (int r = 0; r < console.rows; ++r) {
      std::string c, a;
      for (int col = 0; col < console.columns; ++col) {
        const uint16_t cell = cells[r * console.columns + col];
        c.push_back(static_cast<char>(cell & 0xFF));
        a.push_back(static_cast<char>(cell >> 8));
      }
      s.chars.push_back(c);
      s.attrs.push_back(a);
    }
    s.cursor_column = console.cursor_column;
    s.cursor_row = console.cursor_row;
    return s;
  }
  // A row's characters with NUL shown as a blank, as the terminal shows it.
  std::string text(int row) const {
    std::string t = chars[row];
    for (char& c : t) {
      if (c == 0) c = ' ';
    }
    return t;
  }
};

class CapturingBackend : public HeadlessBackend {
 public:
  using HeadlessBackend::HeadlessBackend;
  bool read_key(uint16_t& key) override {
    if (!HeadlessBackend::read_key(key)) return false;
    waits.push_back(Screen::take());
    return true;
  }
  // Keys each typed after the previous one was taken, as the help screens
  // discard type-ahead.
  void keys(std::initializer_list<uint16_t> codes) {
    for (uint16_t k : codes) {
      push_key(k);
      push_pause();
    }
  }
  std::vector<Screen> waits;  // the screen as each key was taken
};

}  // namespace kivo::test
