# The sample profile on a real terminal: kivo run from its build tree in a
# directory without a profile (no KIVO, nothing on PATH, an empty user
# configuration) finds the sample in the data folder, shows its key labels
# with no profile message, and a function key runs its command.
. "$(dirname "$0")/lib.sh" "$1" && e2e_loaded || { echo "FAIL ($0): tests/e2e/lib.sh did not load" >&2; exit 1; }

mkdir -p "$E2E_DIR/sample-home" "$E2E_DIR/sample-config" "$E2E_DIR/path"
start_kivo sample 80 25 HOME="$E2E_DIR/sample-home" XDG_CONFIG_HOME="$E2E_DIR/sample-config" KIVO= PATH="$E2E_DIR/path:/usr/bin:/bin"
wait_started sample || fail "no running screen" sample
wait_for_text sample "C1 alpha.txt" || fail "no list" sample

labels=$(screen_text sample | tail -n 2)
for label in "F01►Help" "F02►View" "F03►Edit" "F04►Backup" "F10►Apply"; do
  case "$labels" in
    *"$label"*) ;;
    *) fail "no key label $label" sample ;;
  esac
done
if screen_text sample | grep -q "Profile"; then fail "a profile message was shown" sample; fi

# F4 on ALPHA.TXT: its backup beside it.  After the command kivo holds the
# screen until a key comes.
tm send-keys -t sample F4
for _ in $(seq 50); do [ -f "$FIXTURE/alpha.bak" ] && break; sleep 0.1; done
[ -f "$FIXTURE/alpha.bak" ] || fail "F4 made no backup" sample
cmp -s "$FIXTURE/alpha.txt" "$FIXTURE/alpha.bak" || fail "the backup differs from its file" sample
wait_for_text sample "Holding" 5 && tm send-keys -t sample Space
wait_for_text sample "C1 alpha.txt" || fail "the list did not come back" sample
e2e_pass
