#!/usr/bin/env bash
# Moving and editing in the list through a real terminal: arrow keys, PgUp
# and PgDn, Ctrl-PgUp and Ctrl-PgDn, Ctrl-Home, Tab and Shift-Tab, typing a
# command line and a description.  Each step is checked on the captured
# screen; the status line's "File n" is the cursor's place in the list.
# Usage: bash test_editing.sh path/to/kivo
set -u

KIVO=$(realpath "$1")
WORK=$(mktemp -d)
SOCKET="kivo-editing-$$"
SESSION=editing
FAILURES=0
PASSES=0

cleanup() {
  tmux -L "$SOCKET" kill-server 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

screen() { tmux -L "$SOCKET" capture-pane -p -t "$SESSION"; }
keys() { tmux -L "$SOCKET" send-keys -t "$SESSION" "$@"; }
text() { tmux -L "$SOCKET" send-keys -t "$SESSION" -l "$1"; }

# Waits up to five seconds for the screen to match an extended regex.
expect_screen() {
  local what=$1 pattern=$2
  for _ in $(seq 50); do
    if screen | grep -Eq -- "$pattern"; then
      PASSES=$((PASSES + 1))
      return 0
    fi
    sleep 0.1
  done
  echo "FAIL: $what (wanted /$pattern/)"
  screen | sed 's/^/    | /'
  FAILURES=$((FAILURES + 1))
  return 1
}

# 30 files: with one group on 25 rows the list shows 18 of them.
mkdir -p "$WORK/c"
for i in $(seq -w 1 30); do echo "file $i" > "$WORK/c/f$i.txt"; done
before=$(cd "$WORK/c" && ls -la --time-style=+%s)

# 100 columns: the description column is shown and may be edited.
tmux -L "$SOCKET" new-session -d -s "$SESSION" -x 100 -y 25 \
  "cd '$WORK/c' && env KIVO_DRIVES='C=$WORK/c' KIVO='$WORK/none' '$KIVO' -q; sleep 30"

expect_screen "the list is shown" '^C1 F01      TXT' || exit 1
expect_screen "the cursor starts on the first entry" 'File +1 '

keys Down Down Down
expect_screen "Down moves one entry at a time" 'File +4 '
keys Up
expect_screen "Up moves back" 'File +3 '

text "echo hi"
expect_screen "a command line is typed on the cursor's entry" '^C1 F03      TXT │ echo hi '

keys PageDown
expect_screen "PgDn moves a screenful" 'File +21 '
expect_screen "PgDn scrolls the window" '^C1 F19      TXT'
keys Down Down
keys C-Home
expect_screen "Ctrl-Home goes to the window's top line" 'File +19 '
keys PageUp
expect_screen "PgUp on the first page goes to the first entry" 'File +1 '
expect_screen "the command line stays pending" '^C1 F03      TXT │ echo hi '

keys C-PageDown
expect_screen "Ctrl-PgDn goes to the last entry" 'File +30 '
expect_screen "Ctrl-PgDn shows the last screenful" '^C1 F13      TXT'
keys C-PageUp
expect_screen "Ctrl-PgUp goes to the first entry" 'File +1 '
expect_screen "Ctrl-PgUp shows the first screenful" '^C1 F01      TXT'

# Shift-Tab from the command field wraps back to the description; Tab from
# the description wraps on to the command field (name and extension may not
# be changed without a profile).
keys Down
keys BTab
text "second file"
expect_screen "a description is typed" '^C1 F02      TXT .*│ second file'
keys Tab
text "ls"
expect_screen "Tab wraps on to the command field" '^C1 F02      TXT │ ls '
keys Tab Tab
text "9"
expect_screen "Tab walks attributes to the date" '^C1 F02      TXT .* 9[0-9]-[0-9]{2}-[0-9]{2} '

after=$(cd "$WORK/c" && ls -la --time-style=+%s)
if [ "$before" = "$after" ]; then
  PASSES=$((PASSES + 1))
else
  echo "FAIL: pending edits reached the disk"
  diff <(echo "$before") <(echo "$after")
  FAILURES=$((FAILURES + 1))
fi

echo "$PASSES passed, $FAILURES failed"
[ "$FAILURES" -eq 0 ]
