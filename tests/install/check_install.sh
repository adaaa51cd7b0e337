#!/usr/bin/env bash
# cmake --install into a temporary prefix: the program in bin, every data
# file but the manual page in the data directory, the manual page in man1,
# and the program built to search the data directory that its configured
# prefix gives, then the one beside it.
#   bash tests/install/check_install.sh BUILD_DIR SOURCE_DATA BINDIR DATADIR MANDIR FULL_DATADIR
set -u
build=$1 data=$2 bindir=$3 datadir=$4 mandir=$5 full_datadir=$6
prefix=$(mktemp -d "${TMPDIR:-/tmp}/kivo-install.XXXXXX") || exit 1
trap 'rm -rf "$prefix"' EXIT
failures=0
check() {
  local what=$1
  shift
  if ! "$@"; then
    echo "FAIL: $what"
    failures=$((failures + 1))
  fi
}

cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1
status=$?
cat "$prefix.log"
rm -f "$prefix.log"
[ "$status" -eq 0 ] || { echo "FAIL: cmake --install exited with $status"; exit 1; }

check "bin/kivo is installed and runs" test -x "$prefix/$bindir/kivo"
check "the installed kivo answers --version" "$prefix/$bindir/kivo" --version
checked=0
for file in "$data"/*; do
  [ -f "$file" ] || continue
  name=$(basename "$file")
  case "$name" in
    *.1)
      check "$name in $mandir/man1" cmp -s "$file" "$prefix/$mandir/man1/$name"
      check "$name not in the data directory" test ! -e "$prefix/$datadir/kivo/$name"
      ;;
    *) check "$name in $datadir/kivo" cmp -s "$file" "$prefix/$datadir/kivo/$name" ;;
  esac
  checked=$((checked + 1))
done
check "data/ holds the files to install" test "$checked" -gt 0
check "the help file is installed" test -f "$prefix/$datadir/kivo/kivo.hlp"
check "the sample profile is installed" test -f "$prefix/$datadir/kivo/kivo.pro"
check "the manual page is installed" test -f "$prefix/$mandir/man1/kivo.1"
# The directory the program searches last is the configured prefix's data
# directory, the same place below a prefix as the files went.
case "$full_datadir" in
  */"$datadir"/kivo) ;;
  *) echo "FAIL: the program searches $full_datadir, not PREFIX/$datadir/kivo"; failures=$((failures + 1)) ;;
esac
# The installed program, outside the build tree, names in its --help the
# configured data directory, and last the one beside it, where this install
# placed the files.
help=$("$prefix/$bindir/kivo" --help)
check "the installed kivo searches $full_datadir (its --help: ${help##*Files: })" \
  grep -qF "in $full_datadir/" <<< "$help"
beside=$(cd "$prefix/$datadir/kivo" && pwd -P)
check "the installed kivo searches $beside last (its --help: ${help##*Files: })" \
  grep -qF "last in $beside/ (beside this program)." <<< "$help"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "installed as expected ($checked data files)"
