#!/usr/bin/env bash
# Characters beyond ASCII typed on a real terminal reach their fields: a
# combining accent typed after a letter of a long name joins it, and the
# rename carries it to the disk; a command typed with accented letters and
# CJK characters runs as typed (the find command finds the file, the shell
# gets the bytes), and its field shows the characters themselves.
. "$(dirname "$0")/lib.sh" "$1" && e2e_loaded || { echo "FAIL ($0): tests/e2e/lib.sh did not load" >&2; exit 1; }

SESSION=typed
PASSES=0
FAILURES=0
rm -f "$FIXTURE"/*
touch "$FIXTURE/aaa.txt" "$FIXTURE/cafe.txt" "$FIXTURE/résumé.pdf"
# The shipped sample profile: the long-name view, names that may change.
mkdir -p "$E2E_DIR/sample-home" "$E2E_DIR/sample-config"
start_kivo "$SESSION" 80 25 HOME="$E2E_DIR/sample-home" XDG_CONFIG_HOME="$E2E_DIR/sample-config" KIVO= COMSPEC=/bin/sh
wait_started "$SESSION" || fail "no running screen" "$SESSION"
wait_for_text "$SESSION" "C1 résumé.pdf" || fail "no long names" "$SESSION"

# cafe.txt: into its name field, after the e, the combining acute accent.
text "/f cafe*"
keys Enter
expect_screen "cafe.txt is found" "File +2 " || fail "no cursor on cafe.txt" "$SESSION"
keys BTab Right Right Right Right
text "$(printf '\314\201')"
expect_screen "the accent joins the e" "C1 $(printf 'cafe\314\201').txt"
keys Enter
for _ in $(seq 50); do [ -e "$FIXTURE/$(printf 'cafe\314\201').txt" ] && break; sleep 0.1; done
if [ -e "$FIXTURE/$(printf 'cafe\314\201').txt" ] && [ ! -e "$FIXTURE/cafe.txt" ]; then
  PASSES=$((PASSES + 1))
else
  echo "FAIL: the rename with the accent did not reach the disk: $(ls "$FIXTURE" | tr '\n' ' ')"
  FAILURES=$((FAILURES + 1))
fi

# Back to the command field.
keys Tab

# The find command with accents in its pattern finds the file: the cursor
# goes on to the third line.
text "/f résumé*"
expect_screen "the pattern shows its characters" "│ /f résumé\* +│"
keys Enter
expect_screen "the file is found" "File +3 "

# A command with CJK characters: the shell gets their bytes.
text "/o printf %s 日本 > out.txt"
expect_screen "the command shows its characters" "│ /o printf %s 日本 > out.txt"
keys Enter
for _ in $(seq 50); do [ -s "$FIXTURE/out.txt" ] && break; sleep 0.1; done
[ "$(cat "$FIXTURE/out.txt" 2>/dev/null)" = "日本" ] && PASSES=$((PASSES + 1)) || {
  echo "FAIL: the command did not get the characters typed (out.txt: $(cat "$FIXTURE/out.txt" 2>&1))"
  FAILURES=$((FAILURES + 1))
}
wait_for_text "$SESSION" "Holding" || fail "no hold after the command" "$SESSION"
keys Space
wait_started "$SESSION" || fail "the list did not come back" "$SESSION"

[ "$FAILURES" -eq 0 ] || fail "$FAILURES checks failed" "$SESSION"
e2e_pass
