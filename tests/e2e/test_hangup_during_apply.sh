# Closing the terminal, or SIGTERM, while Enter applies 3,000 renames: kivo
# stops the walk at its next entry and writes the description file for what
# it did before it ends, so every renamed file's description is under its
# new name and every file not yet renamed keeps its own.  The signal comes
# as soon as the first rename is on disk, while the walk is still going.
# After SIGTERM kivo ends with 143, as it would have at once, and gives the
# terminal back.
. "$(dirname "$0")/lib.sh" "$1" && e2e_loaded || { echo "FAIL ($0): tests/e2e/lib.sh did not load" >&2; exit 1; }

COUNT=3000
PASSES=0
FAILURES=0
mkdir -p "$E2E_DIR/profile"
printf 'alter name allow\r\nalter ext allow\r\n' > "$E2E_DIR/profile/kivo.pro"

# One trial: WAY is hangup (the pane closed) or term (SIGTERM to kivo).
trial() {
  local way=$1
  SESSION=$way
  rm -f "$FIXTURE"/*
  for i in $(seq -w 0 $((COUNT - 1))); do : > "$FIXTURE/F$i.TXT"; done
  for i in $(seq -w 0 $((COUNT - 1))); do printf 'F%s.TXT note %s\n' "$i" "$i"; done > "$FIXTURE/DESCRIPT.ION"
  start_kivo "$SESSION" 80 25 KIVO="$E2E_DIR/profile" COMSPEC=/bin/sh XDG_CONFIG_HOME="$E2E_DIR/config"
  wait_started "$SESSION" || fail "no running screen" "$SESSION"
  local pid
  pid=$(child_pid "$SESSION")
  [ -n "$pid" ] || fail "no kivo process" "$SESSION"

  # Into the name field, then on each line: G over the first letter, back
  # to the field's start, down to the next file.
  keys BTab BTab
  local chunk next args
  for chunk in $(seq 0 $((COUNT / 100 - 1))); do
    args=()
    for _ in $(seq 100); do args+=(G Left Down); done
    keys "${args[@]}"
    # The pane takes keys in its own time: wait for the line after this
    # chunk (the last line stays where it is).
    next=$(((chunk + 1) * 100 + 1))
    [ "$next" -le "$COUNT" ] || next=$COUNT
    expect_screen "$way: chunk $chunk typed" "File +$next " 60 || fail "keys not taken" "$SESSION"
  done
  expect_screen "$way: the last rename pending" "G$(printf '%04d' $((COUNT - 1))) +TXT" 10 ||
    fail "renames not pending" "$SESSION"

  keys Enter
  for _ in $(seq 2000); do
    [ -e "$FIXTURE/g0000.txt" ] && break
    sleep 0.005
  done
  [ -e "$FIXTURE/g0000.txt" ] || fail "$way: Enter renamed nothing" "$SESSION"
  if [ "$way" = hangup ]; then tm kill-pane -t "$SESSION"; else kill -TERM "$pid"; fi

  # kivo ends on its own once the description file is written.
  for _ in $(seq 600); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "$way: kivo still running after the signal"
  if [ "$way" = term ]; then
    expect_status "$SESSION" 143 "SIGTERM during the walk"
    [ "$(alternate_on "$SESSION")" = "0" ] || fail "SIGTERM: alternate screen not left" "$SESSION"
  fi

  local renamed=0 lost=0
  for i in $(seq -w 0 $((COUNT - 1))); do
    if [ -e "$FIXTURE/g$i.txt" ]; then
      renamed=$((renamed + 1))
      grep -qix "g$i.txt note $i" "$FIXTURE/DESCRIPT.ION" || lost=$((lost + 1))
    elif [ -e "$FIXTURE/F$i.TXT" ]; then
      grep -qx "F$i.TXT note $i" "$FIXTURE/DESCRIPT.ION" || lost=$((lost + 1))
    else
      lost=$((lost + 1))
    fi
  done
  echo "$way: renamed $renamed of $COUNT before the signal took effect; descriptions lost: $lost"
  [ "$lost" -eq 0 ] || fail "$way: $lost of $COUNT descriptions not under their files' names"
}

trial hangup
trial term
e2e_pass
