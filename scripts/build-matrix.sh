#!/usr/bin/env bash
# Builds the tree in every build type with every compiler, without and with
# warnings as errors, tests and benchmarks included; then the program alone
# as a packager builds it (no GoogleTest, no Google Benchmark).  Prints one
# line per build and a table at the end; exits 1 when any build fails,
# warns, or fails its tests.  Not run by CI: it takes a while.
#   scripts/build-matrix.sh [--test release|all|none] [SOURCE_DIR]
#     SOURCE_DIR   the tree to build (default: this one); a fresh clone is
#                  the honest test: git clone /work/main /tmp/kivo-src
#     --test       where ctest runs: the Release builds (default), every
#                  build, or none
# Build folders go to $KIVO_MATRIX_DIR (default SOURCE_DIR/build-matrix).
# KIVO_JOBS sets the number of parallel jobs (default: every processor).
set -euo pipefail

test_in=release
if [ "${1:-}" = "--test" ]; then
  test_in=${2:?--test needs release, all or none}
  shift 2
fi
case "$test_in" in release | all | none) ;; *) echo "build-matrix.sh: --test release|all|none" >&2; exit 2 ;; esac
src=$(cd "${1:-$(dirname "$0")/..}" && pwd)
out=${KIVO_MATRIX_DIR:-$src/build-matrix}
jobs=${KIVO_JOBS:-$(nproc)}
mkdir -p "$out"
revision=$(git -C "$src" rev-parse --short HEAD 2>/dev/null || echo "?")

compilers=(gcc:g++ clang:clang++)  # name:C++ compiler
types=(Release Debug RelWithDebInfo)
results=()
failed=0

# NAME TEST(yes|no) CMAKE_OPTION...: configure, build and maybe test one
# folder; a line of the result table.
one_build() {
  local name=$1 run_tests=$2
  shift 2
  local dir=$out/$name log=$out/$name.log start verdict warnings tests="-"
  rm -rf "$dir"
  start=$SECONDS
  if cmake -S "$src" -B "$dir" -G Ninja "$@" >"$log" 2>&1 &&
     cmake --build "$dir" -j "$jobs" >>"$log" 2>&1; then
    verdict=built
  else
    verdict=FAILED
  fi
  warnings=$(grep -c 'warning:' "$log" || true)
  if [ "$verdict" = built ] && [ "$run_tests" = yes ]; then
    if ctest --test-dir "$dir" --no-tests=error -j "$jobs" --output-on-failure >"$dir/ctest.log" 2>&1; then
      tests=$(grep -Eo '[0-9]+ tests failed out of [0-9]+' "$dir/ctest.log" | sed 's/.* out of /passed /')
    else
      tests="FAILED ($dir/ctest.log)"
    fi
  fi
  if [ "$verdict" != built ] || [ "$warnings" -gt 0 ] || [ "${tests#FAILED}" != "$tests" ]; then
    failed=$((failed + 1))
    echo "--- $name: $verdict, $warnings warning(s), tests: $tests (log: $log)" >&2
    # The diagnostics with the lines of this tree they come from (a warning
    # inside a library header names the caller only in "inlined from").
    { grep -E "warning:|error:|^$src/[^ ]*: In |inlined from .* at $src/" "$log" || tail -n 20 "$log"; } |
      head -n 40 >&2 || true
  fi
  results+=("$(printf '%-44s %-7s %3s warnings  %5ss  tests: %s' "$name" "$verdict" "$warnings" \
                      $((SECONDS - start)) "$tests")")
  echo "${results[-1]}" >&2
}

for pair in "${compilers[@]}"; do
  cc=${pair%%:*} cxx=${pair#*:}
  command -v "$cxx" >/dev/null || { echo "build-matrix.sh: $cxx is not installed" >&2; exit 1; }
  for type in "${types[@]}"; do
    for werror in OFF ON; do
      run_tests=no
      case "$test_in" in
        all) run_tests=yes ;;
        release) [ "$type" = Release ] && run_tests=yes ;;
      esac
      one_build "$cc-$type-werror-$werror" "$run_tests" -DCMAKE_BUILD_TYPE="$type" \
        -DCMAKE_CXX_COMPILER="$cxx" -DBUILD_TESTING=ON -DKIVO_WERROR="$werror"
    done
  done
  # A packager's build: the program alone, with the test libraries hidden
  # (CMake turns the tests off by itself when GoogleTest is missing).
  one_build "$cc-Release-packager-no-gtest-no-benchmark" no -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_COMPILER="$cxx" -DKIVO_WERROR=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
done

echo
echo "build matrix of $src ($revision):"
printf '  %s\n' "${results[@]}"
[ "$failed" -eq 0 ] || { echo "$failed build(s) failed, warned or failed their tests" >&2; exit 1; }
echo "every build passed"
