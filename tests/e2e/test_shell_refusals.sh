#!/usr/bin/env bash
# A command processor that cannot be started (missing, not executable, a
# directory): the command's line shows why, and kivo keeps the terminal's
# foreground and goes on running; the next command and /q still work.
# Usage: bash test_shell_refusals.sh path/to/kivo
. "$(dirname "$0")/lib.sh" "$1" && e2e_loaded || { echo "FAIL ($0): tests/e2e/lib.sh did not load" >&2; exit 1; }

chmod 644 "$E2E_DIR/fixture/beta.txt"
# COMSPEC, and the message its refusal puts on the line.
CASES=(
  "$E2E_DIR/no-such-shell|Command Not Found"
  "$FIXTURE/beta.txt|Access Denied"
  "$FIXTURE|Access Denied"
)

n=0
for case in "${CASES[@]}"; do
  comspec=${case%%|*}
  message=${case#*|}
  n=$((n + 1))
  session="refusal$n"
  start_kivo "$session" 80 25 KIVO="$E2E_DIR/none" XDG_CONFIG_HOME="$E2E_DIR/config" COMSPEC="$comspec"
  wait_started "$session" || fail "kivo did not start ($comspec)" "$session"
  wait_for_text "$session" "ALPHA" || fail "the list is not shown ($comspec)" "$session"
  for attempt in 1 2; do
    tm send-keys -t "$session" -l "echo attempt$attempt"
    tm send-keys -t "$session" Enter
    if wait_for_text "$session" "Holding ..." 5; then tm send-keys -t "$session" Space; fi
    has_exited "$session" && fail "kivo ended after a refused start ($comspec, attempt $attempt)" "$session"
    wait_for_text "$session" "$message" 5 || fail "no \"$message\" for $comspec (attempt $attempt)" "$session"
    [ "$(alternate_on "$session")" = 1 ] || fail "the list is not back ($comspec)" "$session"
    tm send-keys -t "$session" Escape
    sleep 0.3
  done
  tm send-keys -t "$session" -l "/q"
  tm send-keys -t "$session" Enter
  expect_status "$session" 0 "/q after a refused start ($comspec)"
done
e2e_pass
