#!/bin/bash
# kivo on directories of 10,000, 100,000 and 1,000,000 empty files, side by
# side with `ls -l` of the same directory: start to first screen, End, Home
# and the sort by date (/sd) on a real pseudo-terminal (kivo_pty.py), the
# resident set once kivo is idle (a large directory's metadata is read after
# the first screen) and its peak, and how each figure grows from one size to
# the next.  Memory per entry is the growth of the resident set over kivo on
# an empty directory, divided by the entries (files plus . and ..).
# Each figure is the median of RUNS runs.  Prints figures; never fails on them.
#
# usage: bash bench/lists/million_files.sh path/to/kivo [ROOT [RUNS [SIZES]]]
#   ROOT   where the directories are made (default /tmp/kivo-million; about
#          60 MB of directory blocks for the largest); kept for the next run
#   RUNS   runs per figure (default 3)
#   SIZES  file counts (default "10000 100000 1000000")
set -u
KIVO_BIN=$(readlink -f "${1:?usage: million_files.sh path/to/kivo [ROOT [RUNS [SIZES]]]}")
ROOT=${2:-/tmp/kivo-million}
RUNS=${3:-3}
SIZES=${4:-10000 100000 1000000}
HERE=$(cd "$(dirname "$0")" && pwd)

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The median of one figure over RUNS runs of kivo_pty.py.
kivo_figures() {
  local dir=$1 steps=$2 out
  out=$(mktemp)
  for _ in $(seq "$RUNS"); do
    python3 "$HERE/kivo_pty.py" --steps "$steps" "$KIVO_BIN" "$dir" >> "$out" || { rm -f "$out"; return 1; }
  done
  for name in first_screen_s first_screen_cpu_s end_s home_s pgdn_s down_s sort_sd_s first_screen_VmRSS_kib first_screen_VmHWM_kib end_VmHWM_kib settled_VmRSS_kib settled_VmHWM_kib; do
    value=$(awk -v n="$name" '$1 == n { print $2 }' "$out" | median)
    [ -n "$value" ] && echo "$name $value"
  done
  rm -f "$out"
}

ls_seconds() {
  local dir=$1
  for _ in $(seq "$RUNS"); do
    /usr/bin/time -f "%e" ls -l "$dir" 2>&1 >/dev/null | tail -1
  done | median
}

figure() { awk -v n="$2" '$1 == n { print $2 }' <<< "$1"; }

mkdir -p "$ROOT/n0"
echo "kivo: $KIVO_BIN; directories under $ROOT; median of $RUNS runs"
base=$(kivo_figures "$ROOT/n0" first) || exit 0
base_rss=$(figure "$base" first_screen_VmRSS_kib)
base_hwm=$(figure "$base" first_screen_VmHWM_kib)
echo "empty directory: first screen $(figure "$base" first_screen_s) s, resident $base_rss KiB"
printf '%9s %9s %9s %7s %8s %8s %9s %10s %9s %9s %8s\n' files "first s" "ls -l s" ratio "End s" "Home s" "/sd s" "RSS KiB" "B/entry" "peak B/e" growth
previous=""
for n in $SIZES; do
  python3 "$HERE/make_files.py" "$ROOT/n$n" "$n" || exit 0
  figures=$(kivo_figures "$ROOT/n$n" all) || exit 0
  first=$(figure "$figures" first_screen_s)
  rss=$(figure "$figures" settled_VmRSS_kib)
  hwm=$(figure "$figures" settled_VmHWM_kib)
  ls_s=$(ls_seconds "$ROOT/n$n")
  growth="-"
  [ -n "$previous" ] && growth=$(awk -v a="$first" -v b="$previous" 'BEGIN { printf "%.1fx", a / b }')
  awk -v n="$n" -v f="$first" -v l="$ls_s" -v e="$(figure "$figures" end_s)" -v h="$(figure "$figures" home_s)" \
      -v s="$(figure "$figures" sort_sd_s)" -v r="$rss" -v b="$base_rss" -v p="$hwm" -v q="$base_hwm" -v g="$growth" 'BEGIN {
    printf "%9d %9.3f %9.3f %7.2f %8.4f %8.4f %9s %10d %9.1f %9.1f %8s\n", n, f, l, f / l, e, h, (s == "" ? "-" : sprintf("%.3f", s)),
           r, (r - b) * 1024 / (n + 2), (p - q) * 1024 / (n + 2), g
  }'
  previous=$first
done
