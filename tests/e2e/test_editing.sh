#!/usr/bin/env bash
# Moving and editing in the list through a real terminal: arrow keys, PgUp
# and PgDn, Ctrl-PgUp and Ctrl-PgDn, Ctrl-Home, Tab and Shift-Tab, typing a
# command line and a description, and a long command text cut again on its
# line once the cursor leaves the command field.  Each step is checked on
# the captured screen; the status line's "File n" is the cursor's place in
# the list.  Nothing typed reaches the disk.
# Usage: bash test_editing.sh path/to/kivo
. "$(dirname "$0")/lib.sh" "$1" && e2e_loaded || { echo "FAIL ($0): tests/e2e/lib.sh did not load" >&2; exit 1; }

SESSION=editing
FAILURES=0
PASSES=0

# 30 files: with one group on 25 rows the list shows 18 of them.
rm -f "$FIXTURE"/*
for i in $(seq -w 1 30); do echo "file $i" > "$FIXTURE/f$i.txt"; done
# The fixture's entries and the fixture itself; not "..", the harness's
# own folder, which changes as sessions start.
listing() { (cd "$FIXTURE" && ls -lA --time-style=+%s && stat -c '. %Y %s' .); }
before=$(listing)

# 100 columns: the description column is shown and may be edited.
start_kivo "$SESSION" 100 25 KIVO="$E2E_DIR/none"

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

# A command longer than the command area (eight columns at this width)
# covers the line while the cursor is in the command field, and is cut at
# the area once the cursor leaves the field.
text "echo $(printf 'x%.0s' $(seq 30))"
keys Down
expect_screen "a long command is shown whole in the command field" '^C1 F01      TXT │ echo x{30} *$'
keys Tab
expect_screen "Tab cuts the long command at the command area" '^C1 F01      TXT │ echo xxx │ A'

keys BTab BTab
text "second file"
expect_screen "a description is typed" '^C1 F02      TXT .*│ second file'
keys Tab Home
text "ls"
expect_screen "Tab wraps on to the command field" '^C1 F02      TXT │ ls '
keys Tab Tab
text "9"
expect_screen "Tab walks attributes to the date" '^C1 F02      TXT .* 9[0-9]-[0-9]{2}-[0-9]{2} '

after=$(listing)
if [ "$before" = "$after" ]; then
  PASSES=$((PASSES + 1))
else
  echo "FAIL: pending edits reached the disk"
  diff <(echo "$before") <(echo "$after")
  FAILURES=$((FAILURES + 1))
fi

echo "$PASSES passed, $FAILURES failed"
[ "$FAILURES" -eq 0 ] && [ "$PASSES" -gt 0 ] || exit 1
e2e_pass
