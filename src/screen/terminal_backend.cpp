// Placeholder terminal back end: sizes from the terminal, no drawing yet.
#include "screen/terminal_backend.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <ctime>

namespace kivo {

// Answers the console's calls with the output descriptor's window size, the local time and plain
// sleeps; drawing does nothing and input reports no key. Both descriptors are plain ints that
// nothing here closes.
struct TerminalBackend::Impl {
  int in_fd;
  int out_fd;
};

TerminalBackend::TerminalBackend(int in_fd, int out_fd) : impl_(new Impl{in_fd, out_fd}) {}
TerminalBackend::~TerminalBackend() = default;
bool TerminalBackend::start() { return true; }
void TerminalBackend::get_size(int& columns, int& rows) {
  winsize ws{};
  // When the call fails both references keep what the caller put in them.
  if (ioctl(impl_->out_fd, TIOCGWINSZ, &ws) == 0) {
    columns = ws.ws_col;
    rows = ws.ws_row;
  }
}
void TerminalBackend::present(const ConsoleState&, const uint16_t*) {}
bool TerminalBackend::read_key(uint16_t&) { return false; }
bool TerminalBackend::wait_input(int timeout_ms) {
  // The whole timeout is slept through. Zero or less returns at once: cast to an unsigned type, -1
  // would become a huge wait.
  if (timeout_ms > 0) usleep(static_cast<useconds_t>(timeout_ms) * 1000);
  return false;
}
uint16_t TerminalBackend::shift_flags() { return 0; }
void TerminalBackend::bell() {}
void TerminalBackend::sleep_ms(int ms) { usleep(static_cast<useconds_t>(ms) * 1000); }
TimeOfDay TerminalBackend::time_of_day() {
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  // time() counts whole seconds, so the first field stays 0.
  return TimeOfDay{0, static_cast<uint8_t>(local.tm_sec), static_cast<uint8_t>(local.tm_min),
                   static_cast<uint8_t>(local.tm_hour)};
}
bool TerminalBackend::take_resize() { return false; }
void TerminalBackend::suspend() {}
void TerminalBackend::resume() {}
void TerminalBackend::shutdown(const char*) {}

}  // namespace kivo
