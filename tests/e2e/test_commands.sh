#!/usr/bin/env bash
# Running commands through a real terminal: a command's output shows on the
# terminal's normal screen, "Holding ..." waits for a key, and the list comes
# back (alternate screen) with the line's done mark; a failing command shows
# its code on its line; "dos" opens the shell and "exit" returns to the
# list; Ctrl-C ends a running command, not kivo; an attribute and a date
# edited in the list and applied with Enter reach the file; Ctrl-Z in a
# command with no job-control shell above kivo continues it at once; a
# command that leaves the terminal in line mode does not keep kivo from
# reading keys.
# Usage: bash test_commands.sh path/to/kivo
. "$(dirname "$0")/lib.sh" "$1" && e2e_loaded || { echo "FAIL ($0): tests/e2e/lib.sh did not load" >&2; exit 1; }

SESSION=commands
FAILURES=0
PASSES=0

expect_alternate() {
  local what=$1 wanted=$2
  for _ in $(seq 50); do
    if [ "$(alternate_on "$SESSION")" = "$wanted" ]; then
      PASSES=$((PASSES + 1))
      return 0
    fi
    sleep 0.1
  done
  echo "FAIL: $what (alternate screen $(alternate_on "$SESSION"), wanted $wanted)"
  FAILURES=$((FAILURES + 1))
  return 1
}

check() {
  local what=$1
  shift
  if "$@"; then
    PASSES=$((PASSES + 1))
  else
    echo "FAIL: $what"
    FAILURES=$((FAILURES + 1))
  fi
}

# One fresh line for each case: ALPHA, BETA, DELTA, EPSILON, GAMMA, KAPPA, LAMBDA.
for name in delta epsilon gamma kappa lambda; do echo "$name" > "$FIXTURE/$name.txt"; done
touch -d '1991-01-05 09:05' "$FIXTURE"/*.txt

start_kivo "$SESSION" 80 25 KIVO="$E2E_DIR/none" COMSPEC=/bin/sh XDG_CONFIG_HOME="$E2E_DIR/config"
wait_started "$SESSION" || fail "kivo did not start" "$SESSION"
expect_screen "the list is shown" '^C1 ALPHA +TXT' || exit 1

# 1. Output on the normal screen, held, then the list with the done mark.
text "echo hello /"
keys Enter
expect_screen "the command's output" "^hello $FIXTURE/alpha.txt"
expect_screen "the command's echo" '^echo hello '
expect_screen "Holding" 'Holding \.\.\.'
expect_alternate "commands run on the normal screen" 0
keys Space
expect_screen "the list again" '^C1 ALPHA +TXT'
expect_alternate "the list is on the alternate screen" 1
expect_screen "the done mark" '^C1 ALPHA +TXT │ \*echo hello /'

# 2. A failing command's code on its line.
keys Down
text "false"
keys Enter
expect_screen "Holding after false" 'Holding \.\.\.'
keys Space
expect_screen "false shows its code" '^C1 BETA +TXT .*\[001\]'

# 3. An interactive shell, left with exit.
keys Down
text "dos"
keys Enter
expect_alternate "the shell runs on the normal screen" 0
check "the shell started" wait_for_process "$SESSION" ""
text "echo inside-the-shell"
keys Enter
expect_screen "the shell runs commands" '^inside-the-shell'
text "exit"
keys Enter
expect_screen "Holding after the shell" 'Holding \.\.\.'
keys Space
expect_screen "back in the list after exit" '^C1 DELTA +TXT │ \*dos'
expect_alternate "the list is back" 1

# 4. Ctrl-C ends the running command, not kivo.  (The file's name goes to
# echo, after the sleep, which Ctrl-C ends together with its shell.)
keys Down
text "sleep 30; echo /"
keys Enter
expect_screen "sleep is echoed" '^sleep 30'
check "the sleep started" wait_for_process "$SESSION" sleep
started=$(date +%s)
keys C-c
expect_screen "Holding after Ctrl-C" 'Holding \.\.\.'
check "Ctrl-C ended the sleep at once" test $(($(date +%s) - started)) -lt 10
keys Space
expect_screen "kivo is still running, the sleep's code on its line" '^C1 EPSILON +TXT .*\[130\]'

# 5. An attribute and a date edited in the list reach the file.
keys Down
keys Tab
text "hs"
keys Tab
text "1209"
keys Enter
expect_screen "the line shows the new attributes and date" '^C1 GAMMA +TXT .*ASH. +6 12-09-91'
# The line shows the edits before Enter has applied them: wait for the disk.
for _ in $(seq 50); do
  date_on_disk=$(stat -c %y "$FIXTURE/gamma.txt" | cut -c1-16)
  [ "$date_on_disk" = "1991-12-09 09:05" ] && break
  sleep 0.1
done
check "the date reached the file ($date_on_disk)" test "$date_on_disk" = "1991-12-09 09:05"
stored=$(python3 -c 'import os,sys; print(os.getxattr(sys.argv[1], "user.DOSATTRIB"))' "$FIXTURE/gamma.txt" 2>&1)
check "the attributes reached the file ($stored)" test "$stored" = "b'0x26\\x00'"

# 6. Ctrl-Z in a command with no job-control shell above kivo (this one
# runs from a script): the stopped command is continued at once, so it ends
# by itself as if no Ctrl-Z had come, and nothing stays stopped.  (Back
# from the date field to the command field first.)
keys BTab
keys BTab
keys Down
text "sleep 2; echo /"
keys Enter
expect_screen "sleep is echoed again" '^sleep 2; echo .*kappa'
check "the second sleep started" wait_for_process "$SESSION" sleep
keys C-z
# (The terminal echoes the Ctrl-Z as ^Z before the echo's output.)
expect_screen "the command went on to its end after Ctrl-Z" "^(\\^Z)?$FIXTURE/kappa.txt\$"
expect_screen "Holding after Ctrl-Z" 'Holding \.\.\.'
keys Space
expect_screen "the command's success on its line" '^C1 KAPPA +TXT │ \*sleep 2'
stopped=$(ps -t "$(tm display-message -p -t "$SESSION" '#{pane_tty}')" -o stat= | grep -c '^T')
check "nothing is left stopped ($stopped)" test "$stopped" = 0

# 7. A command that leaves the terminal in its line mode with echo: kivo is
# raw again afterwards, so typed keys reach the field at once, unechoed.
keys Down
text "stty -ixon icanon echo; : /"
keys Enter
expect_screen "Holding after stty" 'Holding \.\.\.'
keys Space
expect_alternate "back from stty" 1
expect_screen "stty succeeded" '^C1 LAMBDA +TXT │ \*stty'
text "typed"
expect_screen "keys reach the list without Enter" '^C1 LAMBDA +TXT │ .*typed'

if [ "$FAILURES" -ne 0 ]; then
  echo "$FAILURES failed, $PASSES passed"
  exit 1
fi
[ "$PASSES" -gt 0 ] || exit 1
echo "all $PASSES passed"
e2e_pass
