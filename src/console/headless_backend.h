// The headless back end: the same grid with a scripted keyboard, a settable
// size and a settable clock.  Whole-program tests drive kivo through it and
// read the screen cell by cell.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>

#include "console/backend.h"

namespace kivo {

class HeadlessBackend : public ConsoleBackend {
 public:
  explicit HeadlessBackend(int columns = 80, int rows = 25);

  // Script: keys are delivered in order, each with the shift state that is
  // held while it is read.  A shift-only step changes the state without a key.
  void push_key(uint16_t key, uint16_t shift = 0);
  void push_shift(uint16_t shift);
  // A pause in the typing: for one poll nothing is waiting, so a wait that
  // discards type-ahead (kbd_flush) sees the keys after it as typed later.
  void push_pause();
  // Each character as the PC keyboard would deliver it.
  void type(const std::string& text, uint16_t shift = 0);
  // A typed character that code page 437 lacks, as the terminal delivers it
  // (KEY_TEXT).
  void push_text(char32_t character);
  bool script_empty() const { return script_.empty(); }

  void set_size(int columns, int rows);
  void set_time(TimeOfDay t) { time_ = t; }
  void set_shift(uint16_t shift) { shift_ = shift; }

  // Called when the program waits for a key with a time limit and the script
  // has run out.  The default ends the main loop (quit_requested := 1).
  std::function<void()> on_idle;

  int bells = 0;
  int presents = 0;
  int slept_ms = 0;
  std::string farewell;

  void get_size(int& columns, int& rows) override;
  void present(const ConsoleState& state, const uint16_t* cells) override;
  bool read_key(uint16_t& key) override;
  char32_t key_text() override { return text_; }
  bool wait_input(int timeout_ms) override;
  uint16_t shift_flags() override { return shift_; }
  void bell() override { ++bells; }
  void sleep_ms(int ms) override;
  TimeOfDay time_of_day() override { return time_; }
  bool take_resize() override;
  void shutdown(const char* text) override { farewell = text == nullptr ? "" : text; }

  // The command hand-over, counted: batches begun and ended, children run.
  // A test may say where each child in turn leaves the cursor (column, row);
  // without one the display cannot tell, as when a terminal does not answer.
  int batches_begun = 0;
  int batches_ended = 0;
  int children = 0;
  bool child_running = false;
  std::deque<std::pair<int, int>> child_cursors;
  void begin_commands() override {
    ++batches_begun;
    cursor_known_ = false;
  }
  void child_starts() override {
    ++children;
    child_running = true;
  }
  void child_ended() override {
    child_running = false;
    cursor_known_ = !child_cursors.empty();
    if (cursor_known_) {
      cursor_ = child_cursors.front();
      child_cursors.pop_front();
    }
  }
  void end_commands() override { ++batches_ended; }
  bool command_cursor(int& column, int& row) override {
    if (!cursor_known_) return false;
    column = cursor_.first;
    row = cursor_.second;
    return true;
  }

 private:
  struct Step {
    bool has_key;
    uint16_t key;
    uint16_t shift;
    char32_t text = 0;
  };
  std::deque<Step> script_;
  char32_t text_ = 0;
  int columns_;
  int rows_;
  bool resized_ = false;
  bool cursor_known_ = false;
  std::pair<int, int> cursor_{0, 0};
  uint16_t shift_ = 0;
  TimeOfDay time_{0, 0, 0, 12};
};

// Reading the screen in tests: the character and attribute of one cell, and
// a row's characters as text (NUL shown as a blank).
uint8_t cell_char(int column, int row);
uint8_t cell_attr(int column, int row);
std::string row_text(int row);

}  // namespace kivo
