// The one small interface below the console layer.  The console layer keeps
// the cell grid and the keyboard buffer; a back end only shows the grid,
// delivers decoded key codes and the shift state, and stands in for the
// speaker, the delay and the clock.  Two back ends exist: the real terminal
// and the headless screen the tests drive.
#pragma once

#include <cstdint>

namespace kivo {

struct TimeOfDay {
  uint8_t hundredths;
  uint8_t seconds;
  uint8_t minutes;
  uint8_t hours;
};

struct ConsoleState;

class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;

  // The display's size in cells, before the console layer clamps it.
  virtual void get_size(int& columns, int& rows) = 0;
  // Brings the display up to date with the grid (cells[row * columns + col],
  // character in the low byte, attribute in the high byte) and the cursor.
  virtual void present(const ConsoleState& state, const uint16_t* cells) = 0;
  // Takes one decoded key without waiting; false when none is waiting.  May
  // also update the shift state.
  virtual bool read_key(uint16_t& key) = 0;
  // The character of the KEY_TEXT that read_key delivered last.
  virtual char32_t key_text() { return 0; }
  // Waits until input may be ready or timeout_ms passes (-1: no limit).
  // Returns true when read_key may now deliver something.
  virtual bool wait_input(int timeout_ms) = 0;
  // A descriptor whose input also ends wait_input (-1: none), so that the
  // main loop's wait for a key wakes when a followed directory changes.
  virtual void set_extra_wake(int fd) { (void)fd; }
  // The BIOS shift-flags word (bit 0 right Shift, 1 left Shift, 2 Ctrl,
  // 3 Alt, 4 Scroll Lock, ...).
  virtual uint16_t shift_flags() = 0;
  virtual void bell() = 0;
  virtual void sleep_ms(int ms) = 0;
  virtual TimeOfDay time_of_day() = 0;
  // True once after the display's size changed.
  virtual bool take_resize() = 0;
  // Hands the display back to the host (normal screen, cooked mode) and
  // takes it again: around a child process and at exit.
  virtual void suspend() {}
  virtual void resume() {}
  // Commands run on the host's own screen, where their output stays.
  // begin_commands leaves the list for that screen and clears it (keys still
  // arrive decoded); child_starts gives the display its normal modes for a
  // child and child_ended takes them back; end_commands returns to the
  // list's screen, whose next present repaints every cell.
  virtual void begin_commands() {}
  virtual void child_starts() {}
  virtual void child_ended() {}
  virtual void end_commands() {}
  // A child stopped (Ctrl-Z) and kivo stops with it: child_stopped gives the
  // host its normal modes before kivo stops, child_continued is called once
  // kivo runs again, before the child does.
  virtual void child_stopped() {}
  virtual void child_continued() {}
  // The process group of the command now running (0: none).  A hang-up
  // while it runs is passed on to that group, as a shell passes it to its
  // jobs: the command would otherwise outlive the terminal, and kivo would
  // wait for it.
  virtual void command_group(int group) { (void)group; }
  // Where the cursor stood when the last child ended (0-based), when the
  // display can tell; false otherwise.
  virtual bool command_cursor(int& column, int& row) {
    (void)column;
    (void)row;
    return false;
  }
  // The whole grid has just scrolled up n rows (only between commands, where
  // the display holds output the grid does not know and must scroll too).
  virtual void scrolled(int n) { (void)n; }
  // While changes are applied: a hang-up or a request to terminate is held
  // instead of ending the program at once, so that the walk can stop at its
  // next entry and write what it did.  termination_requested says whether
  // one came; release_termination ends the hold and carries out the one
  // that came meanwhile, as it would have been carried out at once.
  virtual void hold_termination() {}
  virtual bool termination_requested() { return false; }
  virtual void release_termination() {}
  // The user asked for UTF-8 output whatever the locale says (the u
  // switch); the next present repaints in it.
  virtual void force_utf8() {}
  // Whether the display takes UTF-8 text (and so, the user's files may be
  // expected in it).
  virtual bool shows_utf8() const { return false; }
  // Leaves the display for good.  A start-up refusal passes its message so
  // that it stays visible after the program has gone.
  virtual void shutdown(const char* farewell) { (void)farewell; }
};

}  // namespace kivo
