#!/bin/bash
# What an idle kivo costs: CPU time while it waits for a key, and the bytes
# it writes to the terminal while nothing on the screen changes but the
# status line's clock (which redraws once a second).  Prints figures; never
# fails on them.
#
# usage: bash bench/screen/idle_terminal.sh path/to/kivo [seconds]
set -u
KIVO_BIN=$(readlink -f "${1:?usage: idle_terminal.sh path/to/kivo [seconds]}")
SECONDS_IDLE=${2:-30}
SOCKET="kivo-idle-bench-$$-$RANDOM"
DIR=$(mktemp -d "${TMPDIR:-/tmp}/kivo-idle.XXXXXX")
trap 'tmux -L "$SOCKET" kill-server 2>/dev/null; rm -rf "$DIR"' EXIT
mkdir -p "$DIR/fixture"
for i in 1 2 3 4 5; do echo "file $i" > "$DIR/fixture/file$i.txt"; done
tm() { tmux -L "$SOCKET" -f /dev/null "$@"; }

cat > "$DIR/run.sh" <<RUN
cd '$DIR/fixture' && exec env KIVO_DRIVES='C=$DIR/fixture' '$KIVO_BIN' -q
RUN
tm start-server \; set -g status off \; new-session -d -s idle -x 80 -y 25 "sh '$DIR/run.sh'"
for _ in $(seq 50); do
  tm capture-pane -p -t idle | grep -q "KIVO V1.10\|Working \.\.\." && break
  sleep 0.1
done
pid=$(tm display-message -p -t idle '#{pane_pid}')
sleep 2   # past start-up

# Everything kivo writes from now on goes to a file as well.
tm pipe-pane -o -t idle "cat >> '$DIR/output'"
sleep 0.5
ticks_per_second=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
bytes_written() { stat -c %s "$DIR/output" 2>/dev/null || echo 0; }

cpu0=$(cpu_ticks)
bytes0=$(bytes_written)
start=$(date +%s.%N)
sleep "$SECONDS_IDLE"
cpu1=$(cpu_ticks)
bytes1=$(bytes_written)
end=$(date +%s.%N)

awk -v c0="$cpu0" -v c1="$cpu1" -v hz="$ticks_per_second" -v b0="$bytes0" -v b1="$bytes1" \
    -v t0="$start" -v t1="$end" 'BEGIN {
  secs = t1 - t0
  cpu_ms = (c1 - c0) * 1000 / hz
  printf "idle interval:          %.1f s\n", secs
  printf "CPU used (utime+stime): %.0f ms  (%.3f%% of one core; clock resolution %d ms)\n", cpu_ms, cpu_ms / (secs * 10), 1000 / hz
  printf "bytes to the terminal:  %d  (%.1f bytes/s: the status line clock, once a second)\n", b1 - b0, (b1 - b0) / secs
}'
echo "a sample second of output (escaped):"
tail -c 60 "$DIR/output" | od -c | sed -n 1,4p
