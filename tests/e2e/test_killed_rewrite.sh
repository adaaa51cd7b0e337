#!/usr/bin/env bash
# What a rewrite killed with SIGKILL leaves: kivo runs under strace, which
# holds its rename of the new DESCRIPT.ION, and is killed while it waits.
# The old DESCRIPT.ION is intact and the temporary file is left beside it.
# The next kivo does not list that file, and its own rewrite of the
# directory removes it, since the process that made it is gone.  Skipped
# where strace is missing or may not trace here.
# Usage: bash test_killed_rewrite.sh path/to/kivo
. "$(dirname "$0")/lib.sh" "$1" && e2e_loaded || { echo "FAIL ($0): tests/e2e/lib.sh did not load" >&2; exit 1; }

FAILURES=0
PASSES=0

command -v strace >/dev/null 2>&1 || e2e_skip "strace is not installed"
held=(strace -qq -f -o /dev/null -e trace=rename,renameat,renameat2
      -e inject=rename,renameat,renameat2:delay_enter=60000000)
"${held[@]:0:5}" true 2>/dev/null || e2e_skip "strace may not trace here"

printf 'alpha.txt the old line\r\n' > "$FIXTURE/DESCRIPT.ION"
old=$(cat "$FIXTURE/DESCRIPT.ION")
REAL_KIVO=$KIVO_BIN
wrapper="$E2E_DIR/held-kivo.sh"
printf '#!/bin/sh\nexec %s "%s" "$@" 2>/dev/null\n' "${held[*]}" "$REAL_KIVO" > "$wrapper"
chmod +x "$wrapper"

SESSION=killed
KIVO_BIN=$wrapper start_kivo "$SESSION" 100 25 KIVO="$E2E_DIR/none"
expect_screen "the list is shown" '^C1 ALPHA +TXT' 10 || exit 1
keys Down BTab
text "beta's new line"
keys Enter

leftover=""
for _ in $(seq 100); do
  leftover=$(cd "$FIXTURE" && ls -A | grep '^\.kivo-new-' | head -1)
  [ -n "$leftover" ] && break
  sleep 0.1
done
[ -n "$leftover" ] || fail "no temporary file appeared while the rename was held" "$SESSION"
# The maker's process number is in the name.
pid=$(echo "$leftover" | sed -n 's/^\.kivo-new-[0-9a-f]*-[0-9a-f]*-\([0-9]*\)-.*$/\1/p')
[ -n "$pid" ] || fail "the temporary name $leftover names no process"
# strace, its parent, goes too: it would wait on the dead process.
tracer=$(awk '{print $4}' "/proc/$pid/stat" 2>/dev/null)
kill -KILL "$pid"
[ -n "$tracer" ] && [ "$tracer" -gt 1 ] && kill -KILL "$tracer" 2>/dev/null
exit_status "$SESSION" 10 >/dev/null || fail "kivo did not end after SIGKILL" "$SESSION"

check() {
  if eval "$2"; then PASSES=$((PASSES + 1)); else echo "FAIL: $1"; FAILURES=$((FAILURES + 1)); fi
}
check "the old DESCRIPT.ION is intact" '[ "$(cat "$FIXTURE/DESCRIPT.ION")" = "$old" ]'
check "the temporary file is left beside it" '[ -e "$FIXTURE/$leftover" ]'

SESSION=next
KIVO_BIN=$REAL_KIVO
start_kivo "$SESSION" 100 25 KIVO="$E2E_DIR/none"
expect_screen "the next kivo shows the list" '^C1 ALPHA +TXT' || exit 1
expect_screen "with alpha's old line" '^C1 ALPHA +TXT .*│ the old line'
check "the temporary file is not listed" '! screen_text "$SESSION" | grep -q "^C1 KIVO"'
check "only the two files are counted" 'screen_text "$SESSION" | grep -q " in  *2 files"'
keys Down BTab
text "beta again"
keys Enter
expect_screen "the rewrite is done" '^C1 BETA +TXT .*│ beta again'
for _ in $(seq 50); do [ -e "$FIXTURE/$leftover" ] || break; sleep 0.1; done
check "the rewrite removed what the killed one left" '[ ! -e "$FIXTURE/$leftover" ]'
check "and left no file of its own" '[ -z "$(cd "$FIXTURE" && ls -A | grep "^\.kivo-new-")" ]'
check "DESCRIPT.ION holds both lines" 'grep -q "beta again" "$FIXTURE/DESCRIPT.ION" && grep -q "the old line" "$FIXTURE/DESCRIPT.ION"'
keys Tab
text "/q"
keys Enter
expect_status "$SESSION" 0 "kivo ends"

echo "$PASSES passed, $FAILURES failed"
[ "$FAILURES" -eq 0 ] && [ "$PASSES" -gt 0 ] || exit 1
e2e_pass
