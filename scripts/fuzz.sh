#!/usr/bin/env bash
# Builds the fuzz targets with Clang into build-fuzz/ and runs one of them,
# or every one in turn.
#   scripts/fuzz.sh NAME [SECONDS]     e.g. scripts/fuzz.sh fuzz_profile 600
#   scripts/fuzz.sh --all [SECONDS]    every target, SECONDS each (CI: a few)
# The seed corpus is fuzz/*/corpus_<NAME without fuzz_>/ and the seeds the
# build makes from shipped files, build-fuzz/fuzz/seeds_NAME/; new inputs go
# to build-fuzz/corpus/NAME/, crashes to build-fuzz/crashes/NAME/.  A crash,
# a leak or undefined behaviour ends the run with a nonzero status.
# KIVO_JOBS sets the number of parallel build jobs (default: every processor);
# KIVO_FUZZ_RUNS, when set, runs that many inputs from a fixed seed instead
# of fuzzing for SECONDS (which then only bounds the time).
set -euo pipefail
cd "$(dirname "$0")/.."
name=${1:?usage: scripts/fuzz.sh NAME [SECONDS] | --all [SECONDS]}
seconds=${2:-60}
command -v clang++ >/dev/null || { echo "fuzz.sh: clang++ is needed" >&2; exit 1; }
targets=("$name")
build_target=(--target "$name")
if [ "$name" = --all ]; then
  mapfile -t targets < <(find fuzz -name 'fuzz_*.cpp' -printf '%f\n' | sed 's/\.cpp$//' | sort)
  build_target=()
fi
bash scripts/build.sh build-fuzz "${build_target[@]}" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DKIVO_FUZZ=ON -DBUILD_TESTING=OFF -DKIVO_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo

export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
run_one() {
  local name=$1 short=${1#fuzz_} seeds made
  seeds=$(find fuzz -type d -name "corpus_$short" | head -n 1)
  made="build-fuzz/fuzz/seeds_$name"
  [ -d "$made" ] || made=
  mkdir -p "build-fuzz/corpus/$name" "build-fuzz/crashes/$name"
  # KIVO_FUZZ_RUNS makes a run repeatable (CI): that many inputs from a
  # fixed seed, SECONDS only a bound on the time they may take.
  local repeatable=()
  [ -z "${KIVO_FUZZ_RUNS:-}" ] || repeatable=(-seed=1 -runs="$KIVO_FUZZ_RUNS")
  "build-fuzz/fuzz/$name" -max_total_time="$seconds" "${repeatable[@]}" -print_final_stats=1 \
    -artifact_prefix="build-fuzz/crashes/$name/" "build-fuzz/corpus/$name" ${seeds:+"$seeds"} ${made:+"$made"}
}

if [ ${#targets[@]} -eq 1 ] && [ "$name" != --all ]; then
  run_one "$name"
  exit
fi
for target in "${targets[@]}"; do
  log="build-fuzz/$target.log"
  if run_one "$target" >"$log" 2>&1; then
    echo "fuzz.sh: $target: $(grep -m1 -oE 'Done [0-9]+ runs in [0-9]+ second' "$log" || echo done)" >&2
  else
    tail -n 40 "$log" >&2
    echo "fuzz.sh: $target failed (log: $log, input: build-fuzz/crashes/$target/)" >&2
    exit 1
  fi
done
echo "fuzz.sh: ${#targets[@]} targets built and run, ${KIVO_FUZZ_RUNS:+${KIVO_FUZZ_RUNS} inputs or }${seconds} s each" >&2
