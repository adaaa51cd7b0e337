# The undo journal across a hang-up: the pane is closed while Enter applies
# 3,000 renames; a new kivo in the same directory undoes what the first one
# had done (/u, then y): every file is back under its old name, and
# DESCRIPT.ION is again byte for byte the file it was, every description
# under its file.  Then a second /u finds nothing to undo.
. "$(dirname "$0")/lib.sh" "$1" && e2e_loaded || { echo "FAIL ($0): tests/e2e/lib.sh did not load" >&2; exit 1; }

COUNT=3000
PASSES=0
FAILURES=0
mkdir -p "$E2E_DIR/profile"
printf 'alter name allow\r\nalter ext allow\r\n' > "$E2E_DIR/profile/kivo.pro"
SETTINGS=(KIVO="$E2E_DIR/profile" COMSPEC=/bin/sh XDG_CONFIG_HOME="$E2E_DIR/config")

rm -f "$FIXTURE"/*
for i in $(seq -w 0 $((COUNT - 1))); do : > "$FIXTURE/F$i.TXT"; done
for i in $(seq -w 0 $((COUNT - 1))); do printf 'F%s.TXT note %s\n' "$i" "$i"; done > "$FIXTURE/DESCRIPT.ION"
cp "$FIXTURE/DESCRIPT.ION" "$E2E_DIR/descript.before"
ls -a "$FIXTURE" > "$E2E_DIR/names.before"

SESSION=enter
start_kivo "$SESSION" 80 25 "${SETTINGS[@]}"
wait_started "$SESSION" || fail "no running screen" "$SESSION"
pid=$(child_pid "$SESSION")
[ -n "$pid" ] || fail "no kivo process" "$SESSION"

# Into the name field, then on each line: G over the first letter, back to
# the field's start, down to the next file.
keys BTab BTab
for chunk in $(seq 0 $((COUNT / 100 - 1))); do
  args=()
  for _ in $(seq 100); do args+=(G Left Down); done
  keys "${args[@]}"
  next=$(((chunk + 1) * 100 + 1))
  [ "$next" -le "$COUNT" ] || next=$COUNT
  expect_screen "chunk $chunk typed" "File +$next " 60 || fail "keys not taken" "$SESSION"
done
expect_screen "the last rename pending" "G$(printf '%04d' $((COUNT - 1))) +TXT" 10 ||
  fail "renames not pending" "$SESSION"

keys Enter
for _ in $(seq 2000); do
  [ -e "$FIXTURE/g0000.txt" ] && break
  sleep 0.005
done
[ -e "$FIXTURE/g0000.txt" ] || fail "Enter renamed nothing" "$SESSION"
tm kill-pane -t "$SESSION"
for _ in $(seq 600); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "kivo still running after the hang-up"
renamed=$(find "$FIXTURE" -maxdepth 1 -name 'g*.txt' | wc -l)
echo "renamed $renamed of $COUNT before the hang-up took effect"
[ "$renamed" -gt 0 ] || fail "nothing renamed"
# The journal of that kivo, by its pid.
journal=$(ls "$E2E_DIR/state/kivo" 2>/dev/null | grep -E "^journal-$pid-[0-9]+$")
[ -n "$journal" ] || fail "no journal after the hang-up"
journal="$E2E_DIR/state/kivo/$journal"
[ "$(stat -c %a "$journal")" = 600 ] || fail "the journal is not private"

# A new kivo in the same directory; the walk's renames and the description
# file it wrote: one change more than renames.
SESSION=undo
start_kivo "$SESSION" 80 25 "${SETTINGS[@]}"
wait_started "$SESSION" || fail "no running screen" "$SESSION"
text "/u"
keys Enter
expect_screen "the count asked" "Undo $((renamed + 1)) change\(s\) of the last Enter \? \[ Yes or No \]" 30 ||
  fail "no prompt" "$SESSION"
text "y"
expect_screen "what was undone" "Undone: $((renamed + 1)) change\(s\)" 120 || fail "not undone" "$SESSION"

ls -a "$FIXTURE" > "$E2E_DIR/names.after"
cmp -s "$E2E_DIR/names.before" "$E2E_DIR/names.after" || fail "the names are not those before the Enter"
cmp -s "$E2E_DIR/descript.before" "$FIXTURE/DESCRIPT.ION" || fail "DESCRIPT.ION is not the one before the Enter"
[ -z "$(ls "$E2E_DIR/state/kivo" | grep -E '^journal-[0-9]+-[0-9]+$')" ] || fail "the journal was not consumed"

text "/u"
keys Enter
expect_screen "a second undo" "Nothing to undo" 10 || fail "a second undo found something" "$SESSION"
[ "$FAILURES" -eq 0 ] || fail "$FAILURES checks failed"
e2e_pass
