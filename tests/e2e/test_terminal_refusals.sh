# The start-up refusals: a terminal one column too narrow or one row too
# short shows the screen-size message and exits 229; too little memory shows
# the memory message and exits 230.  The message stays on the normal screen
# after kivo has gone.
. "$(dirname "$0")/lib.sh" "$1" && e2e_loaded || { echo "FAIL ($0): tests/e2e/lib.sh did not load" >&2; exit 1; }

SIZE_MESSAGE="Screen width must be in [80 - 132] and length [25 - 60]"
MEMORY_MESSAGE="Minumum of 64K free required for this program"

start_kivo narrow 79 25
start_kivo short 80 24
start_kivo memory 80 25 KIVO_MEMORY=63
start_kivo enough 80 25 KIVO_MEMORY=64

expect_status narrow 229 "79 columns"
expect_status short 229 "24 rows"
expect_status memory 230 "63 KiB"

screen_text narrow | grep -qF "$SIZE_MESSAGE" || fail "79 columns: message not left on screen" narrow
screen_text short | grep -qF "$SIZE_MESSAGE" || fail "24 rows: message not left on screen" short
screen_text memory | grep -qF "$MEMORY_MESSAGE" || fail "63 KiB: message not left on screen" memory
for s in narrow short memory; do
  [ "$(alternate_on $s)" = "0" ] || fail "alternate screen not left" $s
done

# 64 KiB is enough.
wait_started enough || fail "64 KiB: no running screen" enough
has_exited enough && fail "64 KiB: kivo exited" enough

e2e_pass
