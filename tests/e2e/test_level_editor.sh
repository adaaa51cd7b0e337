# The list in a real vi (the sample profile's F11, /v): a substitution over
# every line and :wq give pending renames that the list shows and the disk
# does not have yet; Enter renames the files, F12 and y rename them back.
# The editor comes from $VISUAL with arguments of its own.
. "$(dirname "$0")/lib.sh" "$1" && e2e_loaded || { echo "FAIL ($0): tests/e2e/lib.sh did not load" >&2; exit 1; }
command -v vi >/dev/null 2>&1 || { echo "skipped: no vi"; E2E_PASSED=1; exit 0; }

rm -f "$FIXTURE"/*.txt
echo one > "$FIXTURE/IMG_0001.jpg"
echo two > "$FIXTURE/IMG_0002.jpg"
mkdir -p "$E2E_DIR/sample-config" "$E2E_DIR/tmp"
start_kivo vi 100 30 XDG_CONFIG_HOME="$E2E_DIR/sample-config" TMPDIR="$E2E_DIR/tmp" VISUAL="vi -u NONE -N" EDITOR=
wait_started vi || fail "no running screen" vi
wait_for_text vi "IMG_0" || fail "no list" vi
screen_text vi | tail -n 2 | grep -q "Editor" || fail "no Editor key label" vi

SESSION=vi
keys F11
wait_for_process vi "" 10 || fail "the editor did not start" vi
wait_for_text vi "~" || fail "vi shows no file" vi
sleep 0.3
text ':%s/IMG_/2026-12 /'
keys Enter
text ':wq'
keys Enter
wait_for_text vi "Editor: 2 name(s), 0 description(s) pending" || fail "no pending renames" vi
wait_for_text vi "C1 2026-" || fail "the list does not show the new name" vi
[ -f "$FIXTURE/IMG_0001.jpg" ] && [ -f "$FIXTURE/IMG_0002.jpg" ] || fail "a file was renamed before Enter" vi
ls "$E2E_DIR/tmp" | grep -q . && fail "the editor's file was left behind" vi

keys Enter
for _ in $(seq 50); do [ -f "$FIXTURE/2026-12 0002.jpg" ] && break; sleep 0.1; done
[ -f "$FIXTURE/2026-12 0001.jpg" ] && [ -f "$FIXTURE/2026-12 0002.jpg" ] || fail "Enter did not rename" vi
[ "$(cat "$FIXTURE/2026-12 0002.jpg")" = two ] || fail "the renamed file lost its bytes" vi
[ -e "$FIXTURE/IMG_0001.jpg" ] && fail "the old name is still there" vi

keys F12
wait_for_text vi "Undo 2 change(s)" || fail "no undo prompt" vi
text y
for _ in $(seq 50); do [ -f "$FIXTURE/IMG_0002.jpg" ] && break; sleep 0.1; done
[ -f "$FIXTURE/IMG_0001.jpg" ] && [ -f "$FIXTURE/IMG_0002.jpg" ] || fail "/u did not rename back" vi
e2e_pass
