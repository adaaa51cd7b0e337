# The manual page and --help: kivo.1 renders without a single warning
# (groff -ww and mandoc -Tlint, each one present), holds the usual
# sections, and gives the same exit statuses as --help, which points to it
# and to /h.
. "$(dirname "$0")/lib.sh" "$1" && e2e_loaded || { echo "FAIL ($0): tests/e2e/lib.sh did not load" >&2; exit 1; }

page="$(dirname "$0")/../../data/kivo.1"
[ -r "$page" ] || fail "no manual page at $page"

# Each checker there is asked: they warn about different things (mandoc
# about a date that is not a full date).
checked=0
if command -v groff >/dev/null; then
  warnings=$(groff -man -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || fail "the manual page has warnings (groff): $warnings"
  checked=1
fi
if command -v mandoc >/dev/null; then
  warnings=$(mandoc -Tlint "$page" 2>&1)
  [ -z "$warnings" ] || fail "the manual page has warnings (mandoc): $warnings"
  checked=1
fi
[ "$checked" = 1 ] || fail "neither groff nor mandoc is installed to check the manual page"

for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS COMMANDS FILES ENVIRONMENT "EXIT STATUS" EXAMPLES; do
  grep -q "^\.SH \"\?$section\"\?\$" "$page" || fail "the manual page has no $section section"
done

help=$("$KIVO_BIN" --help) || fail "--help did not exit with status 0"
case "$help" in *"man kivo"*) ;; *) fail "--help does not point to the manual page" ;; esac
case "$help" in *"/h"*) ;; *) fail "--help does not point to /h" ;; esac
for status in 0 1 2 229 230; do
  case "$help" in *" $status "*) ;; *) fail "--help does not give exit status $status" ;; esac
  grep -q "^\.B $status\$" "$page" || fail "the manual page does not give exit status $status"
done
[ "$(printf '%s\n' "$help" | wc -l)" -le 30 ] || fail "--help is not short"
# The default list memory is given alike in both.
help_default=$(printf '%s\n' "$help" | grep -o 'KiB (default [0-9]*' | grep -o '[0-9]*$')
page_default=$(grep -o 'KiB (default [0-9]*' "$page" | grep -o '[0-9]*$')
[ -n "$help_default" ] && [ "$help_default" = "$page_default" ] ||
  fail "--help gives the default memory as '$help_default', the manual page as '$page_default'"

# --version as GNU programs give it: the version, then the copyright line of
# LICENSE and the licence, the manual page's version the same.
version=$("$KIVO_BIN" --version) || fail "--version did not exit with status 0"
licence="$(dirname "$0")/../../LICENSE"
[ "$(printf '%s\n' "$version" | sed -n 1p)" = "kivo 1.10" ] || fail "--version does not start with the version: $version"
grep -q '^\.TH KIVO 1 "[0-9]\{4\}-[0-9]\{2\}-[0-9]\{2\}" "kivo 1\.10"' "$page" || fail "the manual page's date or version is not in full"
copyright=$(grep -m 1 '^Copyright' "$licence")
[ -n "$copyright" ] || fail "LICENSE holds no copyright line"
[ "$(printf '%s\n' "$version" | sed -n 2p)" = "$copyright" ] || fail "--version's second line is not LICENSE's '$copyright': $version"
head -n 1 "$licence" | grep -q '^MIT License$' || fail "LICENSE is no longer the MIT licence: --version says it is"
printf '%s\n' "$version" | grep -q '^License MIT' || fail "--version does not name the licence: $version"
printf '%s\n' "$version" | grep -q 'NO WARRANTY' || fail "--version does not say there is no warranty: $version"
e2e_pass
