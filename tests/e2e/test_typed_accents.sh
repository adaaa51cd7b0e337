#!/usr/bin/env bash
# Decomposed accents typed on a real terminal past the end of a full
# description: each letter typed on the field's last place takes its own
# accent, so the description reads as typed, forty e-acutes, and no letter
# carries a pile of accents.
# Usage: bash test_typed_accents.sh path/to/kivo
. "$(dirname "$0")/lib.sh" "$1" && e2e_loaded || { echo "FAIL ($0): tests/e2e/lib.sh did not load" >&2; exit 1; }

SESSION=accents
E_ACUTE="e$(printf '\314\201')"
repeat() {
  local out="" i
  for ((i = 0; i < $2; i++)); do out+=$1; done
  printf '%s' "$out"
}
# A UTF-8 DESCRIPT.ION: beta's line written by another program.
printf 'beta.txt d\303\251j\303\240 vu\n' > "$FIXTURE/DESCRIPT.ION"

start_kivo "$SESSION" 100 25 KIVO="$E2E_DIR/none"
wait_started "$SESSION" || fail "kivo did not start" "$SESSION"
wait_for_text "$SESSION" "déjà vu" || fail "beta's description is not shown" "$SESSION"

# Back from the command field to alpha's description; 45 e + accent.
keys BTab
tm send-keys -t "$SESSION" -l "$(repeat "$E_ACUTE" 45)"
wait_for_text "$SESSION" "$(repeat "$E_ACUTE" 20)" || fail "the accents are not typed" "$SESSION"
keys Enter
wanted="$(printf 'beta.txt d\303\251j\303\240 vu\nalpha.txt %s' "$(repeat "$E_ACUTE" 40)")"
for _ in $(seq 50); do
  [ "$(cat "$FIXTURE/DESCRIPT.ION")" = "$wanted" ] && break
  sleep 0.1
done
if [ "$(cat "$FIXTURE/DESCRIPT.ION")" != "$wanted" ]; then
  echo "FAIL: DESCRIPT.ION is not 40 e-acutes on alpha's line:" >&2
  od -c "$FIXTURE/DESCRIPT.ION" | tail -5 >&2
  fail "the accents piled up" "$SESSION"
fi
e2e_pass
