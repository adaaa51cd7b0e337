#!/usr/bin/env bash
# Builds kivo with warnings as errors and runs every test: unit,
# whole-program and end-to-end.
#   scripts/test.sh              the default compiler, in build/
#   scripts/test.sh --clang      Clang, in build-clang/
#   scripts/test.sh --sanitize   AddressSanitizer and UndefinedBehaviorSanitizer, in build-asan/
# KIVO_JOBS sets the number of parallel jobs (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."

dir=build
flags=(-DKIVO_WERROR=ON -DBUILD_TESTING=ON)
case "${1:-}" in
  "") ;;
  --clang)
    dir=build-clang
    flags+=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
    ;;
  --sanitize)
    dir=build-asan
    flags+=(-DKIVO_SANITIZE=ON -DKIVO_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Debug)
    ;;
  *) echo "usage: scripts/test.sh [--clang | --sanitize]" >&2; exit 2 ;;
esac
bash scripts/install-deps.sh --test
echo "test.sh: building $dir" >&2
bash scripts/build.sh "$dir" "${flags[@]}"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "${KIVO_JOBS:-$(nproc)}"
