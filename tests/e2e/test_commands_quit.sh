#!/usr/bin/env bash
# Ending kivo after commands leaves the terminal's normal screen as a shell
# user expects it: the commands' output stays, the answered "Holding ..." is
# gone from it, and whatever the shell writes next (here the wrapper's
# "status=0") starts on the line right below the output.  Two ways out: /q
# typed after a held command, and /q run by the same Enter as a command
# before it (the list is never shown again).
# Usage: bash test_commands_quit.sh path/to/kivo
. "$(dirname "$0")/lib.sh" "$1" && e2e_loaded || { echo "FAIL ($0): tests/e2e/lib.sh did not load" >&2; exit 1; }

keys() { tm send-keys -t "$1" "$2"; }
text() { tm send-keys -t "$1" -l "$2"; }

# The pane and its scrollback once kivo has ended, blank lines dropped.
after_exit() {
  expect_status "$1" 0 "$2"
  sleep 0.3
  tm capture-pane -p -S - -t "$1" | grep -v "^ *$"
}

# 1. A held command, then /q from the list.
start_kivo held 80 25 KIVO="$E2E_DIR/none" COMSPEC=/bin/sh XDG_CONFIG_HOME="$E2E_DIR/config"
wait_started held || fail "kivo did not start" held
text held "echo hello /"
keys held Enter
wait_for_text held "Holding ..." || fail "no Holding after the command" held
keys held Space
wait_started held || fail "the list did not come back" held
text held "/q"
keys held Enter
screen=$(after_exit held "quit after a held command")
grep -q "^hello $FIXTURE/alpha.txt\$" <<< "$screen" || fail "the command's output is gone: $screen" held
grep -q 'Holding' <<< "$screen" && fail "the answered hold is still on the screen: $screen" held
[ "$(grep -A1 "^hello " <<< "$screen" | sed -n 2p)" = "status=0" ] || fail "the shell's line is not below the output: $screen" held

# 2. A command and /q applied by the same Enter: the list is never shown
# again, and the command's output is not wiped on the way out.
start_kivo together 80 25 KIVO="$E2E_DIR/none" COMSPEC=/bin/sh XDG_CONFIG_HOME="$E2E_DIR/config"
wait_started together || fail "kivo did not start" together
text together "echo hello /"
keys together Down
text together "/q"
keys together Enter
screen=$(after_exit together "quit in the same Enter as a command")
grep -q "^echo hello $FIXTURE/alpha.txt\$" <<< "$screen" || fail "the echo is gone: $screen" together
grep -q "^hello $FIXTURE/alpha.txt\$" <<< "$screen" || fail "the command's output is gone: $screen" together
[ "$(grep -A1 "^hello " <<< "$screen" | sed -n 2p)" = "status=0" ] || fail "the shell's line is not below the output: $screen" together

e2e_pass
