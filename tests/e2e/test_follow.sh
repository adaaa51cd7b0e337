# Lists that follow the disk on a real terminal (the sample profile's option
# follow): files another process adds and removes while kivo waits for a
# key appear and go within a second or two, with kivo asleep in between; a
# command typed and not yet run keeps the list as it was, and the status
# line says the directory changed.
. "$(dirname "$0")/lib.sh" "$1" && e2e_loaded || { echo "FAIL ($0): tests/e2e/lib.sh did not load" >&2; exit 1; }

mkdir -p "$E2E_DIR/sample-config"
start_kivo follow 100 30 XDG_CONFIG_HOME="$E2E_DIR/sample-config"
wait_started follow || fail "no running screen" follow
wait_for_text follow "C1 beta.txt" || fail "no list" follow
SESSION=follow

touch "$FIXTURE/gamma.txt"
wait_for_text follow "C1 gamma.txt" 3 || fail "a file made by another process did not appear" follow
rm "$FIXTURE/alpha.txt"
for _ in $(seq 30); do screen_text follow | grep -qF "C1 alpha.txt" || break; sleep 0.1; done
screen_text follow | grep -qF "C1 alpha.txt" && fail "a removed file stayed in the list" follow
screen_text follow | grep -qF "C1 beta.txt" || fail "the list lost a file" follow

# A command typed on a line and not yet run: the list stays as it is.
text "echo kept"
# The keys are on the line before the change comes.
wait_for_text follow "echo kept" || fail "the typed command is not shown" follow
touch "$FIXTURE/delta.txt"
wait_for_text follow "Directory changed on disk" 3 || fail "no notice of the change" follow
screen_text follow | grep -qF "C1 delta.txt" && fail "a list with a typed command was read again" follow
screen_text follow | grep -qF "echo kept" || fail "the typed command was lost" follow
e2e_pass
