#!/usr/bin/env bash
# Configures and builds one build folder, quietly.  When configuring or
# building fails, it prints what CMake and the compiler said and exits
# nonzero.
#   scripts/build.sh DIR [--target TARGET] [CMAKE_OPTION ...]
# KIVO_JOBS sets the number of parallel jobs (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."

dir=${1:?usage: scripts/build.sh DIR [--target TARGET] [CMAKE_OPTION ...]}
shift
target=()
if [ "${1:-}" = "--target" ]; then
  target=(--target "${2:?--target needs a name}")
  shift 2
fi

mkdir -p "$dir"
log="$dir/build.log"
if ! cmake -S . -B "$dir" -G Ninja "$@" >"$log" 2>&1; then
  cat "$log" >&2
  echo "build.sh: configuring $dir failed (log: $log)" >&2
  exit 1
fi
if ! cmake --build "$dir" -j "${KIVO_JOBS:-$(nproc)}" "${target[@]}" >>"$log" 2>&1; then
  cat "$log" >&2
  echo "build.sh: building $dir failed (log: $log)" >&2
  exit 1
fi
