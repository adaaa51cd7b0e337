# Help on a real terminal: kivo run from its build tree in a directory
# without a help file (no KIVO, nothing on PATH, an empty user
# configuration) finds the shipped kivo.hlp in the data folder; /h shows its
# menu, Enter opens the first topic, Esc goes back to the menu and Esc again
# to the list, which is the list it was; a resize while help is shown draws
# it again at the new size (too small: the notice); /q then ends kivo with
# status 0.
. "$(dirname "$0")/lib.sh" "$1" && e2e_loaded || { echo "FAIL ($0): tests/e2e/lib.sh did not load" >&2; exit 1; }

mkdir -p "$E2E_DIR/home" "$E2E_DIR/config" "$E2E_DIR/path"
start_kivo help 80 25 HOME="$E2E_DIR/home" XDG_CONFIG_HOME="$E2E_DIR/config" KIVO= PATH="$E2E_DIR/path:/usr/bin:/bin"
wait_started help || fail "no running screen" help
wait_for_text help "C1 ALPHA" || fail "no list" help
[ -e "$FIXTURE/kivo.hlp" ] && fail "the fixture holds a help file of its own"
list_before=$(screen_text help | sed -n '3,22p')

# Each key waits for the screen it acts on: help discards keys typed ahead.
tm send-keys -t help -l "/h"
tm send-keys -t help Enter
wait_for_text help "KIVO Help menu" || fail "/h showed no menu" help
screen_text help | sed -n 3p | grep -q "^  INTRO " || fail "the menu does not start with INTRO" help
screen_text help | tail -n 1 | grep -q "ESC    ►Quit     Enter  ►Pick Item" || fail "no menu key labels" help

tm send-keys -t help Enter
wait_for_text help "kivo is a full-screen file-list manager" || fail "Enter opened no topic" help
screen_text help | head -n 1 | grep -q "^INTRO" || fail "the topic's name is not in the title" help
wait_for_text help "Related items" || fail "no related items" help
screen_text help | tail -n 1 | grep -q "View Item" || fail "no topic key labels" help

tm send-keys -t help Escape
wait_for_text help "KIVO Help menu" || fail "Esc did not go back to the menu" help
tm send-keys -t help Escape
wait_started help || fail "the second Esc did not bring the list back" help
wait_for_text help "C1 ALPHA" || fail "no list after help" help
for _ in $(seq 20); do
  [ "$(screen_text help | sed -n '3,22p')" = "$list_before" ] && break
  sleep 0.1
done
[ "$(screen_text help | sed -n '3,22p')" = "$list_before" ] || fail "the list is not as it was before help" help

# A resize while help is shown draws it again at the new size; too small, it
# says so; the list it goes back to has the new size too.
tm send-keys -t help -l "/h"
tm send-keys -t help Enter
wait_for_text help "KIVO Help menu" || fail "/h showed no menu the second time" help
tm resize-window -t help -x 100 -y 30
sleep 0.5
screen_text help | sed -n 29p | grep -q "^─\{100\}$" || fail "the menu was not drawn again at 100 x 30" help
screen_text help | tail -n 1 | grep -q "Pick Item" || fail "no menu key labels at the new size" help
tm send-keys -t help Enter
wait_for_text help "Related items" || fail "Enter opened no topic after the resize" help
tm resize-window -t help -x 70 -y 20
wait_for_text help "Screen width must be in [80 - 132] and length [25 - 60]" ||
  fail "a too-small window shows nothing in help" help
tm resize-window -t help -x 90 -y 28
wait_for_text help "Related items" || fail "the topic did not come back at 90 x 28" help
screen_text help | tail -n 1 | grep -q "View Item" || fail "no topic key labels at 90 x 28" help
tm send-keys -t help Escape
wait_for_text help "KIVO Help menu" || fail "Esc did not go back to the menu after the resizes" help
tm send-keys -t help Escape
wait_started help || fail "no list after help and its resizes" help
[ "$(screen_text help | wc -l)" = 28 ] || fail "the list is not drawn at 90 x 28" help
screen_text help | sed -n 26p | grep -q "^─\{16\}┴" || fail "the list's lower rule is not on row 26 of 28" help

tm send-keys -t help -l "/q"
tm send-keys -t help Enter
expect_status help 0 "/q"
e2e_pass
