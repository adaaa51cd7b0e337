#!/usr/bin/env bash
# Closing the terminal (the pane killed: SIGHUP) or SIGTERM ends kivo from
# every screen that waits for a key, within two seconds, with the terminal
# given back and exit status 128 + the signal.  Where the wait comes inside
# an Enter (a command line's help menu or topic, the undo prompt, the pause
# before a command, the hold after it, a window made too small in help, a
# command still running), the Enter stops and what it did before is kept:
# the description typed on the line above is in the description file, and
# the undo asked about is not done.  A command still running gets the
# hang-up or SIGTERM too and ends with kivo, as a shell passes a hang-up on
# to its jobs; that trial runs kivo as the leader of its session, where
# nobody else would tell the command.
# Each trial runs in a session and a directory of its own, all at once.
. "$(dirname "$0")/lib.sh" "$1" && e2e_loaded || { echo "FAIL ($0): tests/e2e/lib.sh did not load" >&2; exit 1; }

# The tests' own 8.3 profile with pause on, for the pause trial.
mkdir -p "$E2E_DIR/pause"
sed 's/^option echo nopause/option echo pause/' "$E2E_DIR/config/kivo/kivo.pro" > "$E2E_DIR/pause/kivo.pro"
grep -q '^option echo pause' "$E2E_DIR/pause/kivo.pro" || fail "no pause profile made"

SCREENS="help topic undo hold pause tiny command version diagnostics"

# Starts the trial of SCREEN ended by WAY (hup or term) in session
# SCREEN-WAY, with alpha.txt and beta.txt in a fixture of its own.
start_trial() {
  local screen=$1 way=$2 name=$1-$2
  FIXTURE="$E2E_DIR/$name/fixture"
  mkdir -p "$FIXTURE" "$E2E_DIR/$name/state"
  echo alpha > "$FIXTURE/alpha.txt"
  echo beta > "$FIXTURE/beta.txt"
  local profile="$E2E_DIR/none"
  [ "$screen" = pause ] && profile="$E2E_DIR/pause"
  if [ "$screen" = command ] && [ "$way" = hup ]; then
    # kivo as the pane's own program, the leader of its session (as ssh or
    # a terminal's -e starts it): no shell is above it to pass the hang-up
    # on to the command, nor does the kernel while kivo lives.
    new_session "$name" 100 25 "cd '$FIXTURE' && exec env LANG=C.UTF-8 KIVO_DRIVES='C=$FIXTURE' KIVO='$profile' \
      COMSPEC=/bin/sh XDG_STATE_HOME='$E2E_DIR/$name/state' HOME='$E2E_DIR/home' XDG_CONFIG_HOME='$E2E_DIR/config' \
      '$KIVO_BIN' -q"
  elif [ "$screen" = version ]; then
    E2E_NO_QUIET=1 start_kivo "$name" 100 25 KIVO="$profile" COMSPEC=/bin/sh XDG_STATE_HOME="$E2E_DIR/$name/state"
  else
    start_kivo "$name" 100 25 KIVO="$profile" COMSPEC=/bin/sh XDG_STATE_HOME="$E2E_DIR/$name/state"
  fi
}

# The description file of DIR (kivo names a new one in lower case).
descriptions() { cat "$1/descript.ion" "$1/DESCRIPT.ION" 2>/dev/null; }

# A description on alpha's line, then TEXT in beta's command field, Enter.
describe_and_run() {
  local name=$1 text=$2
  tm send-keys -t "$name" BTab
  tm send-keys -t "$name" -l "kept note"
  tm send-keys -t "$name" Down Tab
  tm send-keys -t "$name" -l "$text"
  tm send-keys -t "$name" Enter
}

# Brings session SCREEN-WAY to the wait of its screen and prints the text
# that shows it is there.
reach() {
  local screen=$1 name=$1-$2
  if [ "$screen" = version ]; then
    wait_for_text "$name" "KIVO Version 1.10" 10 || fail "$name: no version screen" "$name"
    return
  fi
  wait_started "$name" || fail "$name: no running screen" "$name"
  case $screen in
    help) describe_and_run "$name" "/h" && wait_for_text "$name" "Help menu" ;;
    topic)
      describe_and_run "$name" "/h"
      wait_for_text "$name" "Help menu" || fail "$name: no help menu" "$name"
      tm send-keys -t "$name" Enter
      wait_for_text "$name" "Related items"
      ;;
    undo)
      # Something for /u to undo first: an Enter that describes beta.
      tm send-keys -t "$name" Down BTab
      tm send-keys -t "$name" -l "undoable"
      tm send-keys -t "$name" Enter
      for _ in $(seq 50); do descriptions "$FIXTURE_OF" | grep -q undoable && break; sleep 0.1; done
      descriptions "$FIXTURE_OF" | grep -q undoable || fail "$name: no first description" "$name"
      tm send-keys -t "$name" Tab Up
      describe_and_run "$name" "/u"
      wait_for_text "$name" "of the last Enter ?"
      ;;
    hold) describe_and_run "$name" "echo held output" && wait_for_text "$name" "held output" ;;
    pause) describe_and_run "$name" "echo paused output" && wait_for_text "$name" "Pausing" ;;
    tiny)
      describe_and_run "$name" "/h"
      wait_for_text "$name" "Help menu" || fail "$name: no help menu" "$name"
      tm resize-window -t "$name" -x 70 -y 20
      wait_for_text "$name" "Screen width must be"
      ;;
    command)
      describe_and_run "$name" "/o sleep 30"
      for _ in $(seq 100); do
        SLEEPERS[$name]=$(pgrep -x sleep -s "$(tm display-message -p -t "$name" '#{pane_pid}')") && break
        sleep 0.1
      done
      [ -n "${SLEEPERS[$name]}" ]
      ;;
    diagnostics) tm send-keys -t "$name" M-= && wait_for_text "$name" "mem_fnext" ;;
  esac || fail "$name: the screen did not come" "$name"
}

# The walk's work kept: alpha's description is in its directory's file.
# (An Enter holding a /u applies nothing but the undo: see below.)
inside_enter() { case $1 in help | topic | hold | pause | tiny | command) return 0 ;; esac; return 1; }

declare -A PIDS SLEEPERS
for screen in $SCREENS; do
  for way in hup term; do
    start_trial "$screen" "$way"
  done
done
for screen in $SCREENS; do
  for way in hup term; do
    name=$screen-$way
    FIXTURE_OF="$E2E_DIR/$name/fixture"
    reach "$screen" "$way"
    if [ "$screen" = command ] && [ "$way" = hup ]; then
      PIDS[$name]=$(tm display-message -p -t "$name" '#{pane_pid}')
    else
      PIDS[$name]=$(child_pid "$name")
    fi
    [ -n "${PIDS[$name]}" ] || fail "$name: no kivo process" "$name"
  done
done

# Every screen is waiting: the signals, then at most two seconds for each.
for name in "${!PIDS[@]}"; do
  if [ "${name##*-}" = hup ]; then tm kill-pane -t "$name"; else kill -TERM "${PIDS[$name]}"; fi
done
# Two seconds for them all; then each one still there fails.
START=$(date +%s%N)
while [ $(($(date +%s%N) - START)) -lt 2000000000 ]; do
  running=0
  for name in "${!PIDS[@]}"; do kill -0 "${PIDS[$name]}" 2>/dev/null && running=1; done
  for sleeper in "${SLEEPERS[@]}"; do kill -0 "$sleeper" 2>/dev/null && running=1; done
  [ "$running" = 1 ] || break
  sleep 0.05
done
FAILURES=0
for name in "${!PIDS[@]}"; do
  if kill -0 "${PIDS[$name]}" 2>/dev/null; then
    echo "FAIL: $name: kivo still running two seconds after the signal"
    FAILURES=$((FAILURES + 1))
    kill -KILL "${PIDS[$name]}"
    continue
  fi
  screen=${name%-*}
  if [ "${name##*-}" = term ] && [ "$(exit_status "$name" 5)" != 143 ]; then
    echo "FAIL: $name: exit status $(exit_status "$name" 1), wanted 143"
    FAILURES=$((FAILURES + 1))
  fi
  if [ "${name##*-}" = term ] && [ "$(alternate_on "$name")" != 0 ]; then
    echo "FAIL: $name: alternate screen not left"
    FAILURES=$((FAILURES + 1))
  fi
  if inside_enter "$screen" && ! descriptions "$E2E_DIR/$name/fixture" | grep -q "^alpha.txt kept note"; then
    echo "FAIL: $name: the description applied before the signal is lost ($(descriptions "$E2E_DIR/$name/fixture"))"
    FAILURES=$((FAILURES + 1))
  fi
done
for name in "${!SLEEPERS[@]}"; do
  if kill -0 "${SLEEPERS[$name]}" 2>/dev/null; then
    echo "FAIL: $name: the command outlived kivo"
    FAILURES=$((FAILURES + 1))
    kill -KILL "${SLEEPERS[$name]}"
  fi
done
# The undo the prompt asked about was not done: beta keeps its description.
for way in hup term; do
  if ! descriptions "$E2E_DIR/undo-$way/fixture" | grep -q "^beta.txt undoable"; then
    echo "FAIL: undo-$way: the unanswered undo was carried out"
    FAILURES=$((FAILURES + 1))
  fi
  if descriptions "$E2E_DIR/undo-$way/fixture" | grep -q "^alpha.txt kept note"; then
    echo "FAIL: undo-$way: the Enter holding /u applied another line's description"
    FAILURES=$((FAILURES + 1))
  fi
done
[ "$FAILURES" -eq 0 ] || fail "$FAILURES checks failed"
e2e_pass
