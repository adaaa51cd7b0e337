# Input that is not typing, through the real terminal.  A 3,000-byte escape
# sequence sent into a command line leaves the line as it was (its tail
# "1;1;1...A" typed there would run on Enter), and the cursor does not move
# by the final byte's key.  A pasted run of 100 keys that the date field
# refuses is taken at once, not one tone of 150 ms per key (15 seconds).
. "$(dirname "$0")/lib.sh" "$1" && e2e_loaded || { echo "FAIL ($0): tests/e2e/lib.sh did not load" >&2; exit 1; }

SESSION=hostile

# The first entry is a directory, whose date cannot be changed.
mkdir "$FIXTURE/adir"
# Sound on and the date field editable: each refused digit sounds the tone.
printf 'alter date allow\noption sound\n' > "$E2E_DIR/keys.pro"
start_kivo "$SESSION" 80 25 KIVO="$E2E_DIR/none" -- "-p$E2E_DIR/keys.pro"
wait_started "$SESSION" || fail "kivo did not start" "$SESSION"
wait_for_text "$SESSION" "C1 ADIR" || fail "the directory is not listed" "$SESSION"

# Entries: ADIR, ALPHA.TXT, BETA.TXT.  A command on the second one.
keys Down
text "echo hi"
wait_for_text "$SESSION" "echo hi" || fail "typed command not shown" "$SESSION"

csi=$(printf '\033[')
while [ ${#csi} -lt 2999 ]; do csi="${csi}1;"; done
csi="${csi:0:2999}A"
[ ${#csi} -eq 3000 ] || fail "the test's sequence is ${#csi} bytes"
text "$csi"
text "Z"  # typed after the sequence: shows that kivo has read past it
wait_for_text "$SESSION" "echo hiZ" 5 || fail "the key after the sequence did not arrive as typed" "$SESSION"
line=$(screen_text "$SESSION" | grep -F "ALPHA" | head -n 1)
case "$line" in
  *"echo hiZ "*) ;;
  *) fail "the command line changed: $line" "$SESSION" ;;
esac
# The position ends the line while a full status line leaves the clock
# blank until the next second.
screen_text "$SESSION" | head -n 1 | grep -qE "File    2( |$)" || fail "the cursor moved" "$SESSION"
screen_text "$SESSION" | grep -q "1;1;" && fail "the sequence's tail reached the screen" "$SESSION"

# Back to the directory's date field, 100 refused digits at once, then back
# to the command field to type a mark.
keys C-Home Tab Tab
digits=""
for _ in 1 2 3 4 5 6 7 8 9 10; do digits="${digits}0123456789"; done
start=$(date +%s%N)
text "$digits"
keys BTab BTab
text "mark"
wait_for_text "$SESSION" "mark" 20 || fail "the mark never arrived" "$SESSION"
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
echo "100 refused keys and the mark took ${elapsed_ms} ms"
[ "$elapsed_ms" -lt 2000 ] || fail "100 refused keys took ${elapsed_ms} ms" "$SESSION"
screen_text "$SESSION" | grep -F "ADIR" | grep -q "mark" || fail "the mark is not on the directory's line" "$SESSION"

e2e_pass
