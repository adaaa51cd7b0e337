#!/usr/bin/env bash
# Guards the floors of the source tree, from the ground up core, dos, console,
# screen, profile, lists, edit, help, exec, commands and startup: an include
# in a floor reaches only that floor and those below it (src/core reaches
# nothing outside itself; nothing but src/startup and the entry point
# includes src/startup).
# Prints each include that crosses a floor and exits 1; exits 0 when none
# does.
#   bash tests/layout/check_floors.sh [SOURCE_ROOT]   (default: this tree's src)
set -u
src=$(realpath -m "${1:-$(dirname "$0")/../../src}")
[ -d "$src/core" ] || { echo "check_floors: no $src/core" >&2; exit 2; }

# FLOOR ALLOWED...: every include of every file under src/FLOOR resolves
# into one of the ALLOWED folders of src.
crossings=0
check_floor() {
  local floor=$1 file line target resolved ok allowed
  shift
  while IFS= read -r -d '' file; do
    while IFS= read -r line; do
      # "x.h" is looked up beside the file, then from src; <x.h> counts only
      # when it names a file of this tree (a system header is not a floor).
      if [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
        target=${BASH_REMATCH[1]}
        if [ -e "$(dirname "$file")/$target" ]; then
          resolved=$(realpath -m "$(dirname "$file")/$target")
        else
          resolved=$(realpath -m "$src/$target")
        fi
      elif [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
        target=${BASH_REMATCH[1]}
        [ -e "$src/$target" ] || continue
        resolved=$(realpath -m "$src/$target")
      else
        continue
      fi
      ok=no
      for allowed in "$@"; do
        case "$resolved" in "$src/$allowed"/*) ok=yes ;; esac
      done
      if [ "$ok" = no ]; then
        echo "${file#"$src"/}: $line  (src/$floor may include only: $*)"
        crossings=$((crossings + 1))
      fi
    done < "$file"
  done < <(find "$src/$floor" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
}

# From the ground up: each floor includes only itself and the floors below.
floors=(core dos console screen profile lists edit help exec commands startup)
allowed=()
for floor in "${floors[@]}"; do
  allowed+=("$floor")
  [ -d "$src/$floor" ] && check_floor "$floor" "${allowed[@]}"
done
[ "$crossings" -eq 0 ] || { echo "$crossings include(s) cross a floor" >&2; exit 1; }
echo "floors hold"
