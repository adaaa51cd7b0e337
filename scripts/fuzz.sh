#!/usr/bin/env bash
# Builds the fuzz targets with Clang into build-fuzz/ and runs one of them.
#   scripts/fuzz.sh NAME [SECONDS]    e.g. scripts/fuzz.sh fuzz_profile 600
# The seed corpus is fuzz/*/corpus_<NAME without fuzz_>/ and the seeds the
# build makes from shipped files, build-fuzz/fuzz/seeds_NAME/; new inputs go
# to build-fuzz/corpus/NAME/, crashes to build-fuzz/crashes/NAME/.
set -euo pipefail
cd "$(dirname "$0")/.."
name=${1:?usage: scripts/fuzz.sh NAME [SECONDS]}
seconds=${2:-60}
command -v clang++ >/dev/null || { echo "fuzz.sh: clang++ is needed" >&2; exit 1; }
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKIVO_FUZZ=ON -DBUILD_TESTING=OFF \
  -DKIVO_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --target "$name"
short=${name#fuzz_}
seeds=$(find fuzz -type d -name "corpus_$short" | head -n 1)
made="build-fuzz/fuzz/seeds_$name"
[ -d "$made" ] || made=
mkdir -p "build-fuzz/corpus/$name" "build-fuzz/crashes/$name"
exec "build-fuzz/fuzz/$name" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="build-fuzz/crashes/$name/" "build-fuzz/corpus/$name" ${seeds:+"$seeds"} ${made:+"$made"}
