// Signal handling for the terminal back end, kept apart from drawing and
// keys because everything here runs inside signal handlers or is read by
// them: a hang-up or SIGTERM is held while changes are applied and passed on
// to the running command's process group; a resize or a continue wakes the
// main loop through a pipe; a crash or any other deadly signal first gives
// the terminal back (raw mode off, the screen and modes kivo changed put
// back) and then meets whatever handled that signal before.  Only plain
// static data and async-signal-safe calls are used.
#include "console/terminal_signals.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace kivo::terminal_signals {

volatile sig_atomic_t terminal_taken = 0;
int restore_in_fd = -1;
int restore_out_fd = -1;
termios restore_modes;
char restore_bytes[160];
size_t restore_length = 0;

// While changes are applied, SIGTERM and SIGHUP (and a hang-up seen on the
// input) are noted here instead of ending the program.
volatile sig_atomic_t termination_held = 0;
volatile sig_atomic_t held_signal = 0;

// The process group of the command running now (0: none), which a hang-up
// or SIGTERM is passed on to.
volatile sig_atomic_t command_group_id = 0;

volatile sig_atomic_t resize_pending = 0;
volatile sig_atomic_t continued_pending = 0;
int wake_pipe[2] = {-1, -1};

namespace {

// Besides the keys and the wake-ups, every signal whose default action ends
// the process: none may leave the terminal raw on the alternate screen.
constexpr int HANDLED_SIGNALS[] = {SIGINT,  SIGQUIT, SIGTSTP,   SIGTERM, SIGHUP,  SIGWINCH,  SIGCONT,
                                   SIGSEGV, SIGABRT, SIGBUS,    SIGFPE,  SIGILL,  SIGTRAP,   SIGSYS,
                                   SIGXCPU, SIGXFSZ, SIGUSR1,   SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                                   SIGPIPE, SIGPWR,  SIGSTKFLT, SIGIO};
constexpr int SIGNAL_COUNT = sizeof HANDLED_SIGNALS / sizeof HANDLED_SIGNALS[0];
struct sigaction previous_actions[SIGNAL_COUNT];
bool handlers_installed = false;

void wake_main_loop() {
  int saved = errno;
  if (wake_pipe[1] >= 0) {
    char byte = 1;
    ssize_t ignored = write(wake_pipe[1], &byte, 1);
    (void)ignored;
  }
  errno = saved;
}

void on_resize(int) {
  resize_pending = 1;
  wake_main_loop();
}

void on_continue(int) {
  continued_pending = 1;
  resize_pending = 1;
  wake_main_loop();
}

void on_terminate(int signal_number) {
  pass_to_command(signal_number);
  if (termination_held) {
    if (held_signal == 0) held_signal = signal_number;
    wake_main_loop();
    return;
  }
  give_terminal_back();
  _exit(128 + signal_number);
}

int signal_slot(int signal_number) {
  for (int i = 0; i < SIGNAL_COUNT; ++i)
    if (HANDLED_SIGNALS[i] == signal_number) return i;
  return -1;
}

bool is_fault_signal(int signal_number) {
  return signal_number == SIGSEGV || signal_number == SIGBUS || signal_number == SIGFPE || signal_number == SIGILL;
}

// A crash or a deadly signal: the terminal first, then whatever handled the
// signal before (the default action, or a sanitizer's report).  A fault the
// program caused re-executes and meets the old handler; any other signal,
// sent by kill() or by the kernel (a CPU limit, a timer), is raised again.
void on_fatal(int signal_number, siginfo_t* info, void*) {
  give_terminal_back();
  int slot = signal_slot(signal_number);
  if (slot >= 0) sigaction(signal_number, &previous_actions[slot], nullptr);
  bool reexecutes = is_fault_signal(signal_number) && info != nullptr && info->si_code > 0;
  if (!reexecutes) raise(signal_number);
}
}  // namespace

void write_raw(int fd, const char* data, size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, data, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, 100);
        continue;
      }
      return;  // the terminal is gone: nothing more can be shown
    }
    data += n;
    length -= static_cast<size_t>(n);
  }
}

// Async-signal-safe: write() and tcsetattr() only.
void give_terminal_back() {
  if (!terminal_taken) return;
  terminal_taken = 0;
  write_raw(restore_out_fd, restore_bytes, restore_length);
  tcsetattr(restore_in_fd, TCSANOW, &restore_modes);
}

// Async-signal-safe: kill() only.  A hang-up or SIGTERM that ends kivo ends
// the command it runs too: kivo leaves once the command has, and a command
// left to run on (an editor, a pager) would hold it for good.  The continue
// wakes a stopped command so that it meets the signal, as a shell does for
// its stopped jobs.
void pass_to_command(int signal_number) {
  const pid_t group = command_group_id;
  if (group <= 0) return;
  kill(-group, signal_number);
  kill(-group, SIGCONT);
}

void install_handlers() {
  if (handlers_installed) return;
  for (int i = 0; i < SIGNAL_COUNT; ++i) {
    int s = HANDLED_SIGNALS[i];
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    switch (s) {
      case SIGINT:
      case SIGQUIT:
      case SIGTSTP:
        action.sa_handler = SIG_IGN;  // Ctrl-C, Ctrl-\ and Ctrl-Z are keys
        break;
      case SIGTERM:
      case SIGHUP: action.sa_handler = on_terminate; break;
      case SIGWINCH:
        action.sa_handler = on_resize;
        action.sa_flags = SA_RESTART;
        break;
      case SIGCONT:
        action.sa_handler = on_continue;
        action.sa_flags = SA_RESTART;
        break;
      default:
        action.sa_sigaction = on_fatal;
        action.sa_flags = SA_SIGINFO;
        break;
    }
    sigaction(s, &action, &previous_actions[i]);
  }
  handlers_installed = true;
}

void remove_handlers() {
  if (!handlers_installed) return;
  for (int i = 0; i < SIGNAL_COUNT; ++i) sigaction(HANDLED_SIGNALS[i], &previous_actions[i], nullptr);
  handlers_installed = false;
}

void drain_wake_pipe() {
  if (wake_pipe[0] < 0) return;
  char sink[64];
  while (read(wake_pipe[0], sink, sizeof sink) > 0) {
  }
}
}  // namespace kivo::terminal_signals
