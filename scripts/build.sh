#!/usr/bin/env bash
# Configures and builds kivo into build/ (or build-asan/ with --sanitize).
set -euo pipefail
cd "$(dirname "$0")/.."

dir=build
flags=(-DKIVO_WERROR=ON)
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-asan
  flags+=(-DKIVO_SANITIZE=ON -DKIVO_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Debug)
fi
bash scripts/install-deps.sh >&2
cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)"
