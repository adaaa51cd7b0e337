# The list screen on a real terminal at 80 x 25: the status line with its
# totals, the rule rows with their junctions, the group header, and one line
# per file with its name, attribute letters, size, date and time, and the
# empty rows with their column rules.
. "$(dirname "$0")/lib.sh" "$1" && e2e_loaded || { echo "FAIL ($0): tests/e2e/lib.sh did not load" >&2; exit 1; }

mkdir -p "$FIXTURE/docs"
head -c 1234 /dev/zero > "$FIXTURE/report.txt"
touch -d "1991-01-05 09:05" "$FIXTURE/alpha.txt" "$FIXTURE/report.txt"
touch -d "2001-10-15 14:30" "$FIXTURE/beta.txt"
touch -d "1990-12-31 23:59" "$FIXTURE/docs"

start_kivo list 80 25
wait_started list || fail "no running screen" list
wait_for_text list "C1 REPORT" || fail "no list" list

row() { screen_text list | sed -n "$1p"; }
expect_row() {
  local number=$1 want=$2 got
  got=$(row "$number")
  [ "$got" = "$want" ] || fail "row $number: got [$got], want [$want]" list
}

rule=$(printf '─%.0s' $(seq 80))
blank31=$(printf '%31s' '')
expect_row 2 "$rule"
expect_row 3 "C1 C:\\*.*"
expect_row 4 "$(printf '─%.0s' $(seq 16))┬$(printf '─%.0s' $(seq 33))┬$(printf '─%.0s' $(seq 29))"
expect_row 5 "C1 ALPHA    TXT │ $blank31 │ A···        6  1-05-91  9:05"
expect_row 6 "C1 BETA     TXT │ $blank31 │ A···        5 10-15-01 14:30"
expect_row 7 "C1 DOCS         │ $blank31 │ ····  SUB-DIR 12-31-90 23:59"
expect_row 8 "C1 REPORT   TXT │ $blank31 │ A···     1234  1-05-91  9:05"
expect_row 9 "$(printf '%16s' '')│$(printf '%33s' '')│"
expect_row 23 "$(printf '─%.0s' $(seq 16))┴$(printf '─%.0s' $(seq 33))┴$(printf '─%.0s' $(seq 29))"

status=$(row 1)
case "$status" in
  "KIVO V1.10 ▌ Level 0 ▌      1,245 bytes in    4 files ▌ File    1"*) ;;
  *) fail "status line: [$status]" list ;;
esac
# The clock: "▌ hh:mm:ss" in the last ten columns.  A full status line
# leaves the clock to the next change of second, so give it a little over one.
clock_seen=no
for _ in $(seq 25); do
  status=$(row 1)
  if printf '%s\n' "$status" | grep -Eq '▌ [ 12][0-9]:[0-5][0-9]:[0-5][0-9]$'; then clock_seen=yes; break; fi
  sleep 0.1
done
[ "$clock_seen" = yes ] || fail "no clock: [$status]" list

# Two rows of six function-key slots, 13 columns apart.
labels=$(row 24)
case "$labels" in
  "▌F01►"*"▌F02►"*"▌F06►"*) ;;
  *) fail "key labels: [$labels]" list ;;
esac
case "$(row 25)" in
  "▌F07►"*"▌F12►Undo") ;;
  *) fail "second label row: [$(row 25)]" list ;;
esac

e2e_pass
