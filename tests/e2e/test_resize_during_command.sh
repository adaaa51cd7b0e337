#!/usr/bin/env bash
# A window resized while a command runs: its output is still held for the
# user to read ("Holding ..." at the new size) before the list comes back;
# one made too small shows its notice over the output, and the hold follows
# once the window is large enough again.
# Usage: bash test_resize_during_command.sh path/to/kivo
. "$(dirname "$0")/lib.sh" "$1" && e2e_loaded || { echo "FAIL ($0): tests/e2e/lib.sh did not load" >&2; exit 1; }

SESSION=resize
# Waits until the commands have the terminal's normal screen.
commands_started() {
  for _ in $(seq 50); do
    [ "$(alternate_on "$SESSION")" = 0 ] && return 0
    sleep 0.1
  done
  fail "the command did not start" "$SESSION"
}

start_kivo "$SESSION" 100 30 KIVO="$E2E_DIR/none" COMSPEC=/bin/sh XDG_CONFIG_HOME="$E2E_DIR/config"
wait_started "$SESSION" || fail "kivo did not start" "$SESSION"
wait_for_text "$SESSION" "ALPHA" || fail "the list is not shown" "$SESSION"

# Smaller, but large enough: held at the new size.
tm send-keys -t "$SESSION" -l "/o sleep 2; echo first-output"
keys Enter
commands_started
tm resize-window -t "$SESSION" -x 90 -y 28
wait_for_text "$SESSION" "first-output" 5 || fail "the output is not shown" "$SESSION"
wait_for_text "$SESSION" "Holding ..." 5 || fail "no hold after a resize during the command" "$SESSION"
screen_text "$SESSION" | grep -q '^KIVO V1.10' && fail "the list came back without waiting" "$SESSION"
keys Space
wait_for_text "$SESSION" "*/o sleep" 5 || fail "the list did not come back after the hold" "$SESSION"
[ "$(screen_text "$SESSION" | wc -l)" = 28 ] || fail "the list is not drawn at the new size" "$SESSION"

# Too small: the notice shows over the output; large enough again: the hold.
keys Down
tm send-keys -t "$SESSION" -l "/o sleep 2; echo second-output"
keys Enter
commands_started
tm resize-window -t "$SESSION" -x 70 -y 20
wait_for_text "$SESSION" "Screen width must be in [80 - 132] and length [25 - 60]" 5 ||
  fail "the too-small notice is not shown during commands" "$SESSION"
tm resize-window -t "$SESSION" -x 100 -y 30
wait_for_text "$SESSION" "Holding ..." 5 || fail "no hold once the window is large enough" "$SESSION"
keys Space
wait_for_text "$SESSION" "*/o sleep 2; echo second" 5 || fail "the list did not come back" "$SESSION"
has_exited "$SESSION" && fail "kivo ended" "$SESSION"

tm send-keys -t "$SESSION" -l "/q"
keys Enter
expect_status "$SESSION" 0 "/q"
e2e_pass
