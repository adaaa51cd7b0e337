#!/usr/bin/env bash
# Ctrl-Z in a command kivo runs, with kivo started from an interactive shell
# that has job control: the command and kivo stop together and the shell
# comes back with its terminal modes; fg continues the command first, with
# the terminal, and the list comes back when the command ends; nothing is
# left stopped, and the terminal is as it was once kivo ends.
# Usage: bash test_job_control.sh path/to/kivo
. "$(dirname "$0")/lib.sh" "$1" && e2e_loaded || { echo "FAIL ($0): tests/e2e/lib.sh did not load" >&2; exit 1; }

SESSION=jobs
command -v bash >/dev/null || fail "bash is needed for an interactive job-control shell"
new_session "$SESSION" 80 25 "env PS1='$ ' TERM=xterm bash --norc --noprofile -i"
wait_for_text "$SESSION" '$' || fail "no shell prompt" "$SESSION"
TTY=$(tm display-message -p -t "$SESSION" '#{pane_tty}')
modes_before=$(stty -a < "$TTY")

# The state of each process on the pane's terminal, as "COMMAND:STAT".
states() { ps -t "$TTY" -o comm=,stat= | awk '{print $1 ":" $2}'; }
# Waits until `states` shows a process COMMAND whose state matches PATTERN.
wait_state() {
  local comm=$1 pattern=$2
  for _ in $(seq 100); do
    states | grep -Eq "^$comm:$pattern" && return 0
    sleep 0.1
  done
  return 1
}

keys "cd '$FIXTURE' && KIVO_DRIVES='C=$FIXTURE' KIVO='$E2E_DIR/none' COMSPEC=/bin/sh XDG_CONFIG_HOME='$E2E_DIR/config' '$KIVO_BIN' -q" Enter
wait_started "$SESSION" || fail "kivo did not start" "$SESSION"
wait_for_text "$SESSION" "ALPHA" || fail "the list is not shown" "$SESSION"

# The command runs (in the fixture, kivo's directory and the file's) until
# the test lets it end; its sleeps are what Ctrl-Z stops.
text "while [ ! -e go.on ]; do sleep 0.1; done; : /"
keys Enter
wait_for_process "$SESSION" sleep || fail "the command did not start" "$SESSION"
keys C-z
wait_state kivo 'T' || fail "Ctrl-Z did not stop kivo ($(states | tr '\n' ' '))" "$SESSION"
wait_state sh 'T' || fail "the command is not stopped ($(states | tr '\n' ' '))" "$SESSION"
wait_for_text "$SESSION" "Stopped" || fail "the shell did not report kivo stopped" "$SESSION"
# Back at the shell: it has the terminal, in its own modes.
wait_state bash '.*\+' || fail "the shell is not in the foreground ($(states | tr '\n' ' '))" "$SESSION"
keys "echo at-the-shell" Enter
wait_for_text "$SESSION" "at-the-shell" || fail "the shell does not run commands" "$SESSION"

keys "fg" Enter
# The command runs again, in the foreground; kivo waits for it.
wait_state sh 'S\+' || fail "fg did not give the command the terminal ($(states | tr '\n' ' '))" "$SESSION"
wait_state kivo 'S$' || fail "kivo is not waiting for the command ($(states | tr '\n' ' '))" "$SESSION"
[ "$(alternate_on "$SESSION")" = 0 ] || fail "the list came back before the command ended" "$SESSION"
touch "$FIXTURE/go.on"
wait_for_text "$SESSION" "Holding ..." || fail "the command did not end" "$SESSION"
keys Space
for _ in $(seq 50); do [ "$(alternate_on "$SESSION")" = 1 ] && break; sleep 0.1; done
wait_started "$SESSION" || fail "the list did not come back" "$SESSION"
wait_for_text "$SESSION" "*while" || fail "the command's success is not on its line" "$SESSION"
wait_state kivo 'S\+' || fail "kivo does not have the terminal ($(states | tr '\n' ' '))" "$SESSION"
stopped=$(states | grep -c ':T')
[ "$stopped" = 0 ] || fail "$stopped processes left stopped ($(states | tr '\n' ' '))" "$SESSION"

text "/q"
keys Enter
# The shell reports a job's stop as its status (148) too: the status is
# read from the shell once kivo has ended, after fg.
for _ in $(seq 50); do [ "$(alternate_on "$SESSION")" = 0 ] && break; sleep 0.1; done
keys 'echo "kivo-status=$?"' Enter
wait_for_text "$SESSION" "kivo-status=0" || fail "kivo did not end with status 0 after /q" "$SESSION"
modes_after=$(stty -a < "$TTY")
[ "$modes_before" = "$modes_after" ] || fail "terminal modes differ after kivo: $(diff <(echo "$modes_before") <(echo "$modes_after") | tr '\n' ' ')" "$SESSION"
e2e_pass
