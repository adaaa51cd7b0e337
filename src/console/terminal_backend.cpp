// The terminal back end glues the renderer (terminal_output) and the key
// decoder (terminal_keys) to the terminal's file descriptors.  What it must
// undo on the way out (raw mode, alternate screen, autowrap, cursor shape,
// keyboard protocol) is kept in plain static data, so that a signal handler
// can put the terminal back with two async-signal-safe calls; the handlers
// and that data live in terminal_signals.
#include "console/terminal_backend.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/terminal_keys.h"
#include "console/terminal_modes.h"
#include "console/terminal_output.h"
#include "console/terminal_signals.h"

namespace kivo {

namespace {

using namespace terminal_modes;

constexpr int QUERY_TIMEOUT_MS = 100;

using namespace terminal_signals;

bool exit_hook_registered = false;

void write_text(int fd, const std::string& text) { write_raw(fd, text.data(), text.size()); }

int64_t monotonic_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

struct TerminalBackend::Impl {
  Impl(int in, int out, const GlyphEncoder& g) : in_fd(in), out_fd(out), glyphs(g) {}
  int in_fd;
  int out_fd;
  GlyphEncoder glyphs;
  termios cooked{};
  bool started = false;
  bool active = false;  // raw mode and alternate screen in force
  // Between commands: the normal screen, still raw with kivo's key modes;
  // child_mode while a child has the terminal in its normal modes.
  bool commands = false;
  bool child_mode = false;
  bool linux_console = false;
  bool kitty = false;
  bool modify_other_keys = false;
  bool answers_cursor_reports = true;
  int normal_column = -1;
  int normal_row = -1;
  int terminal_columns = 80;
  int terminal_rows = 25;

  KeyDecoder decoder;
  TerminalPen pen;
  std::vector<uint16_t> shown;        // what the terminal shows, visible part of the grid
  std::vector<uint32_t> shown_texts;  // and the characters' texts there (console.h)
  int shown_columns = 0;
  int shown_rows = 0;
  bool full_repaint = true;

  void build_restore_bytes() {
    std::string s = PASTE_OFF;
    if (kitty) s += KITTY_POP;
    if (modify_other_keys) s += MODIFY_OTHER_KEYS_RESET;
    s += linux_console ? "\x1b[?0c" : "\x1b[0 q";
    s += glyphs.exit_alternate();
    s += "\x1b[0m\x1b[?25h\x1b[?7h\x1b>\x1b[?1049l";
    // The Linux console has no alternate screen: leave it blank instead.
    if (linux_console) s += "\x1b[H\x1b[2J";
    if (s.size() > sizeof restore_bytes) s.resize(sizeof restore_bytes);
    std::memcpy(restore_bytes, s.data(), s.size());
    restore_length = s.size();
    restore_in_fd = in_fd;
    restore_out_fd = out_fd;
    restore_modes = cooked;
  }

  void read_size() {
    winsize ws{};
    if (ioctl(out_fd, TIOCGWINSZ, &ws) == 0 || ioctl(in_fd, TIOCGWINSZ, &ws) == 0) {
      if (ws.ws_col > 0) terminal_columns = ws.ws_col;
      if (ws.ws_row > 0) terminal_rows = ws.ws_row;
    }
  }

  // The terminal went away: nobody can see or type anything any more.  The
  // program ends as on SIGHUP, later when termination is held.
  bool hung_up = false;
  void hang_up() {
    pass_to_command(SIGHUP);
    if (termination_held) {
      hung_up = true;
      if (held_signal == 0) held_signal = SIGHUP;
      return;
    }
    give_terminal_back();
    _exit(128 + SIGHUP);
  }

  // Moves whatever input is waiting (up to wait_ms for the first byte) into
  // the decoder.  False when nothing came.
  bool pump(int wait_ms) {
    if (hung_up) return false;
    pollfd p{in_fd, POLLIN, 0};
    int r = poll(&p, 1, wait_ms);
    if (r <= 0) return false;
    if ((p.revents & POLLIN) == 0) {
      if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) hang_up();
      return false;
    }
    char bytes[4096];
    ssize_t n = read(in_fd, bytes, sizeof bytes);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
      hang_up();
      return false;
    }
    if (n > 0) decoder.feed(bytes, static_cast<size_t>(n), monotonic_ms());
    return n > 0;
  }

  // Waits at most timeout_ms for `done`, reading input meanwhile.
  template <typename Done>
  bool await(int timeout_ms, Done done) {
    int64_t deadline = monotonic_ms() + timeout_ms;
    while (!done()) {
      if (hung_up) return false;
      int64_t left = deadline - monotonic_ms();
      if (left <= 0) return false;
      pump(static_cast<int>(left));
    }
    return true;
  }

  void take_terminal() {
    termios raw = raw_modes(cooked);
    tcsetattr(in_fd, TCSANOW, &raw);
  }

  // Asks for the normal screen's cursor position before leaving it.
  void read_normal_cursor() {
    normal_column = normal_row = -1;
    if (!answers_cursor_reports) return;
    decoder.expect_cursor_report();
    write_text(out_fd, "\x1b[6n");
    int row = 0;
    int column = 0;
    if (await(QUERY_TIMEOUT_MS * 2, [&] { return decoder.take_cursor_report(row, column); })) {
      normal_column = column - 1;
      normal_row = row - 1;
    } else {
      answers_cursor_reports = false;  // a late answer is still taken as a report
    }
  }

  // The list's screen, blank, with the line-drawing set at hand.
  std::string screen_entry() const { return enter_screen_bytes() + glyphs.enable_alternate(); }

  void enter_screen() {
    std::string s = reset_normal_screen(normal_column, normal_row) + screen_entry();
    if (kitty) s += KITTY_PUSH;
    if (modify_other_keys) s += MODIFY_OTHER_KEYS_ON;
    write_text(out_fd, s);
    decoder.set_kitty_active(kitty);
    pen = TerminalPen{};
    full_repaint = true;
    build_restore_bytes();
    terminal_taken = 1;
    active = true;
  }

  // The key modes kivo asks for on top of raw mode, and their undoing.
  // Whatever other modes a command left are reset first.
  std::string key_modes_on() const {
    std::string s = reset_normal_screen(normal_column, normal_row);
    s += glyphs.enable_alternate();  // the reset undid it
    s += "\x1b[?7l\x1b=";
    s += MOUSE_OFF;
    s += PASTE_ON;
    if (kitty) s += KITTY_PUSH;
    if (modify_other_keys) s += MODIFY_OTHER_KEYS_ON;
    return s;
  }
  std::string key_modes_off() const {
    std::string s = PASTE_OFF;
    if (kitty) s += KITTY_POP;
    if (modify_other_keys) s += MODIFY_OTHER_KEYS_RESET;
    s += linux_console ? "\x1b[?0c" : "\x1b[0 q";
    s += "\x1b[0m\x1b[?25h\x1b[?7h\x1b>";
    return s;
  }

  void leave_screen() {
    if (!active) return;
    active = false;
    commands = false;
    child_mode = false;
    terminal_taken = 0;
    write_raw(out_fd, restore_bytes, restore_length);
    tcsetattr(in_fd, TCSADRAIN, &cooked);
  }

  // Kitty's keyboard protocol answers CSI ? u; every terminal answers the
  // device attributes request, so its answer ends the wait early.
  void detect_keyboard_protocol() {
    write_text(out_fd, "\x1b[?u\x1b[c");
    await(QUERY_TIMEOUT_MS, [&] { return decoder.device_attributes_seen(); });
    kitty = decoder.kitty_flags_reply() >= 0;
    modify_other_keys = !kitty && !linux_console;
  }
};

namespace {

void restore_at_exit() { give_terminal_back(); }

}  // namespace

TerminalBackend::TerminalBackend(int in_fd, int out_fd, const GlyphEncoder& glyphs)
    : impl_(new Impl(in_fd, out_fd, glyphs)) {}

TerminalBackend::~TerminalBackend() {
  if (impl_->started) TerminalBackend::shutdown(nullptr);  // qualified: a destructor runs its own class's shutdown
}

bool TerminalBackend::start() {
  Impl& t = *impl_;
  if (t.started) return true;
  if (tcgetattr(t.in_fd, &t.cooked) != 0) return false;
  const char* term = std::getenv("TERM");
  t.linux_console = term != nullptr && std::strncmp(term, "linux", 5) == 0;
  if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) wake_pipe[0] = wake_pipe[1] = -1;
  resize_pending = 0;
  continued_pending = 0;
  t.build_restore_bytes();
  install_handlers();
  if (!exit_hook_registered) {
    std::atexit(restore_at_exit);
    exit_hook_registered = true;
  }
  t.take_terminal();
  terminal_taken = 1;
  t.detect_keyboard_protocol();
  t.read_size();
  t.enter_screen();
  t.started = true;
  return true;
}

void TerminalBackend::get_size(int& columns, int& rows) {
  impl_->read_size();
  columns = impl_->terminal_columns;
  rows = impl_->terminal_rows;
}

void TerminalBackend::present(const ConsoleState& state, const uint16_t* cells) {
  Impl& t = *impl_;
  if (!t.active) return;
  if (t.full_repaint) t.read_size();
  // Only the part of the grid the terminal can show: a cursor address past
  // its edge would land on its last row or column.
  const int columns = state.columns < t.terminal_columns ? state.columns : t.terminal_columns;
  const int rows = state.rows < t.terminal_rows ? state.rows : t.terminal_rows;
  const uint16_t* visible = cells;
  const uint32_t* visible_texts = scr_cell_texts();
  std::vector<uint16_t> clipped;
  std::vector<uint32_t> clipped_texts;
  if (columns != state.columns || rows != state.rows) {
    clipped.resize(static_cast<size_t>(columns) * rows);
    clipped_texts.resize(static_cast<size_t>(columns) * rows);
    for (int r = 0; r < rows; ++r) {
      std::memcpy(&clipped[static_cast<size_t>(r) * columns], cells + static_cast<size_t>(r) * state.columns,
                  static_cast<size_t>(columns) * sizeof(uint16_t));
      std::memcpy(&clipped_texts[static_cast<size_t>(r) * columns],
                  visible_texts + static_cast<size_t>(r) * state.columns,
                  static_cast<size_t>(columns) * sizeof(uint32_t));
      // A wide character cut by the edge shows as a blank.
      uint32_t& last = clipped_texts[static_cast<size_t>(r) * columns + columns - 1];
      if (last != 0 && last != CELL_WIDE_TAIL && columns < state.columns &&
          visible_texts[static_cast<size_t>(r) * state.columns + columns] == CELL_WIDE_TAIL) {
        last = 0;
        clipped[static_cast<size_t>(r) * columns + columns - 1] =
            static_cast<uint16_t>((clipped[static_cast<size_t>(r) * columns + columns - 1] & 0xFF00) | ' ');
      }
    }
    visible = clipped.data();
    visible_texts = clipped_texts.data();
  }
  std::string out;
  const uint16_t* old = t.shown.data();
  if (t.commands) {
    // The normal screen holds the commands' output, which the grid does not
    // know: only what kivo itself wrote since is sent, never a clear.
    if (t.child_mode) return;
    if (columns != t.shown_columns || rows != t.shown_rows) {
      // Resized under that output, which the terminal has moved where the
      // grid cannot follow: blank cells are taken as shown, and whatever
      // else the grid holds (a corner message, the too-small notice) is
      // sent, over the output but never clearing it.
      t.shown.assign(visible, visible + static_cast<size_t>(columns) * rows);
      for (uint16_t& cell : t.shown)
        if ((cell & 0xFF) != ' ') cell = static_cast<uint16_t>((cell & 0xFF00) | ' ');
      t.shown_texts.assign(t.shown.size(), 0);
      t.shown_columns = columns;
      t.shown_rows = rows;
      old = t.shown.data();
    }
  } else if (t.full_repaint || columns != t.shown_columns || rows != t.shown_rows) {
    out = "\x1b[0m\x1b[H\x1b[2J";
    t.pen = TerminalPen{};
    old = nullptr;
    t.full_repaint = false;
  }
  CursorView cursor{state.cursor_column, state.cursor_row, state.cursor_shape,
                    t.linux_console ? CURSOR_LINUX : CURSOR_DECSCUSR};
  const uint32_t* old_texts =
      old != nullptr && t.shown_texts.size() == t.shown.size() ? t.shown_texts.data() : nullptr;
  if (old != nullptr && old_texts == nullptr) {
    t.shown_texts.assign(t.shown.size(), 0);
    old_texts = t.shown_texts.data();
  }
  out += render_changes(old, visible, columns, rows, &t.pen, &cursor, &t.glyphs, old_texts, visible_texts);
  t.shown.assign(visible, visible + static_cast<size_t>(columns) * rows);
  t.shown_texts.assign(visible_texts, visible_texts + static_cast<size_t>(columns) * rows);
  t.shown_columns = columns;
  t.shown_rows = rows;
  if (!out.empty()) write_text(t.out_fd, out);
}

bool TerminalBackend::read_key(uint16_t& key) {
  Impl& t = *impl_;
  if (!t.decoder.has_key() && t.active) {
    while (t.pump(0)) {
    }
  }
  t.decoder.expire(monotonic_ms());
  return t.decoder.next_key(key);
}

char32_t TerminalBackend::key_text() { return impl_->decoder.key_text(); }

bool TerminalBackend::wait_input(int timeout_ms) {
  Impl& t = *impl_;
  if (t.decoder.has_key()) return true;
  const int64_t start = monotonic_ms();
  const uint16_t flags_before = t.decoder.shift_flags();
  for (;;) {
    if (held_signal != 0) return true;  // nobody waits for a key any more
    const int64_t now = monotonic_ms();
    int wait = -1;
    if (timeout_ms >= 0) {
      int64_t left = start + timeout_ms - now;
      wait = left > 0 ? static_cast<int>(left) : 0;
    }
    // A lone Esc waits only for the rest of its timeout, then is a key.
    int esc = t.decoder.ms_until_timeout(now);
    if (esc >= 0 && (wait < 0 || esc < wait)) wait = esc;
    // poll passes over a negative descriptor: a missing one waits for nothing.
    pollfd fds[3] = {{t.in_fd, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}, {extra_wake_, POLLIN, 0}};
    int r = poll(fds, 3, wait);
    if (r < 0 && errno != EINTR) return false;
    if (r > 0 && (fds[1].revents & POLLIN)) {
      drain_wake_pipe();
      t.full_repaint = true;
      if (continued_pending) {
        // Stopped and continued: whoever had the terminal may have reset it.
        // Between commands kivo stays on the normal screen, with its output.
        continued_pending = 0;
        if (t.active && t.commands && !t.child_mode) {
          t.take_terminal();
          write_text(t.out_fd, t.key_modes_on());
          t.pen = TerminalPen{};
        } else if (t.active && !t.commands) {
          t.take_terminal();
          std::string again = t.screen_entry();
          if (t.kitty) again += KITTY_PUSH;
          if (t.modify_other_keys) again += MODIFY_OTHER_KEYS_ON;
          write_text(t.out_fd, again);
        }
      }
      return true;
    }
    if (r < 0 && resize_pending) return true;
    if (r > 0 && (fds[2].revents & POLLIN)) return true;
    if (r > 0 && fds[0].revents != 0) {
      if (fds[0].revents & POLLIN) {
        t.pump(0);
      } else {
        t.hang_up();
      }
    }
    t.decoder.expire(monotonic_ms());
    if (t.decoder.has_key() || t.decoder.shift_flags() != flags_before) return true;
    if (timeout_ms >= 0 && monotonic_ms() - start >= timeout_ms) return false;
  }
}

uint16_t TerminalBackend::shift_flags() { return impl_->decoder.shift_flags(); }

void TerminalBackend::hold_termination() { termination_held = 1; }

bool TerminalBackend::termination_requested() { return held_signal != 0; }

void TerminalBackend::release_termination() {
  termination_held = 0;
  if (held_signal == 0) return;
  give_terminal_back();
  _exit(128 + held_signal);
}

void TerminalBackend::bell() {
  if (impl_->active) write_text(impl_->out_fd, "\a");
}

void TerminalBackend::sleep_ms(int ms) {
  if (ms <= 0) return;
  timespec left{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

TimeOfDay TerminalBackend::time_of_day() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return TimeOfDay{static_cast<uint8_t>(now.tv_nsec / 10000000), static_cast<uint8_t>(local.tm_sec % 60),
                   static_cast<uint8_t>(local.tm_min), static_cast<uint8_t>(local.tm_hour)};
}

bool TerminalBackend::take_resize() {
  drain_wake_pipe();
  if (!resize_pending) return false;
  resize_pending = 0;
  impl_->full_repaint = true;
  return true;
}

void TerminalBackend::suspend() {
  Impl& t = *impl_;
  if (!t.active) return;
  t.leave_screen();
}

void TerminalBackend::resume() {
  Impl& t = *impl_;
  if (t.active || !t.started) return;
  t.take_terminal();
  terminal_taken = 1;
  t.read_normal_cursor();
  t.read_size();
  t.enter_screen();
}

void TerminalBackend::shutdown(const char* farewell) {
  Impl& t = *impl_;
  if (!t.started) return;
  t.leave_screen();
  if (farewell != nullptr && farewell[0] != '\0') {
    // The program's own text, shown as glyphs all the same.
    std::string line;
    for (const char* p = farewell; *p != '\0'; ++p) line += t.glyphs.plain_text(static_cast<uint8_t>(*p));
    line += '\n';
    write_text(t.out_fd, line);
  }
  remove_handlers();
  t.started = false;
}

void TerminalBackend::begin_commands() {
  Impl& t = *impl_;
  if (!t.active || t.commands) return;
  // Off the alternate screen, then a clear: the first command of a batch
  // starts on an empty screen, and what was there went to the scrollback.
  write_text(t.out_fd, "\x1b[?1049l\x1b[0m\x1b[H\x1b[2J");
  t.pen = TerminalPen{};
  t.shown.assign(static_cast<size_t>(t.shown_columns) * t.shown_rows, static_cast<uint16_t>(0x0700 | ' '));
  t.normal_column = t.normal_row = -1;
  t.commands = true;
}

void TerminalBackend::child_starts() {
  Impl& t = *impl_;
  if (!t.active || t.child_mode) return;
  write_text(t.out_fd, t.key_modes_off());
  tcsetattr(t.in_fd, TCSADRAIN, &t.cooked);
  // A signal that ends kivo now finds the terminal as the child keeps it.
  terminal_taken = 0;
  t.child_mode = true;
}

void TerminalBackend::child_ended() {
  Impl& t = *impl_;
  if (!t.active || !t.child_mode) return;
  t.child_mode = false;
  // Whatever modes the child left behind, kivo's raw mode comes back.
  t.take_terminal();
  terminal_taken = 1;
  t.read_normal_cursor();
  write_text(t.out_fd, t.key_modes_on());
  t.pen = TerminalPen{};
  if (!t.commands) t.full_repaint = true;
}

void TerminalBackend::child_stopped() {
  Impl& t = *impl_;
  if (!t.active || !t.child_mode) return;
  // The shell gets the terminal as it gave it, whatever modes the stopped
  // child had set; the modes reset here leave the cursor where it is.
  std::string modes = RESET_MODES;
  write_text(t.out_fd, modes + "\x1b[0m");
  tcsetattr(t.in_fd, TCSADRAIN, &t.cooked);
}

void TerminalBackend::child_continued() {
  Impl& t = *impl_;
  // kivo's own continuation is the child's: the list is not redrawn while
  // the child still has the terminal.
  continued_pending = 0;
  if (!t.active || !t.child_mode) return;
  tcsetattr(t.in_fd, TCSADRAIN, &t.cooked);
}

void TerminalBackend::command_group(int group) {
  command_group_id = group;
  // A hang-up or SIGTERM that came between the start and now has not
  // reached it yet.
  if (group > 0 && (held_signal == SIGHUP || held_signal == SIGTERM)) pass_to_command(held_signal);
}

void TerminalBackend::end_commands() {
  Impl& t = *impl_;
  if (!t.active || !t.commands) return;
  t.commands = false;
  write_text(t.out_fd, t.screen_entry());
  t.pen = TerminalPen{};
  t.full_repaint = true;
}

bool TerminalBackend::command_cursor(int& column, int& row) {
  if (!impl_->commands) return false;
  return normal_screen_cursor(column, row);
}

void TerminalBackend::scrolled(int n) {
  Impl& t = *impl_;
  if (!t.commands || t.child_mode || n <= 0 || t.shown_rows <= 0) return;
  if (n > t.shown_rows) n = t.shown_rows;
  // Line feeds at the grid's last row, inside a scroll region of the grid's
  // rows, so that the lines scrolled off go to the scrollback as well.
  std::string s =
      "\x1b[0m\x1b[1;" + std::to_string(t.shown_rows) + "r\x1b[" + std::to_string(t.shown_rows) + ";1H";
  s.append(static_cast<size_t>(n), '\n');
  s += "\x1b[r";
  write_text(t.out_fd, s);
  t.pen = TerminalPen{};
  const size_t width = static_cast<size_t>(t.shown_columns);
  t.shown.erase(t.shown.begin(), t.shown.begin() + static_cast<long>(width * n));
  t.shown.resize(width * t.shown_rows, static_cast<uint16_t>(0x0700 | ' '));
}

void TerminalBackend::force_utf8() {
  Impl& t = *impl_;
  if (t.glyphs.set() == GlyphSet::UTF8) return;
  t.glyphs = GlyphEncoder();
  if (t.started) t.build_restore_bytes();
  t.full_repaint = true;
}

bool TerminalBackend::shows_utf8() const { return impl_->glyphs.set() == GlyphSet::UTF8; }

bool TerminalBackend::normal_screen_cursor(int& column, int& row) const {
  if (impl_->normal_row < 0) return false;
  column = impl_->normal_column;
  row = impl_->normal_row;
  return true;
}

}  // namespace kivo
