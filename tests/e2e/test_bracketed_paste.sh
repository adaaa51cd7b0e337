#!/usr/bin/env bash
# Pasting on a real terminal (tmux paste-buffer): a paste of two lines into a
# command field types its first line and runs nothing, neither that line nor
# the command pending on another line, and the line says why the rest was
# not typed; a tab in a paste is a blank and an escape sequence in it no
# key; a paste whose end never comes ends by itself, and keys act again; a
# hang-up in the middle of a paste ends kivo with nothing run.
# Usage: bash test_bracketed_paste.sh path/to/kivo
. "$(dirname "$0")/lib.sh" "$1" && e2e_loaded || { echo "FAIL ($0): tests/e2e/lib.sh did not load" >&2; exit 1; }

SESSION=paste
PASSES=0
FAILURES=0
paste_text() {
  tm set-buffer -b kivo-paste -- "$1"
  tm paste-buffer -d -b kivo-paste -t "$SESSION" "${@:2}"
}
nothing_ran() {
  local made
  made=$(ls "$FIXTURE" | grep -Ev '^(alpha|beta)\.txt$' | tr '\n' ' ')
  if [ -z "$made" ]; then
    PASSES=$((PASSES + 1))
  else
    echo "FAIL: $1: a command ran (made: $made)"
    FAILURES=$((FAILURES + 1))
  fi
}

start_kivo "$SESSION" 80 25 COMSPEC=/bin/sh
wait_started "$SESSION" || fail "kivo did not start" "$SESSION"
wait_for_text "$SESSION" "BETA" || fail "the list is not shown" "$SESSION"

# A command left pending on alpha's line, then the paste on beta's.
text "touch pending"
# The cursor keeps its place in the field as it goes down a line.
keys Down
expect_screen "the cursor is on beta's line" "File +2 "
# -p: marked as a paste, since kivo asked for that; tmux sends each line
# break as CR, as a terminal sends Enter.
paste_text "$(printf 'echo pasted >>out\ntouch PWN')" -p
expect_screen "the line says the paste stopped" "BETA +TXT +│ Paste stopped at a line break"
sleep 0.5
nothing_ran "a paste of two lines"
keys End
expect_screen "its first line is typed, the second not" "BETA +TXT │ +echo pasted >>out +│"
screen_text "$SESSION" | grep -q "PWN" && {
  echo "FAIL: the second line was typed somewhere"
  FAILURES=$((FAILURES + 1))
}
nothing_ran "a key after the paste"

# Tabs and an escape sequence (Up) inside a paste, on beta's line.
keys End
paste_text "$(printf ' a\tb\033[Ac')" -p
expect_screen "a tab is a blank, the sequence nothing" "BETA +TXT │ +echo pasted >>out a bc$"
expect_screen "the cursor stayed on beta's line" "File +2 "

# A paste whose end never comes (the start mark sent raw): its first line
# is typed, then after a second without input the keys act again.
keys Up
keys End
paste_text "$(printf '\033[200~ x\rtouch PWN2')"
expect_screen "the open paste is cut at its line break" "ALPHA +TXT +│ Paste stopped at a line break"
sleep 1.5
text "y"
expect_screen "typing after the open paste" "│ touch pending xy +│"
nothing_ran "an open paste"

# Enter applies what is typed: both command lines run, as typed (each
# with its file's name after it, as it has no code for it).
keys Enter
wait_for_text "$SESSION" "Holding" || fail "no hold after the commands" "$SESSION"
keys Space
wait_started "$SESSION" || fail "the list did not come back" "$SESSION"
for f in pending xy out; do
  if [ -e "$FIXTURE/$f" ]; then
    PASSES=$((PASSES + 1))
  else
    echo "FAIL: Enter did not run the command that makes '$f': $(ls "$FIXTURE" | tr '\n' ' ')"
    FAILURES=$((FAILURES + 1))
  fi
done
if grep -qi "^pasted a bc /.*/beta.txt$" "$FIXTURE/out" 2>/dev/null && [ ! -e "$FIXTURE/PWN" ] && [ ! -e "$FIXTURE/PWN2" ]; then
  PASSES=$((PASSES + 1))
else
  echo "FAIL: out holds '$(cat "$FIXTURE/out" 2>&1)'; files: $(ls "$FIXTURE" | tr '\n' ' ')"
  FAILURES=$((FAILURES + 1))
fi
rm -f "$FIXTURE/out" "$FIXTURE/pending" "$FIXTURE/xy"

# A hang-up in the middle of a paste: kivo ends, nothing runs.
SESSION=hangup
start_kivo "$SESSION" 80 25 COMSPEC=/bin/sh
wait_started "$SESSION" || fail "kivo did not start for the hang-up" "$SESSION"
wait_for_text "$SESSION" "BETA" || fail "the list is not shown for the hang-up" "$SESSION"
text "touch pending2"
keys Down
pid=$(child_pid "$SESSION")
[ -n "$pid" ] || fail "no kivo process" "$SESSION"
paste_text "$(printf '\033[200~echo half\rtouch PWN3')"
wait_for_text "$SESSION" "Paste stopped" || fail "the half paste did not arrive" "$SESSION"
tm kill-session -t "$SESSION"
for _ in $(seq 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  echo "FAIL: kivo still runs 3 s after the hang-up in a paste"
  FAILURES=$((FAILURES + 1))
  kill "$pid" 2>/dev/null
fi
nothing_ran "a hang-up in a paste"

[ "$FAILURES" -eq 0 ] || fail "$FAILURES checks failed" "$SESSION"
e2e_pass
