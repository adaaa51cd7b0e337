// The terminal back end on a pseudo-terminal: raw mode while it runs and the
// exact modes back afterwards, the keyboard protocol chosen from the
// terminal's answers, decoded keys through poll(), a lone Esc delivered after
// its timeout, an idle wait that sleeps, a resize that wakes the wait, zero
// bytes for an unchanged screen, the farewell on the normal screen, and the
// terminal given back when the program dies by a signal, a crash or exit().
#include "console/terminal_backend.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "support/fixture.h"

namespace kivo {
namespace {

// The far side of a pty, playing a terminal: it records what kivo writes
// and answers the queries it knows.
class FakeTerminal {
 public:
  // kitty chooses whether the keyboard query gets a reply, answers whether any query does.
  // O_NOCTTY keeps the pty from becoming the test's controlling terminal. The reader thread starts
  // last, when the descriptors it uses are open and the size is set.
  explicit FakeTerminal(bool kitty, bool answers = true) : kitty_(kitty), answers_(answers) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master_, 0);
    grantpt(master_);
    unlockpt(master_);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    EXPECT_GE(slave_, 0);
    set_size(80, 25);
    reader_ = std::thread([this] { run(); });
  }
  ~FakeTerminal() {
    stop_ = true;
    // Join before closing, or the thread could still poll or read a closed descriptor; its 10 ms
    // poll limit keeps the join short.
    reader_.join();
    close(slave_);
    close(master_);
  }
  int slave() const { return slave_; }
  void set_size(int columns, int rows) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(columns);
    ws.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &ws);
  }
  void type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  std::string output() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }
  // Waits until kivo's output has been quiet for a moment, then takes it.
  std::string take_output() {
    // No real size equals this start value, so at least two looks 20 ms apart must agree, even
    // when nothing was written. A terminal that never falls quiet ends the loop after 100 looks,
    // about two seconds.
    size_t size = static_cast<size_t>(-1);
    for (int i = 0; i < 100; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      std::lock_guard<std::mutex> lock(mutex_);
      // Leaving the loop releases the inner lock first; std::mutex is not recursive, so taking it
      // again below while held would be undefined.
      if (seen_.size() == size) break;
      size = seen_.size();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    std::string out = seen_;
    seen_.clear();
    return out;
  }

 private:
  void run() {
    // Kept across reads, since a query may arrive split between two of them.
    std::string pending;
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 10) <= 0 || !(p.revents & POLLIN)) continue;
      char buf[4096];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) continue;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        seen_.append(buf, static_cast<size_t>(n));
      }
      pending.append(buf, static_cast<size_t>(n));
      if (!answers_) continue;
      answer(pending, "\x1b[?u", kitty_ ? "\x1b[?0u" : "");
      answer(pending, "\x1b[c", "\x1b[?62;22c");
      answer(pending, "\x1b[6n", "\x1b[7;3R");
    }
  }
  // Looks for one occurrence and drops everything up to its end, so each query is answered once.
  // Whatever came before it in pending goes too: run() must look for the queries in the order they
  // are sent, or an earlier match would erase one not yet answered. An empty reply consumes the
  // query in silence, like a terminal that does not know it.
  void answer(std::string& pending, const char* query, const std::string& reply) {
    size_t at = pending.find(query);
    if (at == std::string::npos) return;
    pending.erase(0, at + std::strlen(query));
    if (!reply.empty()) type(reply);
  }

  bool kitty_;
  bool answers_;
  int master_ = -1;
  int slave_ = -1;
  std::atomic<bool> stop_{false};
  std::thread reader_;
  // Guards seen_, which the reader thread appends to and the test takes; pending needs no lock
  // because it lives inside run().
  std::mutex mutex_;
  std::string seen_;
};

termios modes_of(int fd) {
  termios t{};
  tcgetattr(fd, &t);
  return t;
}

// Compares the four flag words and the control characters; other fields, such as the line speeds,
// are left out.
bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag && a.c_cflag == b.c_cflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

TEST(TerminalBackend, RawWhileRunningAndExactModesAfterwards) {
  test::ScopedEnv term("TERM", "xterm-256color");
  FakeTerminal fake(false);
  termios before = modes_of(fake.slave());
  ASSERT_TRUE(before.c_lflag & ICANON);
  {
    TerminalBackend backend(fake.slave(), fake.slave());
    ASSERT_TRUE(backend.start());
    termios raw = modes_of(fake.slave());
    EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
    EXPECT_FALSE(raw.c_iflag & (IXON | ICRNL));
    std::string setup = fake.take_output();
    EXPECT_NE(setup.find("\x1b[?1049h"), std::string::npos);
    EXPECT_NE(setup.find("\x1b[?7l"), std::string::npos);
    // Application keypad: tmux sends keypad Enter as LF (Ctrl-Enter) otherwise.
    EXPECT_NE(setup.find("\x1b="), std::string::npos);
    EXPECT_NE(setup.find("\x1b[>4;1m"), std::string::npos);  // no kitty: modifyOtherKeys
    EXPECT_EQ(setup.find("\x1b[>31u"), std::string::npos);
    backend.shutdown("Minumum of 64K free required for this program");
    EXPECT_TRUE(same_modes(modes_of(fake.slave()), before));
    std::string after = fake.take_output();
    size_t left = after.find("\x1b[?1049l");
    ASSERT_NE(left, std::string::npos);
    EXPECT_NE(after.find("\x1b[>4m"), std::string::npos);
    EXPECT_NE(after.find("\x1b[?25h"), std::string::npos);
    EXPECT_NE(after.find("\x1b[?7h"), std::string::npos);
    EXPECT_NE(after.find("\x1b>"), std::string::npos);
    // The farewell comes after leaving the alternate screen, so it stays.
    const size_t farewell = after.find("Minumum of 64K free required for this program");
    ASSERT_NE(farewell, std::string::npos) << "no farewell written";
    EXPECT_GT(farewell, left);
  }
  EXPECT_TRUE(same_modes(modes_of(fake.slave()), before));
}

TEST(TerminalBackend, KittyAnswerSwitchesTheProtocolOnAndOff) {
  test::ScopedEnv term("TERM", "xterm-kitty");
  FakeTerminal fake(true);
  TerminalBackend backend(fake.slave(), fake.slave());
  ASSERT_TRUE(backend.start());
  std::string setup = fake.take_output();
  EXPECT_NE(setup.find("\x1b[>31u"), std::string::npos);
  EXPECT_EQ(setup.find("\x1b[>4;1m"), std::string::npos);
  // The left Shift key itself, with modifier field 2 (one plus Shift). It wakes the wait as a
  // shift change: the flags become 02h.
  fake.type("\x1b[57441;2u");
  EXPECT_TRUE(backend.wait_input(1000));
  EXPECT_EQ(backend.shift_flags(), 0x02);
  // Code 13 is Enter and modifier 5 is one plus Ctrl's 4, so this is Ctrl-Enter: scan code 1Ch
  // with LF as its character.
  fake.type("\x1b[13;5u");
  ASSERT_TRUE(backend.wait_input(1000));
  uint16_t key = 0;
  ASSERT_TRUE(backend.read_key(key));
  EXPECT_EQ(key, 0x1C0A);
  backend.shutdown(nullptr);
  EXPECT_NE(fake.take_output().find("\x1b[<u"), std::string::npos);
}

TEST(TerminalBackend, SilentTerminalDelaysStartBriefly) {
  test::ScopedEnv term("TERM", "xterm");
  FakeTerminal fake(false, false);
  TerminalBackend backend(fake.slave(), fake.slave());
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(backend.start());
  auto took = std::chrono::steady_clock::now() - t0;
  // Start waits for replies that never come, so its limit has to expire well inside this bound.
  EXPECT_LT(took, std::chrono::milliseconds(300));
  backend.shutdown(nullptr);
}

TEST(TerminalBackend, KeysEscAndIdleWait) {
  test::ScopedEnv term("TERM", "xterm");
  FakeTerminal fake(false);
  TerminalBackend backend(fake.slave(), fake.slave());
  ASSERT_TRUE(backend.start());
  fake.take_output();
  uint16_t key = 0;
  EXPECT_FALSE(backend.read_key(key));

  // Ctrl-Left and q arrive together: one wait covers both, and the second read_key needs no
  // further input.
  fake.type("\x1b[1;5Dq");
  ASSERT_TRUE(backend.wait_input(1000));
  ASSERT_TRUE(backend.read_key(key));
  EXPECT_EQ(key, 0x7300);
  ASSERT_TRUE(backend.read_key(key));
  EXPECT_EQ(key, 0x1071);

  // A lone Esc: the wait ends once its timeout has passed, not at the limit.
  fake.type("\x1b");
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(backend.wait_input(5000));
  auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_LT(took, std::chrono::milliseconds(1000));
  ASSERT_TRUE(backend.read_key(key));
  EXPECT_EQ(key, 0x011B);

  // Nothing typed: the wait sleeps its whole limit and uses no CPU.
  double cpu0 = cpu_seconds();
  t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(backend.wait_input(300));
  took = std::chrono::steady_clock::now() - t0;
  EXPECT_GE(took, std::chrono::milliseconds(290));
  // A wait that spun would use close to 0.3 s of processor time here; the bound leaves room for
  // the fake terminal's reader thread, whose polling is counted too.
  EXPECT_LT(cpu_seconds() - cpu0, 0.05);
  backend.shutdown(nullptr);
}

TEST(TerminalBackend, PastesAreMarkedOnlyWhileKivoReadsKeys) {
  test::ScopedEnv term("TERM", "xterm");
  FakeTerminal fake(false);
  TerminalBackend backend(fake.slave(), fake.slave());
  ASSERT_TRUE(backend.start());
  const std::string on = "\x1b[?2004h";
  const std::string off = "\x1b[?2004l";
  EXPECT_NE(fake.take_output().find(on), std::string::npos);

  // A marked paste of two lines: the first is typed, no Enter comes, and
  // the wait for the rest ends at once.
  fake.type("\x1b[200~ab\rrm x\r\x1b[201~");
  std::vector<uint16_t> keys;
  for (int i = 0; i < 10 && keys.size() < 3; ++i) {
    backend.wait_input(200);
    uint16_t key;
    while (backend.read_key(key)) keys.push_back(key);
  }
  EXPECT_EQ(keys, (std::vector<uint16_t>{key_for_char('a'), key_for_char('b'), KEY_PASTE_CUT}));

  // A command gets the terminal unmarked, and between commands, where kivo
  // reads keys again, pastes are marked again.
  backend.begin_commands();
  fake.take_output();
  backend.child_starts();
  EXPECT_NE(fake.take_output().find(off), std::string::npos);
  backend.child_ended();
  EXPECT_NE(fake.take_output().find(on), std::string::npos);
  backend.end_commands();
  EXPECT_NE(fake.take_output().find(on), std::string::npos);
  backend.shutdown(nullptr);
  const std::string after = fake.take_output();
  EXPECT_NE(after.find(off), std::string::npos);
  EXPECT_EQ(after.find(on), std::string::npos);
}

TEST(TerminalBackend, ResizeWakesTheWaitOnce) {
  test::ScopedEnv term("TERM", "xterm");
  FakeTerminal fake(false);
  TerminalBackend backend(fake.slave(), fake.slave());
  ASSERT_TRUE(backend.start());
  int columns = 0;
  int rows = 0;
  backend.get_size(columns, rows);
  EXPECT_EQ(columns, 80);
  EXPECT_EQ(rows, 25);
  EXPECT_FALSE(backend.take_resize());
  fake.set_size(132, 60);
  raise(SIGWINCH);  // the pty is nobody's controlling terminal here
  auto t0 = std::chrono::steady_clock::now();
  // True although no key was typed: a resize ends the wait as input does, and take_resize then
  // reports it once.
  EXPECT_TRUE(backend.wait_input(5000));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1000));
  EXPECT_TRUE(backend.take_resize());
  EXPECT_FALSE(backend.take_resize());
  backend.get_size(columns, rows);
  EXPECT_EQ(columns, 132);
  EXPECT_EQ(rows, 60);
  // The wake-up was used: the next wait sleeps again.
  EXPECT_FALSE(backend.wait_input(100));
  backend.shutdown(nullptr);
}

TEST(TerminalBackend, UnchangedScreenWritesNothing) {
  test::ScopedEnv term("TERM", "xterm");
  FakeTerminal fake(false);
  TerminalBackend backend(fake.slave(), fake.slave());
  ASSERT_TRUE(backend.start());
  fake.take_output();
  ConsoleState state{};
  state.columns = 80;
  state.rows = 25;
  state.cursor_column = 3;
  state.cursor_row = 4;
  state.cursor_shape = 0x0B0C;
  std::vector<uint16_t> cells(80 * 25, 0x0720);
  cells[0] = 0x1F4B;
  backend.present(state, cells.data());
  std::string first = fake.take_output();
  EXPECT_NE(first.find('K'), std::string::npos);
  backend.present(state, cells.data());
  EXPECT_EQ(fake.take_output(), "");
  cells[81] = 0x0741;
  backend.present(state, cells.data());
  // Cell 81 is row 1, column 1, written as 2;2 because terminal positions count from 1. No colour
  // sequence is needed, as the first paint ended in attribute 07h. The cursor then returns to
  // column 3, row 4, written as 5;4.
  EXPECT_EQ(fake.take_output(), "\x1b[2;2HA\x1b[5;4H");
  backend.shutdown(nullptr);
}

TEST(TerminalBackend, SuspendGivesCookedModeAndResumeReadsTheCursor) {
  test::ScopedEnv term("TERM", "xterm");
  FakeTerminal fake(false);
  termios before = modes_of(fake.slave());
  TerminalBackend backend(fake.slave(), fake.slave());
  ASSERT_TRUE(backend.start());
  fake.take_output();
  backend.suspend();
  EXPECT_TRUE(same_modes(modes_of(fake.slave()), before));
  EXPECT_NE(fake.take_output().find("\x1b[?1049l"), std::string::npos);
  backend.resume();
  EXPECT_FALSE(modes_of(fake.slave()).c_lflag & ICANON);
  int column = -1;
  int row = -1;
  ASSERT_TRUE(backend.normal_screen_cursor(column, row));
  // The fake answers row 7, column 3, counted from 1; the back end gives them from 0.
  EXPECT_EQ(column, 2);
  EXPECT_EQ(row, 6);
  std::string back = fake.take_output();
  // The cursor must be asked for before the alternate screen is entered, since afterwards the
  // answer would describe the other screen.
  EXPECT_LT(back.find("\x1b[6n"), back.find("\x1b[?1049h"));
  backend.shutdown(nullptr);
  EXPECT_TRUE(same_modes(modes_of(fake.slave()), before));
}

// A bare pty for the ways out: nobody answers the queries (start-up waits
// its short limit) and kivo's output is read after the process has gone.
struct BarePty {
  BarePty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master);
    unlockpt(master);
    // The parent holds this end open as well, so the modes can still be read after the child has
    // gone.
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    ioctl(master, TIOCSWINSZ, &ws);
  }
  ~BarePty() {
    close(slave);
    close(master);
  }
  std::string drain() const {
    std::string out;
    char buf[4096];
    pollfd p{master, POLLIN, 0};
    while (poll(&p, 1, 50) > 0 && (p.revents & POLLIN)) {
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }
  int master = -1;
  int slave = -1;
};

void take_terminal_and(int slave, void (*die)()) {
  static TerminalBackend* backend = nullptr;
  // Allocated and never deleted, so no destructor restores the terminal: on std::exit(3) it has to
  // come back through the back end's own exit handling.
  backend = new TerminalBackend(slave, slave);
  // 99 matches none of the expected endings, so a failed start cannot pass for one of them; _Exit
  // skips exit handlers.
  if (!backend->start()) std::_Exit(99);
  die();
}

TEST(TerminalBackendDeathTest, TerminalIsGivenBackOnEveryWayOut) {
  test::ScopedEnv term("TERM", "xterm");
  struct Way {
    const char* what;
    void (*die)();
    std::function<bool(int)> predicate;
  };
  // Two kinds of ending are expected. SIGTERM and SIGHUP become ordinary exits with 128 plus the
  // signal number, so 143 for SIGTERM; the other signals must still kill the process, so that its
  // parent sees the true cause.
  const Way ways[] = {
      {"SIGTERM", [] { raise(SIGTERM); }, testing::ExitedWithCode(128 + SIGTERM)},
      {"SIGHUP", [] { raise(SIGHUP); }, testing::ExitedWithCode(128 + SIGHUP)},
      {"abort", [] { std::abort(); }, testing::KilledBySignal(SIGABRT)},
      {"exit without shutdown", [] { std::exit(3); }, testing::ExitedWithCode(3)},
      // Signals whose default action ends the process, sent by kill() and
      // by the kernel itself (a timer runs out).
      {"SIGUSR1", [] { raise(SIGUSR1); }, testing::KilledBySignal(SIGUSR1)},
      {"SIGXCPU", [] { raise(SIGXCPU); }, testing::KilledBySignal(SIGXCPU)},
      {"SIGALRM from a timer",
       [] {
         // A zero interval makes the timer fire once, after 20 ms. pause() returns when a handler
         // has run and returned, so reaching _Exit(97) means the signal did not end the process.
         itimerval timer{};
         timer.it_value.tv_usec = 20000;
         setitimer(ITIMER_REAL, &timer, nullptr);
         pause();
         std::_Exit(97);  // the signal was swallowed: kivo would run on
       },
       testing::KilledBySignal(SIGALRM)},
  };
  for (const Way& way : ways) {
    BarePty pty;
    termios before = modes_of(pty.slave);
    // The statement runs in a child process; the parent keeps the pty and afterwards inspects the
    // modes and output the child left.
    EXPECT_EXIT(take_terminal_and(pty.slave, way.die), way.predicate, "") << way.what;
    EXPECT_TRUE(same_modes(modes_of(pty.slave), before)) << way.what;
    std::string out = pty.drain();
    size_t entered = out.find("\x1b[?1049h");
    ASSERT_NE(entered, std::string::npos) << way.what;
    EXPECT_NE(out.find("\x1b[?1049l", entered), std::string::npos) << way.what;
    EXPECT_NE(out.find("\x1b[?25h", entered), std::string::npos) << way.what;
  }
}

}  // namespace
}  // namespace kivo
