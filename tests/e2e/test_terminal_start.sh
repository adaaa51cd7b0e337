# kivo starts on the smallest and the largest accepted terminal and keeps
# running; keypad Enter is Enter; Ctrl-C and Ctrl-Z are keys, not signals,
# so neither ends or stops it; a resize is redrawn at the new size, and a
# terminal made too small shows the size message and waits rather than
# ending the program.
. "$(dirname "$0")/lib.sh" "$1" && e2e_loaded || { echo "FAIL ($0): tests/e2e/lib.sh did not load" >&2; exit 1; }

start_kivo small 80 25
start_kivo large 132 60

wait_started small || fail "80 x 25: no running screen" small
wait_started large || fail "132 x 60: no running screen" large

# The list screen uses the whole terminal, down to its last row.
[ -n "$(screen_text small | sed -n 25p | tr -d ' ')" ] || fail "80 x 25: last row left empty" small
[ -n "$(screen_text large | sed -n 60p | tr -d ' ')" ] || fail "132 x 60: last row left empty" large

# Keypad Enter is Enter, not Ctrl-Enter (which moves the cursor down a
# line): tmux sends it as LF unless the keypad is in application mode.
tm send-keys -t small KPEnter z
wait_for_text small "│ z" 5 || fail "the key after keypad Enter never arrived" small
screen_text small | grep -q "ALPHA .*│ z" || fail "keypad Enter moved the cursor down" small

pid=$(child_pid small)
[ -n "$pid" ] || fail "no kivo process" small
[ "$(alternate_on small)" = "1" ] || fail "not on the alternate screen" small

tm send-keys -t small C-c
tm send-keys -t small C-z
tm send-keys -t small 'C-\'
# A key typed after them arrives: kivo has read past all three, neither
# ended nor stopped.
tm send-keys -t small y
wait_for_text small "│ zy" 5 || fail "the key after Ctrl-C, Ctrl-Z and Ctrl-\\ never arrived" small
kill -0 "$pid" 2>/dev/null || fail "Ctrl-C, Ctrl-Z or Ctrl-\\ ended kivo" small
state=$(awk '{print $3}' "/proc/$pid/stat")
[ "$state" != "T" ] || fail "Ctrl-Z stopped kivo" small
has_exited small && fail "kivo exited" small
has_exited large && fail "kivo exited at 132 x 60" large
wait_started small || fail "running screen gone after Ctrl-C" small

tm resize-window -t small -x 100 -y 30
wait_for_text small "KIVO V1.10" || fail "no screen after growing to 100 x 30" small
for _ in $(seq 50); do
  [ -n "$(screen_text small | sed -n 30p | tr -d ' ')" ] && break
  sleep 0.1
done
[ -n "$(screen_text small | sed -n 30p | tr -d ' ')" ] || fail "100 x 30: not redrawn to the last row" small

tm resize-window -t small -x 70 -y 20
wait_for_text small "Screen width must be in [80 - 132] and length [25 - 60]" ||
  fail "70 x 20: no size message" small
tm resize-window -t small -x 80 -y 25
wait_started small || fail "no running screen after growing back to 80 x 25" small
kill -0 "$pid" 2>/dev/null || fail "a resize ended kivo" small
has_exited small && fail "kivo exited after resizes" small

e2e_pass
