#!/usr/bin/env bash
# Guards the floors of the source tree, from the ground up as src/floors.txt
# lists them: an include in a floor reaches only that floor and those below
# it (the ground floor reaches nothing outside itself; nothing but the top
# floor and the entry point includes the top floor), and every folder of src
# is a floor.
# Prints each include that crosses a floor, and each folder on no floor, and
# exits 1; exits 0 when none does.
#   bash tests/layout/check_floors.sh [SOURCE_ROOT]   (default: this tree's src)
set -u
src=$(realpath -m "${1:-$(dirname "$0")/../../src}")
[ -f "$src/floors.txt" ] || { echo "check_floors: no $src/floors.txt" >&2; exit 2; }
mapfile -t floors < <(grep -E '^[a-z_]+$' "$src/floors.txt")
[ "${#floors[@]}" -gt 0 ] || { echo "check_floors: $src/floors.txt names no floor" >&2; exit 2; }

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

while IFS= read -r -d '' folder; do
  name=$(basename "$folder")
  case " ${floors[*]} " in *" $name "*) ;; *)
    echo "src/$name: on no floor (name it in src/floors.txt)"
    crossings=$((crossings + 1)) ;;
  esac
done < <(find "$src" -mindepth 1 -maxdepth 1 -type d -print0)

# From the ground up: each floor includes only itself and the floors below.
allowed=()
for floor in "${floors[@]}"; do
  allowed+=("$floor")
  [ -d "$src/$floor" ] && check_floor "$floor" "${allowed[@]}"
done
[ "$crossings" -eq 0 ] || { echo "$crossings include(s) cross a floor" >&2; exit 1; }
echo "floors hold"
