#!/usr/bin/env bash
# A change the store drops is shown as refused, with what is on disk: kivo
# on an exFAT image through exfat-fuse, a driver that keeps no read-only
# bit (chmod says yes and changes nothing).  R typed on a photo's line and
# applied with Enter gives the refusal on that line, and the line shows
# "A···" as the disk has it; a new date on the same card reaches the disk
# (stat) and shows.  Skipped where exfat-fuse is missing or this user cannot
# mount it.
# Usage: bash test_store_refusals.sh path/to/kivo
. "$(dirname "$0")/lib.sh" "$1" && e2e_loaded || { echo "FAIL ($0): tests/e2e/lib.sh did not load" >&2; exit 1; }

SESSION=refusals
FAILURES=0
PASSES=0

for program in mkfs.exfat mount.exfat-fuse fusermount; do
  command -v "$program" >/dev/null 2>&1 || e2e_skip "$program is not installed"
done
[ -r /dev/fuse ] && [ -w /dev/fuse ] || e2e_skip "/dev/fuse is not usable here"

IMAGE="$E2E_DIR/card.img"
LOOP=""
unmount_card() {
  # kivo, in the card's root, goes first.
  tm kill-server 2>/dev/null
  if mountpoint -q "$FIXTURE" 2>/dev/null; then
    for _ in $(seq 50); do
      fusermount -u "$FIXTURE" 2>/dev/null || umount "$FIXTURE" 2>/dev/null
      mountpoint -q "$FIXTURE" || break
      sleep 0.05
    done
    mountpoint -q "$FIXTURE" && fusermount -uz "$FIXTURE" 2>/dev/null
  fi
  if [ -n "$LOOP" ]; then
    for _ in $(seq 50); do losetup -d "$LOOP" 2>/dev/null && break; sleep 0.05; done
  fi
  LOOP=""
}
trap 'status=$?; unmount_card; (exit $status); e2e_cleanup' EXIT

rm -f "$FIXTURE"/*
truncate -s 16M "$IMAGE" && mkfs.exfat "$IMAGE" >/dev/null 2>&1 || e2e_skip "no exFAT image could be made"
source=$IMAGE
# Run by root, the driver wants a block device.
if [ "$(id -u)" = 0 ]; then
  LOOP=$(losetup -f --show "$IMAGE" 2>/dev/null) && source=$LOOP
fi
mount.exfat-fuse "$source" "$FIXTURE" >/dev/null 2>&1 || e2e_skip "exfat-fuse could not mount here"
mountpoint -q "$FIXTURE" || e2e_skip "exfat-fuse did not mount here"
echo "a photo" > "$FIXTURE/photo.jpg"
echo "another" > "$FIXTURE/second.jpg"

start_kivo "$SESSION" 100 25 KIVO="$E2E_DIR/none"
expect_screen "the card is listed" '^C1 PHOTO +JPG' || exit 1
expect_screen "the photo has A alone" '^C1 PHOTO +JPG │ +│ A···'

keys Tab
text "r"
expect_screen "R is typed" '^C1 PHOTO +JPG │ +│ A··R'
keys Enter
expect_screen "the driver's silence is refused on the line" 'Invalid attribute change attempt'
expect_screen "and the line shows the disk's attributes" '^C1 PHOTO +JPG │ +│ A··· '
if [ -w "$FIXTURE/photo.jpg" ] && [ "$(stat -c %a "$FIXTURE/photo.jpg")" = 777 ]; then
  PASSES=$((PASSES + 1))
else
  echo "FAIL: the disk's mode changed: $(stat -c %a "$FIXTURE/photo.jpg")"
  FAILURES=$((FAILURES + 1))
fi

# The date of the second photo: the driver keeps it once the access time
# is given as well.
keys Down Tab
text "0612"
keys Enter
expect_screen "the new date shows" '^C1 SECOND +JPG .* 6-12-'
keys BTab BTab
text "/q"
keys Enter
expect_status "$SESSION" 0 "kivo ends"
if screen_text "$SESSION" | grep -q 'Cannot alter'; then
  echo "FAIL: the date was refused"
  FAILURES=$((FAILURES + 1))
else
  PASSES=$((PASSES + 1))
fi
if [ "$(date -d "@$(stat -c %Y "$FIXTURE/second.jpg")" +%m-%d)" = "06-12" ]; then
  PASSES=$((PASSES + 1))
else
  echo "FAIL: the date on disk is $(stat -c %y "$FIXTURE/second.jpg")"
  FAILURES=$((FAILURES + 1))
fi

echo "$PASSES passed, $FAILURES failed"
[ "$FAILURES" -eq 0 ] && [ "$PASSES" -gt 0 ] || exit 1
e2e_pass
