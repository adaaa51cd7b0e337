# The harness fails closed: a script whose helpers cannot be loaded, a
# machine without tmux, and a script that stops before its last check all
# fail with a message, never pass; a script that reaches e2e_pass passes.
. "$(dirname "$0")/lib.sh" "$1" && e2e_loaded || { echo "FAIL ($0): tests/e2e/lib.sh did not load" >&2; exit 1; }

HERE=$(cd "$(dirname "$0")" && pwd)
WORK="$E2E_DIR/harness"
mkdir -p "$WORK/alone" "$WORK/with-lib" "$WORK/bin"
cp "$HERE/lib.sh" "$WORK/with-lib/"
# The first line of every script.
HEADER=$(sed -n 4p "$HERE/test_harness.sh")

# SCRIPT BODY: a script made of the usual first line and BODY, in folder DIR.
make_script() {
  { echo "$HEADER"; printf '%s\n' "$2"; } > "$WORK/$1/test_probe.sh"
}

# Runs a probe script; sets OUT (its stderr and stdout) and RC.
run_probe() {
  local dir=$1
  shift
  OUT=$("$@" "$BASH" "$WORK/$dir/test_probe.sh" "$KIVO_BIN" 2>&1)
  RC=$?
}

# No lib.sh beside the script: it must not run its body and pass.
make_script alone 'echo "body ran"; e2e_pass'
run_probe alone
[ "$RC" -ne 0 ] || fail "a script without lib.sh passed: $OUT"
printf '%s' "$OUT" | grep -q "lib.sh did not load" || fail "no message for a missing lib.sh: $OUT"
printf '%s' "$OUT" | grep -q "body ran" && fail "the body ran without its helpers: $OUT"

# No tmux on PATH: only what the first lines need.
for tool in dirname basename; do ln -s "$(command -v "$tool")" "$WORK/bin/$tool"; done
make_script with-lib 'echo "body ran"; e2e_pass'
run_probe with-lib env PATH="$WORK/bin"
[ "$RC" -ne 0 ] || fail "a script without tmux passed: $OUT"
printf '%s' "$OUT" | grep -q "tmux is not installed" || fail "no message for a missing tmux: $OUT"

# A script that ends with status 0 before e2e_pass.
make_script with-lib 'exit 0'
run_probe with-lib
[ "$RC" -ne 0 ] || fail "a script that stopped early passed"
printf '%s' "$OUT" | grep -q "ended without reaching e2e_pass" || fail "no message for an early end: $OUT"

# A failed check keeps its status.
make_script with-lib 'fail "on purpose"'
run_probe with-lib
[ "$RC" -eq 1 ] || fail "a failed check ended with status $RC"

# The exit status is recorded by the wrapper, also for a command that ends
# at once.
make_script with-lib 'new_session quick 80 25 "sh -c '"'"'exit 7'"'"'; $(record_status quick); sleep 60"
[ "$(exit_status quick 10)" = 7 ] || fail "status of a command that ends at once: $(exit_status quick 0)"
e2e_pass'
run_probe with-lib
[ "$RC" -eq 0 ] || fail "recorded status: $OUT"
printf '%s' "$OUT" | grep -qx "ok" || fail "a passing script did not say ok: $OUT"

# Every script loads the helpers this way, so none can run without them.
for script in "$HERE"/test_*.sh; do
  grep -qxF -- "$HEADER" "$script" || fail "$(basename "$script") does not check that lib.sh loaded: its first command must be: $HEADER"
done

e2e_pass
