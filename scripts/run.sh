#!/usr/bin/env bash
# Builds kivo and starts it on the given file specification (default: the
# current directory).  It needs only what building kivo needs, a compiler
# and CMake (installed when missing); the tests' libraries are not needed.
# A user without a kivo.pro of their own gets the sample profile (data/,
# the data directory of a kivo run from its build tree): long names shown,
# and renamed in place.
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
