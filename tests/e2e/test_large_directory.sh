#!/usr/bin/env bash
# A directory too large to read whole before the first screen, on a real
# terminal: the first screen shows its lines complete (attributes, sizes,
# dates) while the rest is read, the list's end is there at once, the status
# line's total grows to the whole directory's, and /q ends kivo with the read
# in any state.
# Usage: bash test_large_directory.sh path/to/kivo
. "$(dirname "$0")/lib.sh" "$1" && e2e_loaded || { echo "FAIL ($0): tests/e2e/lib.sh did not load" >&2; exit 1; }

keys() { tm send-keys -t "$1" "$2"; }
text() { tm send-keys -t "$1" -l "$2"; }

FILES=30000
python3 - "$FIXTURE/big" "$FILES" <<'EOF' || fail "could not make the files"
import os, sys
directory, count = sys.argv[1], int(sys.argv[2])
os.makedirs(directory)
for i in range(count):
    with open(os.path.join(directory, "f%05d.txt" % i), "w") as f:
        f.write("abc")
    os.utime(os.path.join(directory, "f%05d.txt" % i), (946728000, 946728000))  # 2000-01-01 12:00 UTC
EOF

blank31=$(printf '%31s' '')
start_kivo big 80 25 TZ=UTC -- 'C:\BIG\*.*'
wait_started big || fail "kivo did not start" big
wait_for_text big "C1 F00000   TXT │ $blank31 │ A···        3  1-01-00 12:00" 20 ||
  fail "the first line is not complete" big

# The list's end at once, complete too.
keys big C-PageDown
wait_for_text big "C1 F29999   TXT │ $blank31 │ A···        3  1-01-00 12:00" 10 || fail "no end of the list" big

# The whole directory's total: 3 bytes a file (the two dot entries are
# directories).
wait_for_text big "90,000 bytes" 20 || fail "the total did not reach the whole directory's" big
screen_text big | grep -Eq '│ [A·]{4} +[0-9]+ +[0-9]+-[0-9]+-[0-9]+ ' || fail "no complete lines" big
screen_text big | grep -Fq '?' && fail "a line shows a date it cannot have" big

text big "/q"
keys big Enter
[ "$(exit_status big 20)" = 0 ] || fail "kivo did not end with status 0 after /q" big

# Again, with /q typed at once: kivo waits for the read, then ends.
start_kivo quick 80 25 TZ=UTC -- 'C:\BIG\*.*'
wait_started quick || fail "kivo did not start again" quick
text quick "/q"
keys quick Enter
[ "$(exit_status quick 20)" = 0 ] || fail "kivo did not end with status 0 after an early /q" quick
e2e_pass
