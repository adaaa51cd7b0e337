# Shared helpers for the end-to-end tests: kivo runs in a private tmux server
# (its own socket, no configuration, no status bar), each run in a session
# of its own, inside a fixture directory mapped as drive C:.
#
# Source it as:  . "$(dirname "$0")/lib.sh" "$1"
# Then: start_kivo NAME COLUMNS ROWS [VAR=value ...] [-- kivo arguments]

set -u

if [ $# -lt 1 ] || [ ! -x "$1" ]; then
  echo "usage: bash $0 path/to/kivo" >&2
  exit 2
fi
KIVO_BIN=$(readlink -f "$1")
E2E_NAME=$(basename "$0" .sh)
E2E_SOCKET="kivo-${E2E_NAME}-$$-${RANDOM}"
E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/kivo-e2e.XXXXXX")
FIXTURE="$E2E_DIR/fixture"
mkdir -p "$FIXTURE"
echo "alpha" > "$FIXTURE/alpha.txt"
echo "beta" > "$FIXTURE/beta.txt"

e2e_cleanup() {
  tmux -L "$E2E_SOCKET" kill-server 2>/dev/null
  rm -rf "$E2E_DIR"
}
trap e2e_cleanup EXIT

tm() { tmux -L "$E2E_SOCKET" -f /dev/null "$@"; }

screen_text() { tm capture-pane -p -t "$1" 2>/dev/null; }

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

# kivo in a session of its own: cwd in the fixture, C: mapped to it, -q.
# After kivo ends the pane shows "status=N" and stays for a while.
start_kivo() {
  local name=$1 columns=$2 rows=$3
  shift 3
  local script="$E2E_DIR/run-$name.sh"
  {
    echo "cd '$FIXTURE' || exit 99"
    printf 'env KIVO_DRIVES=%s' "'C=$FIXTURE'"
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do
      printf " '%s'" "$1"
      shift
    done
    [ $# -gt 0 ] && shift
    printf " '%s' -q" "$KIVO_BIN"
    for arg in "$@"; do printf " '%s'" "$arg"; done
    echo
    echo 'echo "status=$?"'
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
    if screen_text "$name" | head -n 1 | grep -q "^KIVO V1.10"; then return 0; fi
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

# Whether the session's pane shows the alternate screen (1) or not (0).
alternate_on() { tm display-message -p -t "$1" '#{alternate_on}'; }
