# The long-name view on a real terminal with the shipped sample profile (no
# profile of the user's own): host names in one name column, the group
# header's host path, CJK characters two cells wide and a combining accent
# on its letter as the terminal draws them, a name too long cut in the
# middle keeping its extension, names alike up to their last characters
# apart, a wider terminal showing no less of a name (100 and 120 columns),
# control bytes as visible glyphs, and a rename typed in the name field
# carried out on the disk with its description line.
. "$(dirname "$0")/lib.sh" "$1" && e2e_loaded || { echo "FAIL ($0): tests/e2e/lib.sh did not load" >&2; exit 1; }

rm -f "$FIXTURE/alpha.txt" "$FIXTURE/beta.txt"
touch "$FIXTURE/IMG_20261224_101010.jpg" "$FIXTURE/IMG_20261224_101011.jpg" \
  "$FIXTURE/Quarterly Report 2026 final version.xlsx" "$FIXTURE/日本語.txt" \
  "$FIXTURE/$(printf 'e\314\201cole.txt')" "$FIXTURE/$(printf 'ctl\001.txt')" "$FIXTURE/old name.txt"
printf '"old name.txt" kept notes\n' > "$FIXTURE/DESCRIPT.ION"
mkdir -p "$E2E_DIR/sample-home" "$E2E_DIR/sample-config" "$E2E_DIR/path"
start_kivo long 80 25 HOME="$E2E_DIR/sample-home" XDG_CONFIG_HOME="$E2E_DIR/sample-config" KIVO= \
  PATH="$E2E_DIR/path:/usr/bin:/bin"
wait_started long || fail "no running screen" long
wait_for_text long "C1 IMG_20261224_101010.jpg" || fail "no long names (the sample profile turns them on)" long

row_of() { screen_text long | grep -F -- "$1" | head -n 1; }
expect_line() {
  local part=$1 want=$2 got
  got=$(row_of "$part")
  [ "${got:0:${#want}}" = "$want" ] || fail "row of $part: got [$got], want it to start [$want]" long
}
# The name column is 24 cells and the rule follows it.
expect_line "IMG_20261224_101010" "C1 IMG_20261224_101010.jpg │"
expect_line "IMG_20261224_101011" "C1 IMG_20261224_101011.jpg │"
expect_line "Quarterly" "C1 Quarterly Re…ersion.xlsx│"
# Three CJK characters take six cells: 14 blanks pad the name to 24 (the
# terminal's own capture: a wrong width would move the rule).
expect_line "日本語" "C1 日本語.txt$(printf '%14s' '')│"
expect_line "cole.txt" "C1 $(printf 'e\314\201')cole.txt$(printf '%15s' '')│"
expect_line "ctl" "C1 ctl☺.txt$(printf '%16s' '')│"
screen_text long | sed -n 3p | grep -qF "C1 $FIXTURE/*.*" || fail "the group header shows no host path" long
# A wider terminal never shows less of a name: at 100 and 120 columns the
# photo names are still whole, in the same 24 cells, and the time column
# still ends at the right edge; back at 80 as before.
row_cells() { row_of "$1" | LC_ALL=C.UTF-8 wc -m; }
for columns in 100 120 80; do
  tm resize-window -t long -x "$columns" -y 25
  # Every cell of the row is one character: once redrawn, the time's last
  # digit is the last column.
  for _ in $(seq 50); do
    [ "$(row_cells "IMG_20261224_101010")" -eq $((columns + 1)) ] && break
    sleep 0.1
  done
  cells=$(row_cells "IMG_20261224_101010")
  [ "$cells" -eq $((columns + 1)) ] || fail "at $columns columns no row shows IMG_20261224_101010 whole up to the right edge" long
  expect_line "IMG_20261224_101010" "C1 IMG_20261224_101010.jpg │"
  expect_line "IMG_20261224_101011" "C1 IMG_20261224_101011.jpg │"
done
# A rename typed in the name field: the cursor to the file by f, then
# Shift-Tab into the name, "old" deleted and "new" inserted.
tm send-keys -t long -l "/f old*"
tm send-keys -t long Enter
tm send-keys -t long BTab
tm send-keys -t long Delete Delete Delete Insert
tm send-keys -t long -l "new"
tm send-keys -t long Enter
for _ in $(seq 50); do [ -f "$FIXTURE/new name.txt" ] && break; sleep 0.1; done
[ -f "$FIXTURE/new name.txt" ] || fail "the rename did not reach the disk" long
[ ! -e "$FIXTURE/old name.txt" ] || fail "the old name is still there" long
wait_for_text long "C1 new name.txt" || fail "the list does not show the new name" long
# The description file is rewritten after the rename: wait for it.
for _ in $(seq 50); do grep -qx '"new name.txt" kept notes' "$FIXTURE/DESCRIPT.ION" && break; sleep 0.1; done
grep -qx '"new name.txt" kept notes' "$FIXTURE/DESCRIPT.ION" || fail "the description line did not follow: $(cat "$FIXTURE/DESCRIPT.ION")" long
# Back to the command field (the name field is the one before it) and out.
tm send-keys -t long Tab
tm send-keys -t long -l "/q"
tm send-keys -t long Enter
expect_status long 0 "/q"
e2e_pass
