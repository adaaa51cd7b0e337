#!/usr/bin/env bash
# Built-in commands through a real terminal: /f finds an entry, /sd sorts by
# date (2001 newest, before 1995), /l on a directory entry opens it as level
# 1 (the status line says so), /q returns to level 0, and /q on the last
# level ends kivo with status 0 and the terminal given back (from a shell:
# canonical mode and echo on again).
# Usage: bash test_builtins.sh path/to/kivo
. "$(dirname "$0")/lib.sh" "$1" && e2e_loaded || { echo "FAIL ($0): tests/e2e/lib.sh did not load" >&2; exit 1; }

SESSION=builtins
FAILURES=0
PASSES=0

status_line() { screen_text "$SESSION" | head -n 1; }

rm -rf "${FIXTURE:?}"/*
echo a > "$FIXTURE/alpha.txt"
echo b > "$FIXTURE/beta.txt"
echo z > "$FIXTURE/zeta.txt"
mkdir -p "$FIXTURE/docs"
echo i > "$FIXTURE/docs/inner.txt"
touch -d "1991-01-05 09:05" "$FIXTURE/alpha.txt"
touch -d "2001-10-15 14:30" "$FIXTURE/beta.txt"
touch -d "1995-06-01 12:00" "$FIXTURE/zeta.txt"
touch -d "1990-12-31 23:59" "$FIXTURE/docs"

start_kivo "$SESSION" 80 25 KIVO="$E2E_DIR/none"
wait_started "$SESSION" || fail "no running screen" "$SESSION"
expect_screen "the list is shown" '^C1 ALPHA +TXT' || exit 1

text "/f beta"
keys Enter
expect_screen "/f moves the cursor to the file found" 'File +2 *$|File +2 '

text "/sd"
keys Enter
expect_screen "/sd puts the newest file first" '^C1 BETA +TXT'
expect_screen "/sd: 1995 after 2001" '^C1 ZETA +TXT'
rows=$(screen_text "$SESSION" | sed -n '5,8p' | cut -c1-15 | tr -s ' ' | tr '\n' '|')
if [ "$rows" = "C1 BETA TXT|C1 ZETA TXT|C1 ALPHA TXT|C1 DOCS |" ]; then
  PASSES=$((PASSES + 1))
else
  echo "FAIL: date order, got [$rows]"
  FAILURES=$((FAILURES + 1))
fi

text "/f docs"
keys Enter
expect_screen "/f finds the directory" 'File +4 '
text "/l"
keys Enter
expect_screen "/l opens the directory as level 1" '^KIVO V1.10 ▌ Level 1 '
expect_screen "level 1 lists the directory" '^C1 INNER +TXT'

text "/q"
keys Enter
expect_screen "/q returns to level 0" '^KIVO V1.10 ▌ Level 0 '
expect_screen "the done mark of /l stays on its line" '^C1 DOCS +│ \*/l'

keys Up
text "/q"
keys Enter
status=$(exit_status "$SESSION" 5)
if [ "$status" = 0 ]; then
  PASSES=$((PASSES + 1))
else
  echo "FAIL: /q on the last level did not end kivo with status 0 (status: ${status:-still running})"
  FAILURES=$((FAILURES + 1))
fi
if [ "$(alternate_on "$SESSION")" = "0" ]; then
  PASSES=$((PASSES + 1))
else
  echo "FAIL: the alternate screen is still on after kivo ended"
  FAILURES=$((FAILURES + 1))
fi

# /q from a shell, as a user runs kivo: status 0, and the shell gets its
# terminal back as it was (canonical mode and echo on, the main screen).
new_session quit_shell 80 25 "env PS1='$ ' sh -i"
wait_for_text quit_shell '$' || fail "no shell prompt" quit_shell
tm send-keys -t quit_shell "cd '$FIXTURE' && KIVO_DRIVES='C=$FIXTURE' '$KIVO_BIN' -q; $(record_status quit_shell)" Enter
wait_started quit_shell || fail "no running screen from the shell" quit_shell
tm send-keys -t quit_shell -l "/q"
tm send-keys -t quit_shell Enter
status=$(exit_status quit_shell 5)
if [ "$status" = 0 ]; then
  PASSES=$((PASSES + 1))
else
  echo "FAIL: /q from a shell: status ${status:-none, still running}"
  FAILURES=$((FAILURES + 1))
fi
if [ "$(alternate_on quit_shell)" = "0" ]; then
  PASSES=$((PASSES + 1))
else
  echo "FAIL: /q from a shell left the alternate screen on"
  FAILURES=$((FAILURES + 1))
fi
tm send-keys -t quit_shell "clear; echo \"modes: \$(stty -a | tr ' ;' '\\n\\n' | grep -xE -- '-?icanon|-?echo' | tr '\\n' ' ')\"" Enter
if wait_for_text quit_shell "modes: icanon echo" 5; then
  PASSES=$((PASSES + 1))
else
  echo "FAIL: /q did not give the terminal back in canonical mode with echo"
  screen_text quit_shell | sed 's/^/    | /'
  FAILURES=$((FAILURES + 1))
fi

echo "$PASSES passed, $FAILURES failed"
[ "$FAILURES" -eq 0 ] && [ "$PASSES" -gt 0 ] || exit 1
e2e_pass
