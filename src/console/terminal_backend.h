// The terminal back end: shows the cell grid on a real terminal (code page
// 437 glyphs in UTF-8, or in 7 bits as its glyph encoder says; PC attributes
// as colours, only changed cells written)
// and decodes terminal input into BIOS key codes.  It owns the terminal's
// modes while kivo runs and gives them back on every way out: shutdown,
// suspend, SIGTERM, SIGHUP, a fatal signal or exit().
#pragma once

#include <memory>

#include "console/backend.h"
#include "console/terminal_output.h"

namespace kivo {

class TerminalBackend : public ConsoleBackend {
 public:
  // glyphs: how the terminal is written to (UTF-8 unless the locale says
  // otherwise, see terminal_charset.h).
  TerminalBackend(int in_fd, int out_fd, const GlyphEncoder& glyphs = GlyphEncoder());
  ~TerminalBackend() override;

  // Raw mode, alternate screen, signal handling.  False when the terminal
  // cannot be set up.
  bool start();

  void get_size(int& columns, int& rows) override;
  void present(const ConsoleState& state, const uint16_t* cells) override;
  bool read_key(uint16_t& key) override;
  char32_t key_text() override;
  bool wait_input(int timeout_ms) override;
  void set_extra_wake(int fd) override { extra_wake_ = fd; }
  uint16_t shift_flags() override;
  void bell() override;
  void sleep_ms(int ms) override;
  TimeOfDay time_of_day() override;
  bool take_resize() override;
  void suspend() override;
  void resume() override;
  void shutdown(const char* farewell) override;
  void begin_commands() override;
  void child_starts() override;
  void child_ended() override;
  void end_commands() override;
  void child_stopped() override;
  void child_continued() override;
  void command_group(int group) override;
  bool command_cursor(int& column, int& row) override;
  void scrolled(int n) override;
  void hold_termination() override;
  bool termination_requested() override;
  void release_termination() override;
  void force_utf8() override;
  bool shows_utf8() const override;

  // Where the cursor stood on the normal screen when resume() took the
  // terminal back (0-based), read by a cursor position report; false when
  // the terminal did not answer.
  bool normal_screen_cursor(int& column, int& row) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int extra_wake_ = -1;
};

}  // namespace kivo
