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
# A checkout the user cannot reach (under root's home, say): the test
# programs name their source and build folders by absolute path, so the
# build cannot simply be moved.
reachable=yes
for need in "${binaries[0]}" "$PWD/data/kivo.hlp"; do
  as_user test -r "$need" || reachable=no
done
# First choice, no second build: in a mount namespace of its own, the
# first folder on the way that the user cannot pass is covered by an open
# tmpfs holding only the checkout, bound back at its own path.
top=
if [ "$reachable" = no ] && [ -z "${KIVO_UNPRIVILEGED_VIEW:-}" ] && command -v unshare >/dev/null; then
  path=$PWD
  ancestors=()
  while [ "$path" != / ]; do
    ancestors=("$path" "${ancestors[@]}")
    path=$(dirname "$path")
  done
  for a in "${ancestors[@]}"; do
    as_user test -x "$a" || { top=$a; break; }
  done
fi
if [ -n "$top" ] && [ "$top" != "$PWD" ]; then
  hold=$(mktemp -d /tmp/kivo-unprivileged-hold.XXXXXX)
  status=0
  unshare --mount --propagation private -- bash -c '
    mount --bind "$1" "$2" && mount -t tmpfs -o mode=0755 kivo-view "$3" && mkdir -p "$1" &&
      mount --bind "$2" "$1" && cd "$1" || exit 99
    KIVO_UNPRIVILEGED_VIEW=1 exec bash scripts/test-unprivileged.sh "$4"' _ "$PWD" "$hold" "$top" "$dir" || status=$?
  rmdir "$hold" 2>/dev/null || true
  [ "$status" -eq 99 ] || exit "$status"
  echo "test-unprivileged.sh: no mount namespace here; falling back to a copy" >&2
fi
if [ "$reachable" = no ]; then
  [ -z "${KIVO_UNPRIVILEGED_COPY:-}" ] || { echo "test-unprivileged.sh: $user cannot read its copy either" >&2; exit 1; }
  copy=$(mktemp -d /tmp/kivo-unprivileged-tree.XXXXXX)
  trap 'rm -rf "$copy"' EXIT
  # Last choice: a copy in a folder the user can reach, built afresh.
  echo "test-unprivileged.sh: $user cannot reach $PWD: testing a copy of the tree in $copy, built afresh" >&2
  git ls-files -z | tar --null -T - -cf - | tar -xf - -C "$copy"
  chmod -R a+rX "$copy"
  bash "$copy/scripts/build.sh" "$copy/build" -DKIVO_WERROR=ON -DBUILD_TESTING=ON -DKIVO_BENCHMARKS=OFF
  chmod -R a+rX "$copy"
  status=0
  KIVO_UNPRIVILEGED_COPY=1 bash "$copy/scripts/test-unprivileged.sh" "$copy/build" || status=$?
  exit "$status"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/kivo-unprivileged.XXXXXX")
trap 'rm -rf "$work"' EXIT
chmod 0755 "$work"
mkdir "$work/tmp"
chown "$uid:$gid" "$work/tmp"

# The system's programs only: root's own folders on PATH are closed to the user.
export KIVO_UNPRIVILEGED_PATH=/usr/local/bin:/usr/bin:/bin
export KIVO_UNPRIVILEGED_HOME=$work/tmp KIVO_UNPRIVILEGED_UID=$uid KIVO_UNPRIVILEGED_GID=$gid
mkdir "$work/logs"

# Each test in a process of its own, as ctest runs them: "BINARY TEST" lines.
list="$work/tests"
for binary in "${binaries[@]}"; do
  "$binary" --gtest_list_tests |
    awk -v b="$(realpath "$binary")" '/^[^ ]/ { suite = $1; next } /^  / && $1 !~ /^DISABLED_/ { print b, suite $1 }'
done >"$list"
count=$(wc -l <"$list")
[ "$count" -gt 0 ] || { echo "test-unprivileged.sh: the test programs list no tests" >&2; exit 1; }

# One test as the user, in the test programs' folder; its log is kept when
# it fails.  Prints PASS, SKIP or FAIL.
run_one() {
  local binary=$1 test=$2 log
  log=$(mktemp "$KIVO_UNPRIVILEGED_HOME/../logs/log.XXXXXX")
  if (cd "$(dirname "$binary")" &&
    setpriv --reuid="$KIVO_UNPRIVILEGED_UID" --regid="$KIVO_UNPRIVILEGED_GID" --clear-groups -- \
      env HOME="$KIVO_UNPRIVILEGED_HOME" TMPDIR="$KIVO_UNPRIVILEGED_HOME" PATH="$KIVO_UNPRIVILEGED_PATH" \
      KIVO_TEST_TMP="$KIVO_UNPRIVILEGED_HOME/fixtures" "$binary" --gtest_filter="$test") >"$log" 2>&1 </dev/null; then
    if grep -q '^\[  SKIPPED \] 1 test' "$log"; then echo SKIP; else echo PASS; fi
    rm -f "$log"
  else
    { echo "---- $test failed as the unprivileged user:"; cat "$log"; } >&2
    echo FAIL
  fi
}
export -f run_one
results=$(xargs -P "${KIVO_JOBS:-$(nproc)}" -L 1 bash -c 'run_one "$0" "$1"' <"$list")
passed=$(grep -c '^PASS$' <<<"$results" || true)
skipped=$(grep -c '^SKIP$' <<<"$results" || true)
failed=$(grep -c '^FAIL$' <<<"$results" || true)
echo "test-unprivileged.sh: $count tests as $user: $passed passed, $skipped skipped, $failed failed" >&2
[ "$failed" -eq 0 ] && [ $((passed + skipped)) -eq "$count" ]
