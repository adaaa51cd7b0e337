/*
 * Plays a queue of scripted steps as the keyboard, so that a whole program runs without a display.
 * Each poll in read_key consumes one step and takes over its shift state, and once the queue is
 * empty a timed wait calls on_idle. Sleeping only moves the simulated clock. The free functions at
 * the end read the live grid, not anything handed to present.
 */
#include "console/headless_backend.h"

#include <cstdio>
#include <cstdlib>

#include "console/console.h"
#include "console/keys.h"
#include "core/state.h"

namespace kivo {

HeadlessBackend::HeadlessBackend(int columns, int rows) : columns_(columns), rows_(rows) {
  on_idle = [] { session.quit_requested = true; };
}

void HeadlessBackend::push_key(uint16_t key, uint16_t shift) { script_.push_back({true, key, shift}); }
void HeadlessBackend::push_shift(uint16_t shift) { script_.push_back({false, 0, shift}); }

void HeadlessBackend::push_pause() {
  // Repeats the last queued shift state, so that the pause does not release a held key.
  uint16_t held = script_.empty() ? shift_ : script_.back().shift;
  script_.push_back({false, 0, held});
}

void HeadlessBackend::push_text(char32_t character) { script_.push_back({true, KEY_TEXT, 0, character}); }

void HeadlessBackend::type(const std::string& text, uint16_t shift) {
  // A '\n' in the text arrives as KEY_CTRL_ENTER; Enter needs '\r'.
  for (unsigned char c : text) push_key(key_for_char(c), shift);
}

void HeadlessBackend::set_size(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  resized_ = true;
}

void HeadlessBackend::get_size(int& columns, int& rows) {
  columns = columns_;
  rows = rows_;
}

void HeadlessBackend::present(const ConsoleState&, const uint16_t*) { ++presents; }

bool HeadlessBackend::read_key(uint16_t& key) {
  if (script_.empty()) return false;
  Step step = script_.front();
  script_.pop_front();
  shift_ = step.shift;
  // The keyless step is already consumed here, so the next poll reaches what follows it.
  if (!step.has_key) return false;
  key = step.key;
  if (key == KEY_TEXT) text_ = step.text;
  return true;
}

bool HeadlessBackend::wait_input(int timeout_ms) {
  // True even when the next step holds no key, so read_key may still fail afterwards.
  if (!script_.empty()) return true;
  if (timeout_ms < 0) {
    // A test that leaves the program waiting for a key it never sends would
    // otherwise hang; failing loudly names the fault.
    std::fprintf(stderr, "headless keyboard: script ran out while the program waits for a key\n");
    std::abort();
  }
  if (on_idle) on_idle();
  return false;
}

void HeadlessBackend::sleep_ms(int ms) {
  slept_ms += ms;
  // The clock moves with the delays, so tests of timed output stay exact.
  uint32_t hundredths = time_.hundredths + static_cast<uint32_t>(ms) / 10;
  // Each carry feeds the next unit: 12:59:59.90 plus 250 ms gives 115 hundredths, hence
  // 13:00:00.15.
  uint32_t seconds = time_.seconds + hundredths / 100;
  uint32_t minutes = time_.minutes + seconds / 60;
  uint32_t hours = time_.hours + minutes / 60;
  time_ = TimeOfDay{static_cast<uint8_t>(hundredths % 100), static_cast<uint8_t>(seconds % 60),
                    static_cast<uint8_t>(minutes % 60), static_cast<uint8_t>(hours % 24)};
}

bool HeadlessBackend::take_resize() {
  bool r = resized_;
  resized_ = false;
  return r;
}

uint8_t cell_char(int column, int row) {
  // Uses the console's width, since set_size changes columns_ before the program has taken the new
  // size.
  return static_cast<uint8_t>(scr_cells()[row * console.columns + column] & 0xFF);
}

uint8_t cell_attr(int column, int row) {
  return static_cast<uint8_t>(scr_cells()[row * console.columns + column] >> 8);
}

std::string row_text(int row) {
  std::string text;
  for (int c = 0; c < console.columns; ++c) {
    uint8_t ch = cell_char(c, row);
    text.push_back(ch == 0 ? ' ' : static_cast<char>(ch));
  }
  return text;
}

}  // namespace kivo
