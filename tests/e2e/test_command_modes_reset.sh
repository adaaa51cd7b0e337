#!/usr/bin/env bash
# A command that leaves terminal modes set (insert mode, origin mode with a
# scroll region, no autowrap, another character set, a hidden cursor, the
# keypad and cursor keys in another mode) does not garble the list: after
# each, the list screen is the same, cell for cell and mode for mode, as
# after the same command that set nothing.  Two kivos run the same keys;
# the command prints "$Mn", which holds the modes in the one and nothing in
# the other.
# Usage: bash test_command_modes_reset.sh path/to/kivo
. "$(dirname "$0")/lib.sh" "$1" && e2e_loaded || { echo "FAIL ($0): tests/e2e/lib.sh did not load" >&2; exit 1; }

MODES=(
  '\033[4h'               # insert mode
  '\033[5;10r\033[?6h'    # a scroll region, origin mode
  '\033[?7l'              # no autowrap
  '\033(0'                # line drawing in G0
  '\033)0\016'            # line drawing in G1, shifted out
  '\033[?25l'             # hidden cursor
  '\033>\033[?1h'         # numeric keypad, application cursor keys
  '\033[4h\033[3;7r\033[?6h\033(0\033[?25l'  # all at once
)
for name in a b c d e f g h i j; do echo "$name" > "$FIXTURE/$name.txt"; done
touch -d '1991-01-05 09:05' "$FIXTURE"/*.txt

set_modes=()
no_modes=()
for i in "${!MODES[@]}"; do
  set_modes+=("M$i=${MODES[$i]}")
  no_modes+=("M$i=")
done
common=(KIVO="$E2E_DIR/none" COMSPEC=/bin/sh XDG_CONFIG_HOME="$E2E_DIR/config")
start_kivo modes 80 25 "${common[@]}" "${set_modes[@]}"
start_kivo plain 80 25 "${common[@]}" "${no_modes[@]}"
for s in modes plain; do
  wait_started "$s" || fail "kivo did not start" "$s"
  wait_for_text "$s" "ALPHA" || fail "the list is not shown" "$s"
done

# The whole screen, the clock masked, and the terminal's modes as tmux keeps
# them.
view() {
  screen_text "$1" | sed '1s/[0-9][0-9]:[0-9][0-9]:[0-9][0-9] *$/hh:mm:ss/'
  tm display-message -p -t "$1" 'insert=#{insert_flag} origin=#{origin_flag} wrap=#{wrap_flag} cursor=#{cursor_flag} keypad=#{keypad_flag} cursor_keys=#{keypad_cursor_flag} region=#{scroll_region_upper},#{scroll_region_lower} at=#{cursor_x},#{cursor_y} alternate=#{alternate_on}'
}

for i in "${!MODES[@]}"; do
  for s in modes plain; do
    tm send-keys -t "$s" -l "/o printf \"\$M$i\"; echo x"
    tm send-keys -t "$s" Enter
  done
  for s in modes plain; do
    wait_for_text "$s" "Holding ..." || fail "mode $i: the command is not held" "$s"
    tm send-keys -t "$s" Space
  done
  for s in modes plain; do
    wait_for_text "$s" "*/o printf \"\$M$i\"" || fail "mode $i: the list did not come back" "$s"
  done
  # Both screens settle; they must then be the same.
  same=0
  for _ in $(seq 30); do
    if [ "$(view modes)" = "$(view plain)" ]; then same=1; break; fi
    sleep 0.1
  done
  [ "$same" = 1 ] || fail "after ${MODES[$i]} the list differs from the one after a harmless command:
$(diff <(view plain) <(view modes))" modes
  for s in modes plain; do tm send-keys -t "$s" Down; done
done

# Keypad Enter still reaches kivo as Enter after the keypad was left
# numeric: it applies the line typed.
for s in modes plain; do tm send-keys -t "$s" -l "/o true"; tm send-keys -t "$s" KPEnter; done
for s in modes plain; do
  wait_for_text "$s" "Holding ..." || fail "keypad Enter did not run the command" "$s"
  tm send-keys -t "$s" Space
  wait_for_text "$s" "*/o true" || fail "the list did not come back after keypad Enter" "$s"
done

tm send-keys -t modes -l "/q"
tm send-keys -t modes Enter
expect_status modes 0 "/q"
e2e_pass
