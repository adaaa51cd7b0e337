# Shared helpers for the end-to-end tests: kivo runs in a private tmux server
# (its own socket, no configuration, no status bar), each run in a session
# of its own, inside a fixture directory mapped as drive C:.
#
# Every script begins with
#   . "$(dirname "$0")/lib.sh" "$1" && e2e_loaded || { echo "FAIL ($0): tests/e2e/lib.sh did not load" >&2; exit 1; }
# and ends with e2e_pass after its last check.  It fails closed: a script
# that ends without e2e_pass, even with status 0, fails.
# Then: start_kivo NAME COLUMNS ROWS [VAR=value ...] [-- kivo arguments]
# and exit_status NAME, which waits for kivo to end and prints its status.

set -u

if [ $# -lt 1 ] || [ ! -x "$1" ]; then
  echo "FAIL ($(basename "$0" .sh)): no kivo binary given; usage: bash $0 path/to/kivo" >&2
  exit 2
fi
if ! command -v tmux >/dev/null 2>&1; then
  echo "FAIL ($(basename "$0" .sh)): tmux is not installed; the end-to-end tests need it (scripts/install-deps.sh --test)" >&2
  exit 1
fi
KIVO_BIN=$(readlink -f "$1")
E2E_NAME=$(basename "$0" .sh)
E2E_SOCKET="kivo-${E2E_NAME}-$$-${RANDOM}"
E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/kivo-e2e.XXXXXX") || { echo "FAIL ($E2E_NAME): no temporary directory" >&2; exit 1; }
FIXTURE="$E2E_DIR/fixture"
# kivo's state (the undo journal) stays in the test's directory, also for a
# kivo a script starts by hand in a shell of the tmux server, which inherits
# this environment.
export XDG_STATE_HOME="$E2E_DIR/state"
mkdir -p "$FIXTURE"
echo "alpha" > "$FIXTURE/alpha.txt"
echo "beta" > "$FIXTURE/beta.txt"
# The tests run the 8.3 view: the shipped sample profile turns long names
# on, so its 8.3 twin (made by tests/CMakeLists.txt) stands in the user's
# configuration, where kivo looks before its data directory.  A test of the
# sample itself points XDG_CONFIG_HOME elsewhere.
E2E_PROFILE_83="${KIVO_TEST_DATA_DIR:-$(dirname "$KIVO_BIN")/tests/data83}/kivo.pro"
if [ -f "$E2E_PROFILE_83" ]; then
  mkdir -p "$E2E_DIR/config/kivo" "$E2E_DIR/home/.config/kivo"
  cp "$E2E_PROFILE_83" "$E2E_DIR/config/kivo/kivo.pro"
  cp "$E2E_PROFILE_83" "$E2E_DIR/home/.config/kivo/kivo.pro"
fi

E2E_PASSED=0

# A script that ends with status 0 but never reached e2e_pass (an early
# exit, a check that was skipped) has proven nothing: it fails.
e2e_cleanup() {
  local status=$?
  tmux -L "$E2E_SOCKET" kill-server 2>/dev/null
  rm -rf "$E2E_DIR"
  if [ "$status" -eq 0 ] && [ "$E2E_PASSED" != 1 ]; then
    echo "FAIL ($E2E_NAME): ended without reaching e2e_pass" >&2
    exit 1
  fi
  exit "$status"
}
trap e2e_cleanup EXIT

# A script that cannot run here (a tool or a device missing) ends as
# skipped, which ctest reports as such.
e2e_skip() {
  E2E_PASSED=1
  echo "skipped: $1"
  exit 77
}

# The last line of every script, after its checks.
e2e_pass() {
  E2E_PASSED=1
  echo "ok"
  exit 0
}

tm() { tmux -L "$E2E_SOCKET" -f /dev/null "$@"; }

screen_text() { tm capture-pane -p -t "$1" 2>/dev/null; }

# For a script that drives one session, named by SESSION, and counts its
# checks in PASSES and FAILURES: keys and literal text into it, and a check
# that waits up to SECONDS (default 5) for its screen to match an extended
# regular expression, printing the screen when it does not.
keys() { tm send-keys -t "$SESSION" "$@"; }
text() { tm send-keys -t "$SESSION" -l "$1"; }
expect_screen() {
  local what=$1 pattern=$2 seconds=${3:-5}
  for _ in $(seq $((seconds * 10))); do
    if screen_text "$SESSION" | grep -Eq -- "$pattern"; then
      PASSES=$((PASSES + 1))
      return 0
    fi
    sleep 0.1
  done
  echo "FAIL: $what (wanted /$pattern/)"
  screen_text "$SESSION" | sed 's/^/    | /'
  FAILURES=$((FAILURES + 1))
  return 1
}

fail() {
  echo "FAIL ($E2E_NAME): $1" >&2
  if [ $# -ge 2 ]; then
    echo "--- screen of $2 ---" >&2
    screen_text "$2" >&2
  fi
  exit 1
}

# A new session running COMMAND (a shell command line) at COLUMNS x ROWS.
# The first call starts the server with the status bar off, so that the pane
# is the whole window.
new_session() {
  local name=$1 columns=$2 rows=$3 command=$4
  if tm has-session 2>/dev/null; then
    tm new-session -d -s "$name" -x "$columns" -y "$rows" "$command"
  else
    tm start-server \; set -g status off \; new-session -d -s "$name" -x "$columns" -y "$rows" "$command"
  fi
}

# Shell text that records the exit status of the command before it ($?) for
# session NAME in a file, since a pane's text or tmux's own record of a
# child that exits at once can be lost; exit_status reads it.  The pane also
# shows "status=N" for the screen dumps of failures.
record_status() {
  local file="$E2E_DIR/status-$1"
  printf 'echo $? > %s && mv %s %s && echo "status=$(cat %s)"' \
    "'$file.new'" "'$file.new'" "'$file'" "'$file'"
}

# Waits up to SECONDS (default 10) for the command of session NAME to end,
# then prints its exit status; returns 1 if it is still running.  It also
# waits for the pane to show the "status=N" that follows: tmux reads the
# pane's output in its own time, and the screen checks after a program's
# end need its last bytes (the screen given back, a message) drawn.
exit_status() {
  local file="$E2E_DIR/status-$1" tries=$((${2:-10} * 10)) status
  while [ ! -f "$file" ]; do
    [ $tries -gt 0 ] || return 1
    sleep 0.1
    tries=$((tries - 1))
  done
  status=$(cat "$file")
  wait_for_text "$1" "status=$status" 5
  echo "$status"
}

# Whether the command of session NAME has ended.
has_exited() { [ -f "$E2E_DIR/status-$1" ]; }

# Fails unless the command of session NAME ends with status STATUS within
# SECONDS (default 10).
expect_status() {
  local name=$1 expected=$2 what=$3 got
  got=$(exit_status "$name" "${4:-10}") || fail "$what: kivo still running, wanted status $expected" "$name"
  [ "$got" = "$expected" ] || fail "$what: exit status $got, wanted $expected" "$name"
}

# kivo in a session of its own: cwd in the fixture, C: mapped to it, -q, in
# a UTF-8 locale unless the VAR=value settings say otherwise (LANG=C
# LC_ALL=C); with E2E_NO_QUIET set, without -q (the version screen first).
# With E2E_HOLD set to a path, kivo starts only once that file
# exists, so that the pane's output can be piped from its first byte.
# After kivo ends its status is recorded (exit_status) and the pane stays
# for a while.
start_kivo() {
  local name=$1 columns=$2 rows=$3
  shift 3
  local script="$E2E_DIR/run-$name.sh"
  {
    echo "cd '$FIXTURE' || exit 99"
    if [ -n "${E2E_HOLD:-}" ]; then
      echo "while [ ! -e '$E2E_HOLD' ]; do sleep 0.05; done"
    fi
    printf 'env -u LC_ALL -u LC_CTYPE LANG=C.UTF-8 KIVO_DRIVES=%s XDG_STATE_HOME=%s' "'C=$FIXTURE'" "'$E2E_DIR/state'"
    # A home and a configuration of the test's own (see E2E_PROFILE_83);
    # the caller's settings come after and win.
    printf " HOME='%s' XDG_CONFIG_HOME='%s'" "$E2E_DIR/home" "$E2E_DIR/config"
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do
      printf " '%s'" "$1"
      shift
    done
    [ $# -gt 0 ] && shift
    printf " '%s'" "$KIVO_BIN"
    [ -n "${E2E_NO_QUIET:-}" ] || printf " -q"
    for arg in "$@"; do printf " '%s'" "$arg"; done
    echo
    record_status "$name"
    echo
    echo 'sleep 60'
  } > "$script"
  new_session "$name" "$columns" "$rows" "sh '$script'"
}

# Waits up to SECONDS (default 10) until the session's screen holds TEXT.
wait_for_text() {
  local name=$1 text=$2 seconds=${3:-10}
  local tries=$((seconds * 10))
  while [ $tries -gt 0 ]; do
    if screen_text "$name" | grep -qF -- "$text"; then return 0; fi
    sleep 0.1
    tries=$((tries - 1))
  done
  return 1
}

# Waits until kivo shows its running screen: the list screen's status line
# ("KIVO V1.10" on row 0).  A start-up that stops at "Working ..." has not
# started.
wait_started() {
  local name=$1 tries=100
  while [ $tries -gt 0 ]; do
    # A large directory still being read says how far it has come instead.
    if screen_text "$name" | head -n 1 | grep -Eq "^(KIVO V1.10|Reading +[0-9]+%)"; then return 0; fi
    sleep 0.1
    tries=$((tries - 1))
  done
  return 1
}

# The pid of the program the session's shell is running (its only child).
child_pid() {
  local pane_pid
  pane_pid=$(tm display-message -p -t "$1" '#{pane_pid}')
  pgrep -P "$pane_pid" | head -n 1
}

# Waits up to SECONDS (default 10) until a process named COMM (any, when
# COMM is empty) runs below the program of session NAME: a command kivo
# started is running, so keys sent now reach it and not kivo.
wait_for_process() {
  local name=$1 comm=$2 tries=$((${3:-10} * 10)) root
  root=$(child_pid "$name")
  [ -n "$root" ] || return 1
  while [ $tries -gt 0 ]; do
    if ps -e -o pid=,ppid=,comm= | awk -v root="$root" -v comm="$comm" '
        { parent[$1] = $2; command[$1] = $3 }
        END {
          for (pid in command) {
            if (comm != "" && command[pid] != comm) continue
            for (up = parent[pid]; up + 0 > 1; up = parent[up]) if (up == root) exit 0
          }
          exit 1
        }'; then
      return 0
    fi
    sleep 0.1
    tries=$((tries - 1))
  done
  return 1
}

# Whether the session's pane shows the alternate screen (1) or not (0).
alternate_on() { tm display-message -p -t "$1" '#{alternate_on}'; }

# Sourcing succeeded as far as here: the helpers are all defined.
e2e_loaded() { declare -F e2e_pass start_kivo exit_status fail >/dev/null; }
