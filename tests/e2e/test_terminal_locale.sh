#!/usr/bin/env bash
# The terminal follows the locale.  Under LANG=C and LC_ALL=C every byte
# kivo writes, from its first to its last (piped from the pane), is 7-bit,
# the frame is drawn in the terminal's line-drawing set (tmux's), and code
# page 437 text of a description shows as '?'; a terminal type without a
# usable line-drawing set gets a frame of + - |; C.UTF-8, and -u under
# LANG=C, give the UTF-8 frame and the description's glyphs.
# Usage: bash test_terminal_locale.sh path/to/kivo
. "$(dirname "$0")/lib.sh" "$1" && e2e_loaded || { echo "FAIL ($0): tests/e2e/lib.sh did not load" >&2; exit 1; }

# A description in code page 437: é, ¢ (9Bh, a C1 control to an 8-bit
# terminal) and à (85h).
printf 'alpha.txt Caf\202 \233\205\r\n' > "$FIXTURE/DESCRIPT.ION"

# kivo in session NAME with its output piped to $E2E_DIR/raw-NAME from the
# first byte: the session waits for the pipe before it starts kivo.
start_piped() {
  local name=$1
  local hold="$E2E_DIR/go-$name"
  E2E_HOLD=$hold start_kivo "$@"
  tm pipe-pane -o -t "$name" "cat >> '$E2E_DIR/raw-$name'" || fail "pipe-pane failed for $name"
  touch "$hold"
}

raw() { cat "$E2E_DIR/raw-$1"; }
eight_bit_bytes() { LC_ALL=C tr -d '\000-\177' < "$E2E_DIR/raw-$1" | wc -c; }
# Row N of the pane as tmux holds it: with its charset shifts (^N, ^O) but
# without colours.
charset_row() { tm capture-pane -p -e -t "$1" | sed -n "$2p" | sed 's/\x1b\[[0-9;]*m//g'; }
row() { screen_text "$1" | sed -n "$2p"; }

# Shows the help menu and leaves it, then leaves kivo: the help screen's
# frame and the list's repaint go through the pipe too.
tour_and_quit() {
  local name=$1
  tm send-keys -t "$name" -l "/h"
  tm send-keys -t "$name" Enter
  wait_for_text "$name" "KIVO Help menu" || fail "no help menu" "$name"
  tm send-keys -t "$name" Enter
  wait_for_text "$name" "Related items" || fail "no help topic" "$name"
  tm send-keys -t "$name" Escape
  wait_for_text "$name" "KIVO Help menu" || fail "no way back to the help menu" "$name"
  tm send-keys -t "$name" Escape
  wait_started "$name" || fail "no list after the help" "$name"
  wait_for_text "$name" "C1 ALPHA" || fail "no list after the help" "$name"
  tm send-keys -t "$name" -l "/q"
  tm send-keys -t "$name" Enter
  expect_status "$name" 0 "leaving kivo ($name)"
}

rule80=$(printf '─%.0s' $(seq 80))
dash80=$(printf -- '-%.0s' $(seq 80))

# --- LANG=C, LC_ALL=C: 7 bits, tmux's line-drawing set. ---
start_piped seven 132 30 LANG=C LC_ALL=C
wait_started seven || fail "no running screen under LANG=C" seven
wait_for_text seven "C1 ALPHA" || fail "no list under LANG=C" seven
[ "$(charset_row seven 2)" = $'\x0e'"$(printf 'q%.0s' $(seq 132))" ] ||
  fail "under LANG=C the rule row is not line drawing: [$(charset_row seven 2 | cat -v)]" seven
case "$(charset_row seven 1)" in
  *$'\x0e'x$'\x0f'" Level 0 "$'\x0e'x$'\x0f'*) ;;
  *) fail "under LANG=C the status line's separators are not line drawing: [$(charset_row seven 1 | cat -v)]" seven ;;
esac
row seven 5 | grep -q '^C1 ALPHA    TXT .*Caf? ??' || fail "under LANG=C the description is not shown as 7-bit text" seven
tour_and_quit seven
[ "$(raw seven | wc -c)" -gt 1000 ] || fail "nothing was piped from the LANG=C run"
raw seven | grep -q 'KIVO V1.10' || fail "the piped LANG=C output lacks the status line"
[ "$(eight_bit_bytes seven)" -eq 0 ] ||
  fail "under LANG=C kivo wrote $(eight_bit_bytes seven) bytes from 80h up"

# --- LANG=C with a terminal type whose line drawing cannot be used (the
# ANSI console's maps to PC bytes): a frame of + - |. ---
start_piped ascii 80 25 LANG=C LC_ALL=C TERM=ansi
wait_started ascii || fail "no running screen for TERM=ansi" ascii
wait_for_text ascii "C1 ALPHA" || fail "no list for TERM=ansi" ascii
[ "$(row ascii 2)" = "$dash80" ] || fail "TERM=ansi: rule row [$(row ascii 2)]" ascii
[ "$(row ascii 4)" = "$(printf -- '-%.0s' $(seq 16))+$(printf -- '-%.0s' $(seq 33))+$(printf -- '-%.0s' $(seq 29))" ] ||
  fail "TERM=ansi: junction row [$(row ascii 4)]" ascii
row ascii 1 | grep -q '^KIVO V1.10 | Level 0 |' || fail "TERM=ansi: status line [$(row ascii 1)]" ascii
row ascii 5 | grep -q '^C1 ALPHA    TXT | .* | A\.\.\. ' || fail "TERM=ansi: file line [$(row ascii 5)]" ascii
tour_and_quit ascii
[ "$(eight_bit_bytes ascii)" -eq 0 ] || fail "TERM=ansi under LANG=C: $(eight_bit_bytes ascii) bytes from 80h up"
LC_ALL=C grep -q $'\x0e' "$E2E_DIR/raw-ascii" && fail "TERM=ansi: the line-drawing set was entered"

# --- C.UTF-8: the UTF-8 frame and the description's glyphs. ---
start_piped utf8 132 30 LANG=C.UTF-8
wait_started utf8 || fail "no running screen under C.UTF-8" utf8
wait_for_text utf8 "C1 ALPHA" || fail "no list under C.UTF-8" utf8
[ "$(row utf8 2)" = "$(printf '─%.0s' $(seq 132))" ] || fail "C.UTF-8: rule row [$(row utf8 2)]" utf8
row utf8 5 | grep -q '^C1 ALPHA    TXT .*Café ¢à' || fail "C.UTF-8: description [$(row utf8 5)]" utf8
tm send-keys -t utf8 -l "/q"
tm send-keys -t utf8 Enter
expect_status utf8 0 "leaving kivo (utf8)"
raw utf8 | grep -qF '─' || fail "C.UTF-8: no UTF-8 rule in the output"

# --- A UTF-8 DESCRIPT.ION: its characters in C.UTF-8, 7 bits under LANG=C. ---
mkdir -p "$FIXTURE/u"
echo x > "$FIXTURE/u/gamma.txt"
printf 'gamma.txt \346\227\245\346\234\254\350\252\236 \342\202\254 caf\303\251\n' > "$FIXTURE/u/DESCRIPT.ION"
start_piped utext 132 30 LANG=C.UTF-8 -- ./u
wait_for_text utext "C1 GAMMA" || fail "no list of ./u under C.UTF-8" utext
screen_text utext | grep -q '^C1 GAMMA    TXT .*│ 日本語 € café *$' || fail "C.UTF-8: the UTF-8 description is not shown" utext
tm send-keys -t utext -l "/q"
tm send-keys -t utext Enter
expect_status utext 0 "leaving kivo (utext)"
start_piped ctext 132 30 LANG=C LC_ALL=C -- ./u
wait_for_text ctext "C1 GAMMA" || fail "no list of ./u under LANG=C" ctext
screen_text ctext | grep -q '^C1 GAMMA    TXT .* ? ? ?  ? caf? *$' || fail "LANG=C: the UTF-8 description is not shown in 7 bits" ctext
tm send-keys -t ctext -l "/q"
tm send-keys -t ctext Enter
expect_status ctext 0 "leaving kivo (ctext)"
[ "$(eight_bit_bytes ctext)" -eq 0 ] || fail "a UTF-8 description under LANG=C: $(eight_bit_bytes ctext) bytes from 80h up"

# --- -u under LANG=C: UTF-8 all the same. ---
start_kivo forced 80 25 LANG=C LC_ALL=C -- -u
wait_started forced || fail "no running screen with -u" forced
wait_for_text forced "C1 ALPHA" || fail "no list with -u" forced
[ "$(row forced 2)" = "$rule80" ] || fail "-u: rule row [$(row forced 2)]" forced
row forced 1 | grep -q '^KIVO V1.10 ▌ Level 0 ▌' || fail "-u: status line [$(row forced 1)]" forced

e2e_pass
