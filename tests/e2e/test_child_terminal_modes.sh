#!/usr/bin/env bash
# A command that leaves mouse reporting on (a full-screen program killed
# before it could undo it): when the list comes back the terminal reports no
# mouse events (tmux then sends a pane none), so a click types nothing into a
# command line.
# Usage: bash test_child_terminal_modes.sh path/to/kivo
. "$(dirname "$0")/lib.sh" "$1" && e2e_loaded || { echo "FAIL ($0): tests/e2e/lib.sh did not load" >&2; exit 1; }

SESSION=modes
mouse_flags() { tm display-message -p -t "$SESSION" '#{mouse_any_flag}#{mouse_standard_flag}#{mouse_button_flag}'; }

start_kivo "$SESSION" 80 25 KIVO="$E2E_DIR/none" COMSPEC=/bin/sh XDG_CONFIG_HOME="$E2E_DIR/config"
wait_started "$SESSION" || fail "kivo did not start" "$SESSION"
wait_for_text "$SESSION" "ALPHA" || fail "the list is not shown" "$SESSION"

tm send-keys -t "$SESSION" -l "/o printf '\\033[?1000h\\033[?1002h\\033[?1006h'; sleep 2"
keys Enter
# While the command runs, reporting is on: the test means something.
on=0
for _ in $(seq 15); do
  if [ "$(mouse_flags)" != 000 ]; then on=1; break; fi
  sleep 0.1
done
[ "$on" = 1 ] || fail "the command did not turn mouse reporting on" "$SESSION"
wait_for_text "$SESSION" "Holding ..." || fail "the command is not held" "$SESSION"
keys Space
wait_for_text "$SESSION" "*/o printf" || fail "the list did not come back" "$SESSION"
sleep 0.3
[ "$(mouse_flags)" = 000 ] || fail "mouse reporting is still on in the list ($(mouse_flags))" "$SESSION"

tm send-keys -t "$SESSION" -l "/q"
keys Enter
expect_status "$SESSION" 0 "/q"
[ "$(mouse_flags)" = 000 ] || fail "mouse reporting is on after kivo ended" "$SESSION"
e2e_pass
