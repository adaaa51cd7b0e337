// Starting the host shell for one command and waiting for it.  The child is
// spawned without copying kivo's memory (posix_spawn, which clones with the
// parent's memory until the exec), in a process group of its own that owns
// the terminal's foreground while it runs, with every signal at its default
// and nothing blocked: kivo ignores Ctrl-C and friends itself, and ignored
// signals would otherwise carry over into the child.  kivo ignores SIGINT
// and SIGQUIT while it waits, so a Ctrl-C meant for the child never ends it.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "dos/journal.h"
#include "core/message_codes.h"
#include "exec/shell_spawn.h"
#include "console/console.h"

extern char** environ;

namespace kivo {
namespace {

// The terminal whose foreground the child gets: standard input, when kivo
// is in that terminal's foreground; -1 otherwise (tests, a pipe).
int foreground_terminal() {
  if (!isatty(STDIN_FILENO)) return -1;
  pid_t group = tcgetpgrp(STDIN_FILENO);
  return group == getpgrp() ? STDIN_FILENO : -1;
}

// tcsetpgrp from a process group that is not in the foreground raises
// SIGTTOU, whose default stops kivo; it is blocked for the call.
void give_foreground(int terminal, pid_t group) {
  if (terminal < 0) return;
  sigset_t ttou;
  sigset_t previous;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &ttou, &previous);
  tcsetpgrp(terminal, group);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

struct ErrorMapping {
  int error;
  int code;
};

// What a failed start means on the entry's line.
constexpr ErrorMapping SPAWN_ERRORS[] = {
    {ENOENT, ERR_COMMAND_NOT_FOUND}, {ENOTDIR, ERR_COMMAND_NOT_FOUND}, {EACCES, ERR_ACCESS_DENIED},
    {EPERM, ERR_ACCESS_DENIED},      {ENOMEM, ERR_NO_MEMORY},          {ENOEXEC, ERR_INVALID_FORMAT},
    {EAGAIN, ERR_CANNOT_START},  // a process limit (ulimit -u), or the system's
};

int spawn_failure(int error) {
  for (const ErrorMapping& m : SPAWN_ERRORS)
    if (m.error == error) return m.code;
  return ERR_UNEXPECTED_DOS_ERROR;
}

int result_of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  if (WIFSTOPPED(status)) return 128 + WSTOPSIG(status);
  return ERR_UNEXPECTED_DOS_ERROR;
}

// The child's signal state: every signal at its default, none blocked.
bool prepare_attributes(posix_spawnattr_t* attributes) {
  if (posix_spawnattr_init(attributes) != 0) return false;
  sigset_t all;
  sigfillset(&all);
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  sigset_t none;
  sigemptyset(&none);
  short flags = POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  return posix_spawnattr_setflags(attributes, flags) == 0 && posix_spawnattr_setpgroup(attributes, 0) == 0 &&
         posix_spawnattr_setsigdefault(attributes, &all) == 0 &&
         posix_spawnattr_setsigmask(attributes, &none) == 0;
}

// Whether a job-control shell started kivo: kivo leads a process group of
// its own, which has the terminal's foreground, and does not lead its
// session (then no shell is above it to come back to).
bool under_job_control(int terminal) { return terminal >= 0 && getpgrp() == getpid() && getsid(0) != getpid(); }

// kivo stops as the job its shell started, the terminal given back first,
// and returns once the shell continues it (fg).  SIGTSTP is ignored while
// kivo runs (Ctrl-Z is a key in the list); its default action stops kivo.
// A group with no shell above it any more ignores the stop, and kivo goes on.
void stop_with_child(int terminal) {
  give_foreground(terminal, getpgrp());
  scr_child_stopped();
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction previous {};
  sigaction(SIGTSTP, &stop, &previous);
  sigset_t tstp;
  sigset_t mask;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &tstp, &mask);
  raise(SIGTSTP);
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  sigaction(SIGTSTP, &previous, nullptr);
  scr_child_continued();
}

// Gives a stopped command's group up to a second to stop whole before kivo
// hands the terminal to its own shell, whose "Stopped" and prompt would
// otherwise land on the screen the command is still leaving.
void wait_until_group_stopped(pid_t group) {
  for (int tries = 0; tries < 100 && !process_group_stopped(group); ++tries) {
    const timespec pause{0, 10 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
}

// Waits for the child to end.  A child stopped by Ctrl-Z stops kivo with it
// where a job-control shell is above kivo, and is continued, with the
// terminal, when kivo is; with no such shell it is continued at once.  A
// child left stopped would hang for good: nothing else can continue it.
int wait_for(pid_t child, int terminal) {
  const bool job_control = under_job_control(terminal);
  int status = 0;
  for (;;) {
    pid_t r = waitpid(child, &status, WUNTRACED);
    if (r == child && WIFSTOPPED(status)) {
      if (job_control) {
        wait_until_group_stopped(child);
        stop_with_child(terminal);
      }
      // Continued into the background (bg), kivo keeps the shell's
      // foreground: a child that reads the terminal stops again, and kivo
      // with it.
      if (terminal >= 0 && tcgetpgrp(terminal) == getpgrp()) give_foreground(terminal, child);
      kill(-child, SIGCONT);
      continue;
    }
    if (r == child) return result_of(status);
    if (r < 0 && errno != EINTR) return ERR_UNEXPECTED_DOS_ERROR;
  }
}

#ifdef KIVO_TEST_SEAMS
int refused_spawn = 0;
#endif

int spawn(pid_t* child, const char* program, const posix_spawn_file_actions_t* actions,
          const posix_spawnattr_t* attributes, char* const argv[]) {
#ifdef KIVO_TEST_SEAMS
  if (refused_spawn != 0) return refused_spawn;
#endif
  // A bare name is looked up along PATH, as a shell would.
  return std::strchr(program, '/') != nullptr ? posix_spawn(child, program, actions, attributes, argv, environ)
                                              : posix_spawnp(child, program, actions, attributes, argv, environ);
}

}  // namespace

#ifdef KIVO_TEST_SEAMS
void refuse_spawns(int error) { refused_spawn = error; }
#endif

bool process_group_stopped(int group) {
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return true;
  bool stopped = true;
  while (const dirent* d = readdir(proc)) {
    if (d->d_name[0] < '1' || d->d_name[0] > '9') continue;
    char path[sizeof d->d_name + 16];
    std::snprintf(path, sizeof path, "/proc/%s/stat", d->d_name);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char stat[512];
    const ssize_t n = read(fd, stat, sizeof stat - 1);
    close(fd);
    if (n <= 0) continue;
    stat[n] = '\0';
    // The command name in parentheses may hold anything; the fields after
    // its last ')' are state, parent and process group.
    const char* after = std::strrchr(stat, ')');
    char state = 0;
    int parent = 0;
    int member_of = 0;
    if (after == nullptr || std::sscanf(after + 1, " %c %d %d", &state, &parent, &member_of) != 3) continue;
    if (member_of == group && state != 'T' && state != 't' && state != 'Z' && state != 'X') {
      stopped = false;
      break;
    }
  }
  closedir(proc);
  return stopped;
}

int run_in_place(const char* program, const char* command, bool* started) {
  if (started != nullptr) *started = false;
  if (program == nullptr || program[0] == '\0') return ERR_COMMAND_NOT_FOUND;
  posix_spawnattr_t attributes;
  if (!prepare_attributes(&attributes)) return ERR_NO_MEMORY;
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) {
    posix_spawnattr_destroy(&attributes);
    return ERR_NO_MEMORY;
  }
  const int terminal = foreground_terminal();
  // The child takes the foreground itself, before its exec, so that it never
  // reads the terminal from the background; kivo does it too, for a child
  // that is quicker than the call below.
  if (terminal >= 0) posix_spawn_file_actions_addtcsetpgrp_np(&actions, terminal);

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction old_int {};
  struct sigaction old_quit {};
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);

  char dash_c[] = "-c";
  char* argv[4] = {const_cast<char*>(program), nullptr, nullptr, nullptr};
  if (command != nullptr) {
    argv[1] = dash_c;
    argv[2] = const_cast<char*>(command);
  }
  pid_t child = 0;
  const int error = spawn(&child, program, &actions, &attributes, argv);
  if (started != nullptr) *started = error == 0;
  int result;
  // A shell command of an Enter is counted in its journal: it is the one
  // part of the Enter that no undo can reach.
  if (error == 0) journal_note_command();
  if (error != 0) {
    // The child may have taken the foreground before its exec failed: kivo
    // takes it back, or its next read of the terminal would fail as from
    // the background and end it.
    give_foreground(terminal, getpgrp());
    result = spawn_failure(error);
  } else {
    give_foreground(terminal, child);
    scr_command_group(child);
    result = wait_for(child, terminal);
    scr_command_group(0);
    give_foreground(terminal, getpgrp());
  }

  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return result;
}

}  // namespace kivo
