#!/usr/bin/env bash
# Where the terminal's cursor is left on the normal screen after commands:
# below their output, not after the "Holding ..." corner message, so that
# whatever prints next (the next command, the shell's prompt when kivo
# ends) starts on a line of its own.
# Usage: bash test_prompt_after_commands.sh path/to/kivo
. "$(dirname "$0")/lib.sh" "$1" && e2e_loaded || { echo "FAIL ($0): tests/e2e/lib.sh did not load" >&2; exit 1; }

SESSION=prompt

start_kivo "$SESSION" 80 25 KIVO="$E2E_DIR/none" COMSPEC=/bin/sh XDG_CONFIG_HOME="$E2E_DIR/config"
wait_started "$SESSION" || fail "kivo did not start" "$SESSION"
wait_for_text "$SESSION" "ALPHA" || fail "the list is not shown" "$SESSION"

# Two sub-commands, held, then a second batch of one, held again.
text "echo first-output#echo second-output"
keys Enter
wait_for_text "$SESSION" "Holding ..." || fail "the first batch is not held" "$SESSION"
keys Space
wait_for_text "$SESSION" "*echo first" || fail "the list did not come back" "$SESSION"
keys Down
text "echo third-output"
keys Enter
wait_for_text "$SESSION" "Holding ..." || fail "the second batch is not held" "$SESSION"
keys Space
wait_for_text "$SESSION" "*echo third" || fail "the list did not come back after the second batch" "$SESSION"
keys Down
text "/q"
keys Enter
expect_status "$SESSION" 0 "/q after commands"

# The shell's "status=0" (printed after kivo ended) starts its own line, right
# below the last output; nothing is glued to the corner message.
screen=$(screen_text "$SESSION")
echo "$screen" | grep -q '^status=0$' || fail "status=0 is not on a line of its own" "$SESSION"
below=$(echo "$screen" | grep -A1 '^third-output' | sed -n 2p)
[ "$below" = "status=0" ] || fail "status=0 is not right below the output (got '$below')" "$SESSION"
echo "$screen" | grep -q 'Holding \.\.\.s' && fail "status=0 follows the corner message" "$SESSION"
e2e_pass
