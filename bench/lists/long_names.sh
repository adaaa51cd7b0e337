#!/bin/bash
# The long-name view against the 8.3 view: start to first screen of a
# directory of 100,000 files with long names (spaces, accents, CJK, names
# alike up to their last characters), on a real pseudo-terminal
# (kivo_pty.py), the two views run in turns (paired runs, one sitting) with
# profiles that differ only in the option.  Prints each pair, the medians,
# their ratio (goal: at most 1.1) and the load average; never fails on them.
#
# usage: bash bench/lists/long_names.sh path/to/kivo [ROOT [RUNS [COUNT]]]
#   ROOT   where the directory is made (default /tmp/kivo-long-names), kept
#   RUNS   pairs (default 7)
#   COUNT  files (default 100000)
set -u
KIVO_BIN=$(readlink -f "${1:?usage: long_names.sh path/to/kivo [ROOT [RUNS [COUNT]]]}")
ROOT=${2:-/tmp/kivo-long-names}
RUNS=${3:-7}
COUNT=${4:-100000}
HERE=$(cd "$(dirname "$0")" && pwd)
DIR="$ROOT/n$COUNT"

mkdir -p "$DIR" "$ROOT/profiles"
python3 - "$DIR" "$COUNT" <<'PY'
import os, random, sys
directory, count = sys.argv[1], int(sys.argv[2])
if len(os.listdir(directory)) >= count:
    sys.exit(0)
rng = random.Random(count)
words = ["Quarterly", "Report", "résumé", "naïve", "日本語", "ファイル", "final", "version", "IMG", "notes",
         "e\u0301cole", "draft", "2026", "budget", "photo", "Müller", "copy"]
exts = [".txt", ".jpg", ".xlsx", ".pdf", ".md", ".tar.gz", ""]
made = 0
while made < count:
    name = " ".join(rng.choice(words) for _ in range(rng.randint(2, 6))) + " %07d" % made + rng.choice(exts)
    with open(os.path.join(directory, name), "w"):
        pass
    made += 1
PY
printf 'option longnames\n' > "$ROOT/profiles/long.pro"
printf 'option nolongnames\n' > "$ROOT/profiles/short.pro"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
first_screen() {
  python3 "$HERE/kivo_pty.py" --steps first "$KIVO_BIN" "$DIR" -- -q "-p$ROOT/profiles/$1.pro" |
    awk '$1 == "first_screen_s" { print $2 }'
}

echo "kivo: $KIVO_BIN; $COUNT files in $DIR; $RUNS pairs; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
long_all=""
short_all=""
ratios=""
for i in $(seq "$RUNS"); do
  # Alternate which view goes first, so that neither always finds the
  # other's caches warm.
  if [ $((i % 2)) -eq 1 ]; then
    s=$(first_screen short); l=$(first_screen long)
  else
    l=$(first_screen long); s=$(first_screen short)
  fi
  [ -n "$s" ] && [ -n "$l" ] || { echo "run $i: no figure (kivo_pty.py failed)"; continue; }
  echo "pair $i: 8.3 view $s s, long-name view $l s, ratio $(awk -v a="$l" -v b="$s" 'BEGIN { printf "%.3f", a / b }')"
  long_all+="$l"$'\n'
  short_all+="$s"$'\n'
  ratios+="$(awk -v a="$l" -v b="$s" 'BEGIN { print a / b }')"$'\n'
done
ms=$(printf '%s' "$short_all" | median)
ml=$(printf '%s' "$long_all" | median)
[ -n "$short_all" ] && [ -n "$long_all" ] || exit 0
echo "median: 8.3 view $ms s, long-name view $ml s; median of the pairs' ratios $(printf '%s' "$ratios" | median) (goal <= 1.1); load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
