# After SIGTERM and after SIGHUP kivo exits with 128 + the signal and leaves
# the terminal as it found it: canonical mode and echo back on, the
# alternate screen left, the shell usable again.
. "$(dirname "$0")/lib.sh" "$1" && e2e_loaded || { echo "FAIL ($0): tests/e2e/lib.sh did not load" >&2; exit 1; }

# One interactive shell per signal, with kivo run from it as a user would.
for sig in TERM HUP; do
  new_session "$sig" 80 25 "env PS1='$ ' sh -i"
  wait_for_text "$sig" '$' || fail "no shell prompt" "$sig"
  tm send-keys -t "$sig" "cd '$FIXTURE' && KIVO_DRIVES='C=$FIXTURE' '$KIVO_BIN' -q; $(record_status "$sig")" Enter
done

check_modes() {
  local name=$1
  tm send-keys -t "$name" "clear; echo \"modes: \$(stty -a | tr ' ;' '\\n\\n' | grep -xE -- '-?icanon|-?echo' | tr '\\n' ' ')\"" Enter
  wait_for_text "$name" "modes: icanon echo" 5 || fail "SIG$name: terminal modes not restored" "$name"
}

for sig in TERM HUP; do
  wait_started "$sig" || fail "no running screen" "$sig"
  [ "$(alternate_on "$sig")" = "1" ] || fail "not on the alternate screen" "$sig"
  pid=$(child_pid "$sig")
  [ -n "$pid" ] || fail "no kivo process" "$sig"
  kill -"$sig" "$pid"
done

expect_status TERM 143 "SIGTERM"
expect_status HUP 129 "SIGHUP"
for sig in TERM HUP; do
  [ "$(alternate_on "$sig")" = "0" ] || fail "SIG$sig: alternate screen not left" "$sig"
  check_modes "$sig"
done

e2e_pass
