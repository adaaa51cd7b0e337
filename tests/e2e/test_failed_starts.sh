# Starts that end before the list screen.  A first list that cannot be built
# (a host path that names nothing, a pattern in a directory that does not
# exist) says why on standard error once the terminal is back, with exit
# status 2; the message stays readable on the normal screen.  A terminal
# kivo cannot drive (TERM unset, empty or dumb) ends with a one-line message
# and status 1 without writing a byte to the screen.
. "$(dirname "$0")/lib.sh" "$1" && e2e_loaded || { echo "FAIL ($0): tests/e2e/lib.sh did not load" >&2; exit 1; }

# run_case NAME STDERR ENV-ARGUMENTS [-- KIVO-ARGUMENTS]: kivo in a session
# of its own that waits for a go file, so that everything it writes to the
# pane is recorded from the first byte.  STDERR is "file" or "pane".  kivo's
# exit status is written to a file by the session itself.
run_case() {
  local name=$1 stderr=$2
  shift 2
  local script="$E2E_DIR/case-$name.sh"
  {
    echo "cd '$FIXTURE' || exit 99"
    echo "while [ ! -e '$E2E_DIR/go-$name' ]; do sleep 0.05; done"
    # env's own options (-u) come before its assignments.
    printf "env"
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do
      printf " '%s'" "$1"
      shift
    done
    [ $# -gt 0 ] && shift
    printf " KIVO_DRIVES='C=%s' '%s' -q" "$FIXTURE" "$KIVO_BIN"
    for arg in "$@"; do printf " '%s'" "$arg"; done
    [ "$stderr" = file ] && printf " 2>'%s'" "$E2E_DIR/stderr-$name"
    echo
    echo "echo \$? > '$E2E_DIR/status-$name.tmp' && mv '$E2E_DIR/status-$name.tmp' '$E2E_DIR/status-$name'"
    echo "echo case-done"
    echo "sleep 60"
  } > "$script"
  new_session "$name" 100 30 "sh '$script'"
  tm pipe-pane -o -t "$name" "cat > '$E2E_DIR/screen-$name'"
  touch "$E2E_DIR/go-$name"
}

# Waits until the case has ended; prints its exit status.
case_status() {
  local name=$1 tries=100
  while [ $tries -gt 0 ]; do
    if [ -s "$E2E_DIR/status-$name" ]; then
      cat "$E2E_DIR/status-$name"
      return 0
    fi
    sleep 0.1
    tries=$((tries - 1))
  done
  fail "$name: kivo did not end" "$name"
}

NO_FILES="kivo: No File(s) Selected"

run_case no_dir file -- /no/such/dir
run_case no_pattern file -- '/no/such/*.txt'
run_case no_dir_shown pane -- /no/such/dir
run_case dumb file TERM=dumb
run_case unset file -u TERM
run_case empty file TERM=

for name in no_dir no_pattern; do
  status=$(case_status $name)
  [ "$status" = 2 ] || fail "$name: exit status $status, not 2" $name
  [ "$(cat "$E2E_DIR/stderr-$name")" = "$NO_FILES" ] ||
    fail "$name: standard error is '$(cat "$E2E_DIR/stderr-$name")'" $name
  # The end mark follows kivo's last bytes: once it shows, tmux has read them.
  wait_for_text $name case-done || fail "$name: no end mark" $name
  [ "$(alternate_on $name)" = 0 ] || fail "$name: alternate screen not left" $name
done

# Written to the terminal itself, the reason comes after the screen is given
# back, so it stays on the normal screen.
status=$(case_status no_dir_shown)
[ "$status" = 2 ] || fail "no_dir_shown: exit status $status, not 2" no_dir_shown
wait_for_text no_dir_shown case-done || fail "no_dir_shown: no end mark" no_dir_shown
screen_text no_dir_shown | grep -qxF "$NO_FILES" || fail "no_dir_shown: the reason is not on the screen" no_dir_shown
[ "$(alternate_on no_dir_shown)" = 0 ] || fail "no_dir_shown: alternate screen not left" no_dir_shown

for pair in "dumb:TERM is dumb" "unset:TERM is not set" "empty:TERM is empty"; do
  name=${pair%%:*}
  reason=${pair#*:}
  status=$(case_status $name)
  [ "$status" = 1 ] || fail "$name: exit status $status, not 1" $name
  message=$(cat "$E2E_DIR/stderr-$name")
  [ "$message" = "kivo: $reason: kivo needs a full-screen terminal" ] || fail "$name: standard error is '$message'" $name
  [ "$(wc -l < "$E2E_DIR/stderr-$name")" = 1 ] || fail "$name: not one line" $name
  # Nothing reached the screen before the session's own end mark.
  wait_for_text $name case-done || fail "$name: no end mark" $name
  tries=50
  until grep -q case-done "$E2E_DIR/screen-$name" 2>/dev/null || [ $tries -eq 0 ]; do
    sleep 0.1
    tries=$((tries - 1))
  done
  grep -q case-done "$E2E_DIR/screen-$name" || fail "$name: the pane's output was not recorded" $name
  recorded=$(cat "$E2E_DIR/screen-$name")
  before=${recorded%%case-done*}
  [ -z "$before" ] || fail "$name: kivo wrote to the screen: $(printf '%s' "$before" | od -An -c | head -n 3)" $name
done

e2e_pass
