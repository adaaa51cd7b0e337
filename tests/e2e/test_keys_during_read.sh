#!/usr/bin/env bash
# A large directory on a slow store (every statx made to wait 5 ms, as on
# NFS or a disk waking up), on a real terminal: while the rest is read the
# status line says so and how far it has come, the total is marked as still
# counting (in a 7-bit locale too), a typed letter and Esc take effect at
# once, a command waits for the rest with the status line going on (Esc
# gives it up), and /q, SIGTERM (also during that wait) and a closed
# terminal end kivo at once.
# Usage: bash test_keys_during_read.sh path/to/kivo
. "$(dirname "$0")/lib.sh" "$1" && e2e_loaded || { echo "FAIL ($0): tests/e2e/lib.sh did not load" >&2; exit 1; }

keys() { tm send-keys -t "$1" "$2"; }
text() { tm send-keys -t "$1" -l "$2"; }

# The slow store is a preloaded statx that sleeps first.
SHIM_SOURCE="$(cd "$(dirname "$0")/../.." && pwd)/bench/lists/slow_statx.c"
CC_PROGRAM=${CC:-cc}
if ! command -v "$CC_PROGRAM" >/dev/null ||
  ! "$CC_PROGRAM" -shared -fPIC -O2 -o "$E2E_DIR/slow_statx.so" "$SHIM_SOURCE" -ldl 2>"$E2E_DIR/cc.log"; then
  echo "skipped: no C compiler builds the slow statx ($(cat "$E2E_DIR/cc.log" 2>/dev/null))"
  e2e_pass
fi

FILES=20000
python3 - "$FIXTURE/big" "$FILES" <<'EOF' || fail "could not make the files"
import os, sys
directory, count = sys.argv[1], int(sys.argv[2])
os.makedirs(directory)
for i in range(count):
    with open(os.path.join(directory, "f%05d.txt" % i), "w") as f:
        f.write("abc")
EOF

# A sanitizer's runtime asks to be first among the preloaded libraries.
SLOW=(LD_PRELOAD="$E2E_DIR/slow_statx.so" KIVO_SLOW_STATX_US=5000 ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0)

# Still reading: the status line's progress and a marked total.
reading() { screen_text "$1" | head -n 1 | grep -Eq '^Reading +[0-9]+%.* [0-9.,]+[KMGTPE]?\+ bytes in'; }

# A process ended (one its parent has yet to reap counts as ended).
gone_within() {
  local pid=$1 tries=$(($2 * 10))
  while [ -e "/proc/$pid" ] && [ "$(awk '{ print $3 }' "/proc/$pid/stat" 2>/dev/null)" != Z ]; do
    [ $tries -gt 0 ] || return 1
    sleep 0.1
    tries=$((tries - 1))
  done
}

start_kivo keys 80 25 "${SLOW[@]}" -- 'C:\BIG\*.*'
wait_started keys || fail "kivo did not start" keys
reading keys || fail "the status line does not say the rest is being read" keys

# A letter typed into the cursor's line shows at once; Esc takes it away.
text keys "abc"
wait_for_text keys "│ abc" 1 || fail "the typed letters did not show at once" keys
reading keys || fail "the read ended before the letters were checked" keys
keys keys Escape
sleep 0.3
screen_text keys | grep -qF "│ abc" && fail "Esc did not take the typed letters away at once" keys
reading keys || fail "the read ended before Esc was checked" keys

# /q ends kivo at once, the rest unread.
text keys "/q"
keys keys Enter
[ "$(exit_status keys 2)" = 0 ] || fail "/q did not end kivo within two seconds" keys

# SIGTERM, in a 7-bit locale: the same marked total in ASCII.
start_kivo term 80 25 LANG=C "${SLOW[@]}" -- 'C:\BIG\*.*'
wait_started term || fail "kivo did not start under LANG=C" term
reading term || fail "LANG=C: no progress or marked total" term
kill -TERM "$(child_pid term)"
[ "$(exit_status term 2)" = 143 ] || fail "SIGTERM did not end kivo within two seconds" term

# A command waits for the rest, the clock and the progress going on; SIGTERM
# then, held while the Enter applies, ends the wait and kivo at once.
start_kivo wait 80 25 "${SLOW[@]}" -- 'C:\BIG\*.*'
wait_started wait || fail "kivo did not start for the waiting command" wait
text wait "/ss"
keys wait Enter
sleep 0.3
first=$(screen_text wait | head -n 1)
sleep 1.2
second=$(screen_text wait | head -n 1)
reading wait || fail "a command waiting for the rest does not say the read goes on" wait
[ "$first" != "$second" ] || fail "the status line stood still while the command waited: $first" wait
# Esc gives the command up, the read going on; Enter runs it again.
keys wait Escape
wait_for_text wait "Not Executed Due To ESC" 1 || fail "Esc did not give up the waiting command" wait
reading wait || fail "the read ended with the command given up" wait
keys wait Enter
sleep 0.3
kill -TERM "$(child_pid wait)"
[ "$(exit_status wait 2)" = 143 ] || fail "SIGTERM did not end a command's wait within two seconds" wait

# The terminal closed.
start_kivo hup 80 25 "${SLOW[@]}" -- 'C:\BIG\*.*'
wait_started hup || fail "kivo did not start for the hang-up" hup
reading hup || fail "the read ended before the hang-up" hup
pid=$(child_pid hup)
[ -n "$pid" ] || fail "no kivo process" hup
tm kill-pane -t hup
gone_within "$pid" 2 || fail "kivo outlived its terminal by two seconds"
e2e_pass
