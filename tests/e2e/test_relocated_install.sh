#!/usr/bin/env bash
# kivo installed under another prefix than the one it was configured with
# (cmake --install --prefix): it finds its help file (/h) and its sample
# profile (the F2 label "View") in the data directory beside it,
# BINDIR/../share/kivo; with the sample profile gone from there it says
# "Profile Not Found", so the profile did come from beside it.
# Usage: bash test_relocated_install.sh path/to/kivo
. "$(dirname "$0")/lib.sh" "$1" && e2e_loaded || { echo "FAIL ($0): tests/e2e/lib.sh did not load" >&2; exit 1; }

command -v cmake >/dev/null || fail "cmake is needed to install kivo"
BUILD_DIR=$(dirname "$KIVO_BIN")
[ -f "$BUILD_DIR/cmake_install.cmake" ] || fail "$BUILD_DIR is not a build tree to install from"
PREFIX="$E2E_DIR/somewhere"
cmake --install "$BUILD_DIR" --prefix "$PREFIX" > "$E2E_DIR/install.log" 2>&1 || fail "cmake --install failed: $(cat "$E2E_DIR/install.log")"
[ -f "$PREFIX/share/kivo/kivo.hlp" ] && [ -f "$PREFIX/share/kivo/kivo.pro" ] || fail "the data files were not installed under $PREFIX/share/kivo"
# The files would otherwise be found in the configured data directory: this
# test means something only where that holds none.
configured=$("$PREFIX/bin/kivo" --help | sed -n 's/.*, in \(.*\)\/$/\1/p' | head -n 1)
[ -n "$configured" ] || fail "--help names no configured data directory beside the one of the install: $("$PREFIX/bin/kivo" --help | tail -n 5)"
[ ! -e "$configured/kivo.hlp" ] || fail "the configured data directory $configured holds a help file: the test cannot tell the two apart"

# The installed kivo, with nothing else to find its files by: KIVO and a PATH
# without them, an empty home and configuration directory (not the harness's,
# which holds the sample's 8.3 twin).
KIVO_BIN="$PREFIX/bin/kivo"
start_kivo inst 80 25 KIVO="$E2E_DIR/none" PATH=/usr/bin:/bin HOME="$E2E_DIR/empty-home" XDG_CONFIG_HOME="$E2E_DIR/empty-config" COMSPEC=/bin/sh
wait_started inst || fail "the installed kivo did not start" inst
wait_for_text inst "F02►View" || fail "the sample profile beside the program was not read" inst
screen_text inst | grep -q "Profile Not Found" && fail "the profile was not found" inst
tm send-keys -t inst -l "/h"
tm send-keys -t inst Enter
wait_for_text inst "KIVO Help menu" || fail "/h showed no help (the help file beside the program was not found)" inst
tm send-keys -t inst Escape
# The sample turns long names on.
wait_for_text inst "C1 alpha.txt" || fail "the list did not come back from the help" inst
tm send-keys -t inst -l "/q"
tm send-keys -t inst Enter
expect_status inst 0 "/q"

rm "$PREFIX/share/kivo/kivo.pro"
start_kivo gone 80 25 KIVO="$E2E_DIR/none" PATH=/usr/bin:/bin HOME="$E2E_DIR/empty-home" XDG_CONFIG_HOME="$E2E_DIR/empty-config" COMSPEC=/bin/sh
wait_started gone || fail "the installed kivo did not start without its profile" gone
wait_for_text gone "Profile Not Found" || fail "without the sample profile beside it kivo still found a profile" gone
e2e_pass
