#!/usr/bin/env bash
# Builds kivo and starts it on the given file specification (default: the
# current directory).
set -euo pipefail
here="$(pwd)"
top="$(cd "$(dirname "$0")/.." && pwd)"
bash "$top/scripts/build.sh" >/dev/null
cd "$here"
exec "$top/build/kivo" "$@"
