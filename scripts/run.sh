#!/usr/bin/env bash
# Builds kivo and starts it on the given file specification (default: the
# current directory).  It needs only what building kivo needs, a compiler
# and CMake (installed when missing); the tests' libraries are not needed.
set -euo pipefail
here="$(pwd)"
top="$(cd "$(dirname "$0")/.." && pwd)"
bash "$top/scripts/install-deps.sh"
flags=()
# A first build here leaves the tests out; one that scripts/test.sh made
# keeps its settings.
[ -f "$top/build/CMakeCache.txt" ] || flags+=(-DBUILD_TESTING=OFF)
bash "$top/scripts/build.sh" "$top/build" --target kivo "${flags[@]}"
cd "$here"
exec "$top/build/kivo" "$@"
