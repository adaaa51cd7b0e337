#!/usr/bin/env bash
# A command kivo echoes before it runs shows its file names as the list
# does: a CJK name as its characters on a UTF-8 terminal, also while the
# output is held after the command (the list is laid out again then), and
# never as the question marks behind the characters.
. "$(dirname "$0")/lib.sh" "$1" && e2e_loaded || { echo "FAIL ($0): tests/e2e/lib.sh did not load" >&2; exit 1; }

SESSION=echo
PASSES=0
FAILURES=0
rm -f "$FIXTURE"/*
echo "the text inside" > "$FIXTURE/日本語文書.txt"
start_kivo "$SESSION" 100 25 COMSPEC=/bin/sh
wait_started "$SESSION" || fail "no running screen" "$SESSION"
text "cat /"
keys Enter
expect_screen "the command ran" "^the text inside" || fail "no output" "$SESSION"
expect_screen "the output is held" "Holding" || fail "no hold" "$SESSION"
expect_screen "the echo shows the name's characters" "^cat '.*/日本語文書\.txt'$"
if screen_text "$SESSION" | grep -q '? ?'; then
  echo "FAIL: the echo shows question marks"
  screen_text "$SESSION" | sed 's/^/    | /'
  FAILURES=$((FAILURES + 1))
fi
[ "$FAILURES" -eq 0 ] || fail "$FAILURES checks failed"
e2e_pass
