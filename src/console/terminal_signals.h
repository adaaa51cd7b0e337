// Internal to the terminal back end: the state its signal handlers share with
// it, and the calls that install them.  The data is plain and static so that
// a handler can read it; see terminal_signals.cpp.
#pragma once

#include <signal.h>
#include <termios.h>

#include <cstddef>

namespace kivo::terminal_signals {

// What a signal handler needs to give the terminal back.
extern volatile sig_atomic_t terminal_taken;
extern int restore_in_fd;
extern int restore_out_fd;
extern termios restore_modes;
extern char restore_bytes[160];
extern size_t restore_length;

// While changes are applied, SIGTERM and SIGHUP (and a hang-up seen on the
// input) are noted here instead of ending the program.
extern volatile sig_atomic_t termination_held;
extern volatile sig_atomic_t held_signal;

// The process group of the command running now (0: none), which a hang-up
// or SIGTERM is passed on to.
extern volatile sig_atomic_t command_group_id;

extern volatile sig_atomic_t resize_pending;
extern volatile sig_atomic_t continued_pending;
// Written by the handlers to wake the main loop; {-1, -1} until opened.
extern int wake_pipe[2];

// Writes all of data, waiting out EINTR and EAGAIN; async-signal-safe.
void write_raw(int fd, const char* data, size_t length);
// Puts the terminal back as restore_* say, once; async-signal-safe.
void give_terminal_back();
// Sends signal_number, then SIGCONT, to the command's group, if any.
void pass_to_command(int signal_number);
void install_handlers();
void remove_handlers();
void drain_wake_pipe();

}  // namespace kivo::terminal_signals
