#!/usr/bin/env bash
# Runs the unit and whole-program tests once more as an unprivileged user,
# over a tree already built, when run as root.  Root reads every directory,
# so the tests of what a permission refuses skip as root; a CI that runs as
# root would never see them.  The tests that need root (giving a file to
# another user) skip in this run instead: they ran in the first.
#   scripts/test-unprivileged.sh [BUILD_DIR]    default build/
# KIVO_TEST_USER names the user (default nobody).  The user must be able to
# reach the checkout and BUILD_DIR; it writes only to a fresh temporary
# directory of its own (TMPDIR, HOME and the fixtures' KIVO_TEST_TMP).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
user=${KIVO_TEST_USER:-nobody}
if [ "$(id -u)" -ne 0 ]; then
  echo "test-unprivileged.sh: not root: the suite has already run as $(id -un)" >&2
  exit 0
fi
command -v setpriv >/dev/null || { echo "test-unprivileged.sh: setpriv (util-linux) is needed" >&2; exit 1; }
uid=$(id -u "$user") && gid=$(id -g "$user") || { echo "test-unprivileged.sh: no user $user" >&2; exit 1; }
mapfile -t binaries < <(find "$dir/tests" -maxdepth 1 -type f -name 'test_*' -perm -u+x | sort)
[ ${#binaries[@]} -gt 0 ] || { echo "test-unprivileged.sh: no test programs in $dir/tests: build first" >&2; exit 1; }

as_user() { setpriv --reuid="$uid" --regid="$gid" --clear-groups -- "$@"; }
for need in "${binaries[0]}" "$PWD/data/kivo.hlp"; do
  if ! as_user test -r "$need"; then
    echo "test-unprivileged.sh: $user cannot read $need: put the checkout where other users can reach it" >&2
    exit 1
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kivo-unprivileged.XXXXXX")
trap 'rm -rf "$work"' EXIT
chmod 0755 "$work"
mkdir "$work/tmp"
chown "$uid:$gid" "$work/tmp"

# The system's programs only: root's own folders on PATH are closed to the user.
path=/usr/local/bin:/usr/bin:/bin
passed=0
skipped=0
failed=0
for binary in "${binaries[@]}"; do
  name=$(basename "$binary")
  log="$work/$name.log"
  if (cd "$dir/tests" && as_user env HOME="$work/tmp" TMPDIR="$work/tmp" KIVO_TEST_TMP="$work/tmp/fixtures" PATH="$path" \
      "./$name" --gtest_brief=1) >"$log" 2>&1; then
    :
  else
    cat "$log" >&2
    echo "test-unprivileged.sh: $name failed as $user" >&2
    failed=$((failed + 1))
  fi
  p=$(sed -nE 's/^\[  PASSED  \] ([0-9]+) tests?\.$/\1/p' "$log")
  s=$(sed -nE 's/^\[  SKIPPED \] ([0-9]+) tests?\.?.*$/\1/p' "$log" | head -n 1)
  passed=$((passed + ${p:-0}))
  skipped=$((skipped + ${s:-0}))
done
echo "test-unprivileged.sh: as $user: $passed passed, $skipped skipped, $failed program(s) failed" >&2
[ "$failed" -eq 0 ]
