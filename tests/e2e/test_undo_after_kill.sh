# The undo journal across kill -9: while Enter makes 1,000 of 2,000 files
# read-only and dates the other 1,000, kivo is killed outright.  A new kivo undoes every change
# that reached the disk, none refused as changed since (what is compared is
# what the journal recorded, not when the journal file was last written),
# and every file has its mode and date of before again.
. "$(dirname "$0")/lib.sh" "$1" && e2e_loaded || { echo "FAIL ($0): tests/e2e/lib.sh did not load" >&2; exit 1; }

COUNT=${KIVO_E2E_KILL_COUNT:-2000}
PASSES=0
FAILURES=0
mkdir -p "$E2E_DIR/profile"
printf 'alter attribute allow\r\nalter date allow\r\nalter time allow\r\n' > "$E2E_DIR/profile/kivo.pro"
SETTINGS=(KIVO="$E2E_DIR/profile" COMSPEC=/bin/sh)

rm -f "$FIXTURE"/*
for i in $(seq -w 0 $((COUNT - 1))); do : > "$FIXTURE/F$i.TXT"; done
touch -d '2001-02-03 04:05:06.123456789' "$FIXTURE"/F*.TXT
chmod 644 "$FIXTURE"/F*.TXT
stat -c '%n %a %y' "$FIXTURE"/F*.TXT > "$E2E_DIR/before"

SESSION=enter
start_kivo "$SESSION" 80 25 "${SETTINGS[@]}"
wait_started "$SESSION" || fail "no running screen" "$SESSION"
pid=$(child_pid "$SESSION")
[ -n "$pid" ] || fail "no kivo process" "$SESSION"

# The attribute field: R on every other line from the first; then from the
# top again, the date field: 12-09 on every other line from the second (a
# read-only file's date cannot be set).
keys Tab
for chunk in $(seq 0 $((COUNT / 200 - 1))); do
  args=()
  for _ in $(seq 100); do args+=(r Down Down); done
  keys "${args[@]}"
done
expect_screen "the last R pending" "F$(printf '%04d' $((COUNT - 2))) +TXT .*R" 30 || fail "R not pending" "$SESSION"
keys C-PPage Tab Down
for chunk in $(seq 0 $((COUNT / 200 - 1))); do
  args=()
  for _ in $(seq 100); do args+=(1 2 0 9 Home Down Down); done
  keys "${args[@]}"
done
expect_screen "the last date pending" "F$(printf '%04d' $((COUNT - 1))) +TXT .* 12-09-" 30 ||
  fail "dates not pending" "$SESSION"


keys Enter
# Killed as soon as the first file is read-only.
for _ in $(seq 20000); do
  [ "$(stat -c %a "$FIXTURE/F0000.TXT")" = 444 ] && break
done

kill -9 "$pid"
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$pid" 2>/dev/null && fail "kivo still running after kill -9"
stat -c '%n %a %y' "$FIXTURE"/F*.TXT > "$E2E_DIR/killed"
modes=$(awk '$2 == 444' "$E2E_DIR/killed" | wc -l)
dates=$(grep -vc ' 2001-02-03 04:05:06.123456789' "$E2E_DIR/killed")
echo "changed before the kill: $modes modes, $dates dates"
[ "$modes" -gt 0 ] || fail "nothing changed before the kill"
[ "$((modes + dates))" -lt "$COUNT" ] || fail "the Enter ended before the kill (raise KIVO_E2E_KILL_COUNT)"

SESSION=undo
start_kivo "$SESSION" 80 25 "${SETTINGS[@]}"
wait_started "$SESSION" || fail "no running screen" "$SESSION"
text "/u"
keys Enter
expect_screen "the count asked" "Undo $((modes + dates)) change\(s\) of the last Enter \? \[ Yes or No \]" 30 ||
  fail "no prompt for every change" "$SESSION"
text "y"
expect_screen "what was undone" "Undone: $((modes + dates)) change\(s\) +" 60 || fail "not all undone" "$SESSION"
stat -c '%n %a %y' "$FIXTURE"/F*.TXT > "$E2E_DIR/after"
cmp -s "$E2E_DIR/before" "$E2E_DIR/after" || {
  echo "FAIL: modes or dates not those before the Enter:"
  diff "$E2E_DIR/before" "$E2E_DIR/after" | head -5
  FAILURES=$((FAILURES + 1))
}
[ "$FAILURES" -eq 0 ] || fail "$FAILURES checks failed"
e2e_pass
