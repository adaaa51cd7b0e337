#!/usr/bin/env bash
# A user who may start no more processes (prlimit --nproc=1, which counts
# threads too) on a real terminal: a directory of 5,000 files, one of
# 25,000 added with /a (read in the background), every file listed and
# counted, a shell command that cannot start says so on its line and stays
# to run again, and /q ends kivo with status 0, as without the limit.  The
# superuser is not held to the limit: run as root, kivo runs as nobody;
# without a way to become nobody the test is skipped.
# Usage: bash test_thread_limit.sh path/to/kivo
. "$(dirname "$0")/lib.sh" "$1" && e2e_loaded || { echo "FAIL ($0): tests/e2e/lib.sh did not load" >&2; exit 1; }

command -v prlimit >/dev/null || { echo "skip: no prlimit"; exit 77; }
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null && id nobody >/dev/null 2>&1 || { echo "skip: cannot run as nobody"; exit 77; }
  as_user=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups --)
fi

python3 - "$FIXTURE" <<'EOF' || fail "could not make the files"
import os, sys
root = sys.argv[1]
for name, count, content in (("five", 5000, "abc"), ("more", 25000, "de")):
    directory = os.path.join(root, name)
    os.makedirs(directory)
    for i in range(count):
        with open(os.path.join(directory, "f%05d.txt" % i), "w") as f:
            f.write(content)
EOF
# Everything the other user needs: the way in, the binary, a state folder.
chmod -R a+rX "$E2E_DIR"
cp "$KIVO_BIN" "$E2E_DIR/kivo"
mkdir -m 777 "$E2E_DIR/limit-state" "$E2E_DIR/limit-home"
if [ ${#as_user[@]} -gt 0 ] && ! "${as_user[@]}" test -x "$E2E_DIR/kivo"; then
  echo "skip: nobody cannot reach $E2E_DIR"
  exit 77
fi

script="$E2E_DIR/run-limit.sh"
{
  echo "cd '$FIXTURE/five' || exit 99"
  printf "env LANG=C.UTF-8 KIVO_DRIVES='C=%s;D=%s' HOME='%s' XDG_STATE_HOME='%s' XDG_CONFIG_HOME='%s' " \
    "$FIXTURE/five" "$FIXTURE/more" "$E2E_DIR/limit-home" "$E2E_DIR/limit-state" "$E2E_DIR/limit-home"
  # Under the sanitizers the leak check at exit starts a tracer thread of
  # its own, which the limit refuses: that check is the sanitizer's, not
  # kivo's, so it is left out here.
  printf "ASAN_OPTIONS='%s' " "${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
  printf "%q " "${as_user[@]}" prlimit --nproc=1 "$E2E_DIR/kivo" -q
  echo
  record_status limit
  echo
  echo 'sleep 60'
} > "$script"
new_session limit 80 25 "sh '$script'"

wait_started limit || fail "kivo did not start" limit
wait_for_text limit "15,000 bytes in 5000 files" 20 || fail "the 5,000 files are not all counted" limit
wait_for_text limit "C1 F00000   TXT" 5 || fail "no first file" limit
tm send-keys -t limit -l '/a D:\*.*'
tm send-keys -t limit Enter
wait_for_text limit "D2 D:\\*.*" 20 || fail "/a added no group" limit
wait_for_text limit "65,000 bytes in  30K files" 30 || fail "the added files are not all counted" limit
tm send-keys -t limit C-PageDown
wait_for_text limit "D2 F24999   TXT" 10 || fail "no last file of the added directory" limit
has_exited limit && fail "kivo ended" limit
# A shell command cannot start at all under the limit: its own line says
# so, it is not marked as run, and it stays there to run again.
made="$E2E_DIR/limit-state/made"
tm send-keys -t limit -l "touch ${made//\//\/\/}"
tm send-keys -t limit Enter
if wait_for_text limit "Holding ..." 5; then tm send-keys -t limit Space; fi
wait_for_text limit "D2 F24999   TXT │ Command not started: too many processes" 10 ||
  fail "no refusal on the command's own line" limit
[ -e "$made" ] && fail "the command ran" limit
tm send-keys -t limit End
wait_for_text limit "D2 F24999   TXT │ touch //" 5 || fail "the command did not stay on its line" limit
screen_text limit | grep -q '[*]touch' && fail "the command that did not run is marked as run" limit
tm send-keys -t limit Home C-End
tm send-keys -t limit -l "/q"
tm send-keys -t limit Enter
expect_status limit 0 "/q under the limit" 20
e2e_pass
