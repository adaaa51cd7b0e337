#!/usr/bin/env bash
# The floor guard itself: for each case a small tree with one include in one
# file, and whether the guard must let it pass.
set -u
guard="$(dirname "$0")/check_floors.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/kivo-floors.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT

# file in src | the include line | expected status (0 holds, 1 crosses or
# lies in a folder on no floor)
cases=(
  'core/a.cpp|#include "core/b.h"|0'
  'core/a.cpp|#include "b.h"|0'
  'core/a.cpp|#include <string>|0'
  'core/a.h|#include "screen/console.h"|1'
  'core/a.h|#include "../lists/records.h"|1'
  'core/a.cpp|  #  include <screen/console.h>|1'
  'core/a.cpp|#include "startup/no_such_file.h"|1'
  'dos/a.cpp|#include "core/b.h"|0'
  'dos/a.cpp|#include "dos/c.h"|0'
  'dos/a.cpp|#include <sys/stat.h>|0'
  'dos/a.cpp|#include "lists/records.h"|1'
  'dos/a.cpp|#include "exec/run_command.h"|1'
  'screen/a.cpp|#include "lists/records.h"|1'
  'lists/a.cpp|#include "exec/run_command.h"|1'
  'lists/a.cpp|#include "screen/console.h"|0'
  'exec/a.cpp|#include "lists/records.h"|0'
  'exec/a.cpp|#include "../screen/console.h"|0'
  'lists/a.cpp|#include "startup/startup.h"|1'
  'exec/a.cpp|#include "../startup/startup.h"|1'
  'core/a.cpp|#include "startup/startup.h"|1'
  'startup/a.cpp|#include "exec/run_command.h"|0'
  'startup/a.cpp|#include "startup/startup.h"|0'
  'commands/a.cpp|#include "exec/run_command.h"|0'
  'exec/a.cpp|#include "commands/command_line.h"|1'
  'screen/a.cpp|#include "console/keys.h"|0'
  'console/a.cpp|#include "screen/console.h"|1'
  'console/a.cpp|#include "dos/c.h"|0'
  'attic/a.cpp|#include "core/b.h"|1'
  'core/attic/a.cpp|#include "core/b.h"|0'
)
failures=0
n=0
for case in "${cases[@]}"; do
  IFS='|' read -r file line expected <<< "$case"
  n=$((n + 1))
  tree="$work/$n/src"
  mkdir -p "$tree/core" "$tree/dos" "$tree/screen" "$tree/lists" "$tree/exec" "$tree/commands" "$tree/startup" \
    "$tree/console"
  touch "$tree/core/b.h" "$tree/dos/c.h" "$tree/screen/console.h" "$tree/lists/records.h" \
    "$tree/exec/run_command.h" "$tree/commands/command_line.h" "$tree/startup/startup.h" "$tree/console/keys.h"
  printf '%s\n' core dos console screen profile lists edit help exec commands startup > "$tree/floors.txt"
  mkdir -p "$(dirname "$tree/$file")"
  printf '%s\n' "$line" > "$tree/$file"
  bash "$guard" "$tree" >/dev/null 2>&1
  got=$?
  if [ "$got" != "$expected" ]; then
    echo "FAIL: $file with [$line]: status $got, wanted $expected"
    failures=$((failures + 1))
  fi
done
[ "$n" -gt 0 ] || exit 1
echo "$n cases, $failures failed"
[ "$failures" -eq 0 ]
