#!/usr/bin/env bash
# Descriptions through a real terminal: a description typed on a file's
# line and applied with Enter is in DESCRIPT.ION (read with cat), it is
# shown again after /r re-reads the list, and DESCRIPT.ION itself is not in
# the list.  A line another program wrote for another file comes back
# byte for byte, and a change it makes meanwhile shows after /r.
# Usage: bash test_descriptions.sh path/to/kivo
. "$(dirname "$0")/lib.sh" "$1" && e2e_loaded || { echo "FAIL ($0): tests/e2e/lib.sh did not load" >&2; exit 1; }

SESSION=descriptions
FAILURES=0
PASSES=0

expect_file() {
  local what=$1 wanted=$2
  for _ in $(seq 50); do
    if [ -f "$FIXTURE/DESCRIPT.ION" ] && [ "$(cat "$FIXTURE/DESCRIPT.ION")" = "$wanted" ]; then
      PASSES=$((PASSES + 1))
      return 0
    fi
    sleep 0.1
  done
  echo "FAIL: $what"
  echo "    wanted: $wanted"
  echo "    got:    $(cat "$FIXTURE/DESCRIPT.ION" 2>&1)"
  FAILURES=$((FAILURES + 1))
  return 1
}

# alpha.txt and beta.txt come from lib.sh; another program described beta.
printf '"beta.txt" written elsewhere\r\n' > "$FIXTURE/DESCRIPT.ION"

start_kivo "$SESSION" 100 25 KIVO="$E2E_DIR/none"
expect_screen "the list is shown" '^C1 ALPHA +TXT' || exit 1
expect_screen "beta's description is read" '^C1 BETA +TXT .*│ written elsewhere'
if screen_text "$SESSION" | grep -q 'DESCRIPT'; then
  echo "FAIL: DESCRIPT.ION is listed"
  FAILURES=$((FAILURES + 1))
else
  PASSES=$((PASSES + 1))
fi

keys BTab
text "typed in tmux"
expect_screen "the description is typed on alpha's line" '^C1 ALPHA +TXT .*│ typed in tmux'
keys Enter
# The new line, under alpha's host name as it is spelt, ends as the file's
# lines end: CR LF (the last LF goes with $()).
expect_file "Enter writes the description, and keeps the other line as it was" \
  "$(printf '"beta.txt" written elsewhere\r\nalpha.txt typed in tmux\r')"

# Another program changes beta's line meanwhile; /r reads the file again.
sed -i 's/written elsewhere/changed outside/' "$FIXTURE/DESCRIPT.ION"
keys Tab
text "/r"
keys Enter
expect_screen "after /r beta shows what the file now says" '^C1 BETA +TXT .*│ changed outside'
expect_screen "and alpha its description again" '^C1 ALPHA +TXT .*│ typed in tmux'
if screen_text "$SESSION" | grep -q 'DESCRIPT'; then
  echo "FAIL: DESCRIPT.ION is listed after /r"
  FAILURES=$((FAILURES + 1))
else
  PASSES=$((PASSES + 1))
fi

echo "$PASSES passed, $FAILURES failed"
[ "$FAILURES" -eq 0 ] && [ "$PASSES" -gt 0 ] || exit 1
e2e_pass
