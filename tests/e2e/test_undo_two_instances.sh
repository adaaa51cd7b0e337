# Two kivo processes of one user, each in a directory of its own, sharing
# the state directory: each Enter stays undoable from the kivo that made
# it, in whatever order they come, and /u in one never touches the other's
# files.  A third kivo that made no Enter is told, at its /u, that the last
# Enter belongs to another kivo still running.
. "$(dirname "$0")/lib.sh" "$1" && e2e_loaded || { echo "FAIL ($0): tests/e2e/lib.sh did not load" >&2; exit 1; }

PASSES=0
FAILURES=0
mkdir -p "$E2E_DIR/profile" "$FIXTURE/one" "$FIXTURE/two"
printf 'alter name allow\r\nalter ext allow\r\n' > "$E2E_DIR/profile/kivo.pro"
SETTINGS=(KIVO="$E2E_DIR/profile" COMSPEC=/bin/sh)
for i in 1 2 3; do echo "one $i" > "$FIXTURE/one/f$i.txt"; echo "two $i" > "$FIXTURE/two/g$i.txt"; done

# Renames the first file of session $1's list (after . and ..): its first
# letter becomes $2; the cursor goes back to the command field.
rename_first() {
  SESSION=$1
  keys C-PPage Down Down BTab BTab
  text "$2"
  keys Enter Tab Tab
}

start_kivo one 80 25 "${SETTINGS[@]}" -- 'C:\ONE'
start_kivo two 80 25 "${SETTINGS[@]}" -- 'C:\TWO'
for s in one two; do wait_started "$s" || fail "kivo $s did not start" "$s"; done
wait_for_text one "F1       TXT" || fail "one's list" one
wait_for_text two "G1       TXT" || fail "two's list" two

# One renames f1 (after . and .. : down twice), then two renames g1.
rename_first one X
for _ in $(seq 50); do [ -e "$FIXTURE/one/x1.txt" ] && break; sleep 0.1; done
[ -e "$FIXTURE/one/x1.txt" ] || fail "one's Enter renamed nothing" one
rename_first two Y
for _ in $(seq 50); do [ -e "$FIXTURE/two/y1.txt" ] && break; sleep 0.1; done
[ -e "$FIXTURE/two/y1.txt" ] || fail "two's Enter renamed nothing" two

# One's /u offers its own rename, not two's, and puts back only f1.
SESSION=one
text "/u"; keys Enter
expect_screen "one's count" "Undo 1 change\(s\) of the last Enter" 10 || fail "no prompt in one" one
text "y"
expect_screen "one undone" "Undone: 1 change\(s\)" 10
[ -e "$FIXTURE/one/f1.txt" ] || { echo "FAIL: f1.txt not back"; FAILURES=$((FAILURES + 1)); }
[ -e "$FIXTURE/two/y1.txt" ] || { echo "FAIL: one's /u touched two's rename"; FAILURES=$((FAILURES + 1)); }

# Two's Enter is still undoable from two.
SESSION=two
text "/u"; keys Enter
expect_screen "two's count" "Undo 1 change\(s\) of the last Enter" 10 || fail "no prompt in two" two
text "y"
expect_screen "two undone" "Undone: 1 change\(s\)" 10
[ -e "$FIXTURE/two/g1.txt" ] || { echo "FAIL: g1.txt not back"; FAILURES=$((FAILURES + 1)); }

# One renames again; a third kivo, which made no Enter, is told whose it is.
rename_first one Z
for _ in $(seq 50); do [ -e "$FIXTURE/one/z1.txt" ] && break; sleep 0.1; done
[ -e "$FIXTURE/one/z1.txt" ] || fail "one's second Enter renamed nothing" one
one_pid=$(child_pid one)
start_kivo three 80 25 "${SETTINGS[@]}" -- 'C:\TWO'
wait_started three || fail "kivo three did not start" three
SESSION=three
text "/u"; keys Enter
expect_screen "three told" "Nothing to undo: last Enter by kivo $one_pid, still running" 10
[ -e "$FIXTURE/one/z1.txt" ] || { echo "FAIL: three's /u touched one's rename"; FAILURES=$((FAILURES + 1)); }

[ "$FAILURES" -eq 0 ] || fail "$FAILURES checks failed"
e2e_pass
