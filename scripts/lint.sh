#!/usr/bin/env bash
# Runs clang-format (as a check) and clang-tidy over the tree's C++ files:
# src, tests, bench and fuzz, and checks that no file of src passes 600
# lines (src/.clang-tidy holds the limit of 100 lines a function).  Exits
# nonzero when any of them finds anything.
#   scripts/lint.sh                check only
#   scripts/lint.sh --format-only  the clang-format check and the file limit,
#                                  without clang-tidy (what CI runs)
#   scripts/lint.sh --fix          let clang-format rewrite the files instead
# The tree is formatted by clang-format 14; another major version formats
# some constructs differently, so the check refuses to run with one (set
# CLANG_FORMAT to the program to use, e.g. CLANG_FORMAT=clang-format-14).
# KIVO_JOBS sets the number of parallel jobs (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."
CLANG_FORMAT_MAJOR=14
mode=all
case "${1:-}" in
  "") ;;
  --fix) mode=fix ;;
  --format-only) mode=format ;;
  *) echo "usage: scripts/lint.sh [--format-only | --fix]" >&2; exit 2 ;;
esac
tools=()
[ "$mode" = all ] && tools=(clang-tidy run-clang-tidy)
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || { echo "lint.sh: $tool is needed (apt-get install clang-tidy)" >&2; exit 1; }
done

# The pinned clang-format: CLANG_FORMAT, else clang-format-14, else clang-format.
if [ -z "${CLANG_FORMAT:-}" ]; then
  CLANG_FORMAT=clang-format
  command -v clang-format-$CLANG_FORMAT_MAJOR >/dev/null && CLANG_FORMAT=clang-format-$CLANG_FORMAT_MAJOR
fi
command -v "$CLANG_FORMAT" >/dev/null ||
  { echo "lint.sh: $CLANG_FORMAT is needed (apt-get install clang-format-$CLANG_FORMAT_MAJOR)" >&2; exit 1; }
version=$("$CLANG_FORMAT" --version | head -n 1)
major=$(sed -nE 's/.*clang-format version ([0-9]+)\..*/\1/p' <<<"$version")
if [ "$major" != "$CLANG_FORMAT_MAJOR" ]; then
  echo "lint.sh: the tree is formatted by clang-format $CLANG_FORMAT_MAJOR, but $CLANG_FORMAT is: $version" >&2
  echo "lint.sh: install clang-format-$CLANG_FORMAT_MAJOR, or set CLANG_FORMAT to it" >&2
  exit 1
fi

jobs=${KIVO_JOBS:-$(nproc)}
mapfile -t files < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' \
                                     'bench/*.cpp' 'bench/*.h' 'fuzz/*.cpp' 'fuzz/*.h')
[ ${#files[@]} -gt 0 ] || { echo "lint.sh: no C++ files found" >&2; exit 1; }

status=0
if [ "$mode" = fix ]; then
  "$CLANG_FORMAT" -i "${files[@]}"
else
  changed=0
  formatted=$(mktemp)
  trap 'rm -f "$formatted"' EXIT
  for f in "${files[@]}"; do
    if ! "$CLANG_FORMAT" "$f" >"$formatted"; then
      echo "$f: clang-format failed on it" >&2
      changed=$((changed + 1))
    elif ! cmp -s "$f" "$formatted"; then
      n=$(diff "$f" "$formatted" | grep -c '^[<>]' || true)
      echo "$f: clang-format would change it ($n line(s) differ)" >&2
      changed=$((changed + 1))
    fi
  done
  if [ "$changed" -gt 0 ]; then
    echo "lint.sh: clang-format would change $changed file(s); see one with: $CLANG_FORMAT FILE | diff FILE -" >&2
    status=1
  fi
fi
# A source file past this many lines is to be split along its concerns.
FILE_LINE_LIMIT=600
if [ "$mode" != fix ]; then
  long=0
  while read -r n f; do
    [ "$f" = total ] && continue
    if [ "$n" -gt "$FILE_LINE_LIMIT" ]; then
      echo "$f: $n lines (the limit is $FILE_LINE_LIMIT): split it along its concerns" >&2
      long=$((long + 1))
    fi
  done < <(git ls-files -z -- 'src/*.cpp' 'src/*.h' | xargs -0 wc -l)
  if [ "$long" -gt 0 ]; then
    echo "lint.sh: $long file(s) of src over $FILE_LINE_LIMIT lines" >&2
    status=1
  fi
fi
if [ "$mode" = format ]; then
  [ "$status" -eq 0 ] && echo "lint.sh: ${#files[@]} files formatted as clang-format $CLANG_FORMAT_MAJOR has it;" \
    "no file of src over $FILE_LINE_LIMIT lines"
  exit "$status"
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
