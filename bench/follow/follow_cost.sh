#!/usr/bin/env bash
# What following the disk costs, as a user meets it: kivo in tmux listing
# 10 directories of photo names (9 groups of level 0 and a second level),
# once with option follow and once with nofollow, in alternating rounds.
# For each it prints the processor time an idle kivo takes over 10 seconds
# (the clock ticks each second either way), the processor time per key
# over 400 cursor moves, and the time from an outside change to the list
# showing it.  Figures only; it never fails a build.
#   bench/follow/follow_cost.sh build/kivo [ROUNDS]
set -euo pipefail
kivo=$(readlink -f "${1:?usage: follow_cost.sh path/to/kivo [ROUNDS]}")
rounds=${2:-2}
command -v tmux >/dev/null || { echo "follow_cost: tmux is needed"; exit 0; }
work=$(mktemp -d "${TMPDIR:-/tmp}/kivo-follow-bench.XXXXXX")
socket="kivo-follow-bench-$$"
tm() { tmux -L "$socket" -f /dev/null "$@"; }
trap 'tm kill-server 2>/dev/null; rm -rf "$work"' EXIT

for d in $(seq 0 9); do
  mkdir -p "$work/photos/d$d"
  for i in $(seq -w 1 200); do : > "$work/photos/d$d/IMG_2026$i.jpg"; done
done
for mode in follow nofollow; do
  printf 'option longnames nohold noecho %s\nalter name allow\n' "$mode" > "$work/$mode.pro"
done

cpu_ns() { awk '{print $1}' "/proc/$1/schedstat"; }
screen() { tm capture-pane -p -t bench; }
wait_text() {
  for _ in $(seq 200); do screen | grep -qF -- "$1" && return 0; sleep 0.05; done
  return 1
}

one_round() {
  local mode=$1
  tm new-session -d -s bench -x 132 -y 40 \
    "cd '$work/photos' && env KIVO_DRIVES='C=$work/photos' XDG_STATE_HOME='$work/state' '$kivo' -q -p'$work/$mode.pro' 'C:\\D0\\*.*'"
  wait_text "IMG_2026" || { echo "follow_cost: kivo did not start"; exit 0; }
  for d in $(seq 1 8); do
    tm send-keys -t bench -l "/a \\D$d\\*.*"
    tm send-keys -t bench Enter
    sleep 0.2
  done
  tm send-keys -t bench -l '/l \D9\*.*'
  tm send-keys -t bench Enter
  wait_text "Level 1" || { echo "follow_cost: no second level"; exit 0; }
  sleep 1
  local pid
  pid=$(pgrep -P "$(tm display-message -p -t bench '#{pane_pid}')" | head -n 1 || true)
  [ -n "$pid" ] || pid=$(tm display-message -p -t bench '#{pane_pid}')
  local before after
  before=$(cpu_ns "$pid")
  sleep 10
  after=$(cpu_ns "$pid")
  local idle=$((after - before))
  # 400 moves, sent as typed ahead in blocks of 20.
  before=$(cpu_ns "$pid")
  for _ in $(seq 10); do
    tm send-keys -t bench $(printf 'Down %.0s' $(seq 20))
    tm send-keys -t bench $(printf 'Up %.0s' $(seq 20))
  done
  sleep 2
  after=$(cpu_ns "$pid")
  local per_key=$(((after - before) / 400))
  # Key latency: one Down at a time, until the status line's file number
  # shows it (tmux's own round trip included, the same in both modes).
  tm send-keys -t bench C-PgUp
  sleep 0.5
  local total=0 k t0 t1
  for k in $(seq 2 21); do
    t0=$(date +%s%N)
    tm send-keys -t bench Down
    for _ in $(seq 400); do screen | head -n 1 | grep -qE "File +$k " && break; done
    t1=$(date +%s%N)
    total=$((total + t1 - t0))
  done
  local latency=$((total / 20 / 1000))
  # An outside change to the current level's directory.
  local start end shown="n/a"
  start=$(date +%s%N)
  : > "$work/photos/d9/AAA_new.jpg"
  if [ "$mode" = follow ] && wait_text "AAA_new.jpg"; then
    end=$(date +%s%N)
    shown="$(((end - start) / 1000000)) ms"
  fi
  rm -f "$work/photos/d9/AAA_new.jpg"
  printf '%-9s idle CPU over 10 s: %6d us   CPU per key: %4d us   key to screen: %5d us   outside change shown after: %s\n' \
    "$mode" $((idle / 1000)) $((per_key / 1000)) "$latency" "$shown"
  tm kill-session -t bench
  sleep 0.5
}

for _ in $(seq "$rounds"); do
  one_round follow
  one_round nofollow
done
