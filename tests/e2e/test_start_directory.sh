#!/usr/bin/env bash
# kivo started without an argument in a directory 90 characters below its
# drive's root (deeper than a DOS current directory can name) lists that
# directory, as "kivo $PWD" does, not the drive's root.
# Usage: bash test_start_directory.sh path/to/kivo
. "$(dirname "$0")/lib.sh" "$1" && e2e_loaded || { echo "FAIL ($0): tests/e2e/lib.sh did not load" >&2; exit 1; }

deep="$FIXTURE"
relative=""
for level in 01 02 03 04 05 06 07 08 09 10; do
  relative="$relative/level-$level"
done
# Ten levels of nine characters: 90 below the root.
[ "${#relative}" = 90 ] || fail "the fixture path is ${#relative} characters, not 90"
deep="$FIXTURE$relative"
mkdir -p "$deep"
echo "deep" > "$deep/deepest.txt"

for how in bare argument; do
  script="$E2E_DIR/run-$how.sh"
  {
    echo "cd '$deep' || exit 99"
    printf "env KIVO_DRIVES='C=%s' KIVO='%s' XDG_CONFIG_HOME='%s' '%s' -q" "$FIXTURE" "$E2E_DIR/none" "$E2E_DIR/config" "$KIVO_BIN"
    [ "$how" = argument ] && printf " '%s'" "$deep"
    echo
    record_status "$how"
    echo
    echo 'sleep 60'
  } > "$script"
  new_session "$how" 100 25 "sh '$script'"
done
for how in bare argument; do
  wait_started "$how" || fail "kivo did not start ($how)" "$how"
  wait_for_text "$how" "DEEPEST  TXT" || fail "the deep directory is not listed ($how)" "$how"
done
screen_text bare | grep -q "ALPHA" && fail "the drive's root is listed" bare
# The same group header in both: the working directory's DOS path.
header_bare=$(screen_text bare | sed -n 3p)
header_argument=$(screen_text argument | sed -n 3p)
[ "$header_bare" = "$header_argument" ] || fail "headers differ: '$header_bare' and '$header_argument'" bare
for how in bare argument; do
  tm send-keys -t "$how" -l "/q"
  tm send-keys -t "$how" Enter
  expect_status "$how" 0 "/q ($how)"
done
e2e_pass
