#!/usr/bin/env bash
# Runs clang-format (as a check) and clang-tidy over the tree's C++ files:
# src, tests, bench and fuzz.  Exits nonzero when either finds anything.
#   scripts/lint.sh            check only
#   scripts/lint.sh --fix      let clang-format rewrite the files instead
# KIVO_JOBS sets the number of parallel jobs (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."
fix=no
case "${1:-}" in
  "") ;;
  --fix) fix=yes ;;
  *) echo "usage: scripts/lint.sh [--fix]" >&2; exit 2 ;;
esac
for tool in clang-format clang-tidy run-clang-tidy; do
  command -v "$tool" >/dev/null || { echo "lint.sh: $tool is needed (apt-get install clang-format clang-tidy)" >&2; exit 1; }
done
jobs=${KIVO_JOBS:-$(nproc)}
mapfile -t files < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' \
                                     'bench/*.cpp' 'bench/*.h' 'fuzz/*.cpp' 'fuzz/*.h')
[ ${#files[@]} -gt 0 ] || { echo "lint.sh: no C++ files found" >&2; exit 1; }

status=0
if [ "$fix" = yes ]; then
  clang-format -i "${files[@]}"
else
  changed=0
  for f in "${files[@]}"; do
    n=$(clang-format "$f" | diff "$f" - | grep -c '^<' || true)
    if [ "$n" -gt 0 ]; then
      echo "$f: clang-format would change $n line(s)" >&2
      changed=$((changed + 1))
    fi
  done
  if [ "$changed" -gt 0 ]; then
    echo "lint.sh: clang-format would change $changed file(s); see one with: clang-format FILE | diff FILE -" >&2
    status=1
  fi
fi

# clang-tidy needs only the compile commands: build-lint/ is configured
# (with Clang, the tests and the fuzz targets) but not built.
log=build-lint/clang-tidy.log
mkdir -p build-lint
if ! cmake -S . -B build-lint -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DKIVO_FUZZ=ON -DCMAKE_BUILD_TYPE=Debug >"$log" 2>&1; then
  cat "$log" >&2
  echo "lint.sh: configuring build-lint failed" >&2
  exit 1
fi
run-clang-tidy -quiet -j "$jobs" -p build-lint "$PWD/(src|tests|bench|fuzz)/" 2>&1 |
  sed -E 's/\x1b\[[0-9;]*m//g' >"$log" || true
if grep -qE "(warning|error):" "$log"; then
  grep -E "(warning|error):" "$log" | sort -u >&2
  echo "lint.sh: clang-tidy found the above (full output: $log)" >&2
  status=1
fi
[ "$status" -eq 0 ] && echo "lint.sh: clean"
exit "$status"
