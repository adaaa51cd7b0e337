#!/usr/bin/env bash
# File names and descriptions full of control bytes (ESC, BEL, CR, LF, CSI
# 9Bh, DEL, an OSC that would set the title) through the real terminal: the
# bytes kivo sends hold no control byte but those of its own sequences, the
# title stays, and a command run on such a file is echoed with glyphs and
# reaches the shell with the name intact.
# Usage: bash test_hostile_names.sh path/to/kivo
. "$(dirname "$0")/lib.sh" "$1" && e2e_loaded || { echo "FAIL ($0): tests/e2e/lib.sh did not load" >&2; exit 1; }
command -v python3 >/dev/null || fail "python3 is needed to make and read the fixture"

SESSION=hostile
OUT="$E2E_DIR/sent"
SEEN="$E2E_DIR/seen"
python3 - "$FIXTURE" "$SEEN" <<'EOF'
import os, sys
d, seen = sys.argv[1], sys.argv[2]
names = [b'esc\x1b[31mred', b'bel\x07bell', b'cr\rret', b'nl\nline', b'csi\x9b2J', b'del\x7fx',
         b'osc\x1b]0;HACKED\x07', b'non\xff\xfeutf8']
for n in names:
    open(os.path.join(d.encode(), n), 'wb').write(b'x')
with open(os.path.join(d, 'DESCRIPT.ION'), 'wb') as f:
    f.write(b'ALPHA.TXT \x1b[2J\x1b]0;HACKED\x07\x9b\x07\x00zero\r\n')
    f.write(bytes(range(256)) + b'\n')
# A tiny shell that notes each name it was handed.
with open(os.path.join(os.path.dirname(seen), 'noting-sh'), 'w') as f:
    f.write('#!/bin/sh\nprintf "%%s\\n" "$2" >> %s\n' % seen)
os.chmod(os.path.join(os.path.dirname(seen), 'noting-sh'), 0o755)
EOF

start_kivo "$SESSION" 100 30 KIVO="$E2E_DIR/none" XDG_CONFIG_HOME="$E2E_DIR/config" COMSPEC="$E2E_DIR/noting-sh"
tm pipe-pane -o -t "$SESSION" "cat > '$OUT'"
wait_started "$SESSION" || fail "kivo did not start" "$SESSION"
wait_for_text "$SESSION" "ALPHA" || fail "the list is not shown" "$SESSION"
# A repaint of everything, now that the pipe listens.
tm send-keys -t "$SESSION" -l "/r"
tm send-keys -t "$SESSION" Enter
sleep 0.5
# To the ESC name (the only name whose 8.3 alias begins with E) and a
# command on it.
tm send-keys -t "$SESSION" -l "/f E*"
tm send-keys -t "$SESSION" Enter
sleep 0.3
tm send-keys -t "$SESSION" -l "echo /"
tm send-keys -t "$SESSION" Enter
wait_for_text "$SESSION" "Holding ..." || fail "the command is not held" "$SESSION"
tm send-keys -t "$SESSION" Space
sleep 0.5
tm send-keys -t "$SESSION" -l "/q"
tm send-keys -t "$SESSION" Enter
expect_status "$SESSION" 0 "/q"
sleep 0.3

title=$(tm display-message -p -t "$SESSION" '#{pane_title}')
case "$title" in *HACKED*) fail "a name or description set the title" "$SESSION" ;; esac
grep -q 'esc' "$SEEN" 2>/dev/null || fail "no command reached the shell" "$SESSION"
grep -q 'ALPHA' "$OUT" 2>/dev/null || fail "the terminal's bytes were not captured: the check proves nothing" "$SESSION"
python3 - "$OUT" "$SEEN" <<'EOF' || exit 1
import re, sys
data = open(sys.argv[1], 'rb').read()
# kivo's own sequences: CSI (with private and intermediate bytes), the
# keypad and charset selections; everything else must be text.
own = re.compile(rb'\x1b\[[0-9;?<>=]*[ -/]*[@-~]|\x1b[=>]|\x1b[()]B')
rest = own.sub(b'', data)
bad = [i for i, b in enumerate(rest) if (b < 0x20 and b not in (0x0a, 0x0d, 0x08)) or b == 0x7f]
if bad:
    i = bad[0]
    print('FAIL (test_hostile_names): control byte %r sent to the terminal near %r' % (rest[i:i+1], rest[max(0, i-30):i+30]))
    sys.exit(1)
text = rest.decode('utf-8', 'replace')
if '\ufffd' in text or any(0x80 <= ord(c) < 0xa0 for c in text):
    print('FAIL (test_hostile_names): bytes that are no UTF-8 text, or C1 controls, were sent')
    sys.exit(1)
names = open(sys.argv[2], 'rb').read()
if b'esc\x1b[31mred' not in names:
    print('FAIL (test_hostile_names): the shell did not get the name intact: %r' % names)
    sys.exit(1)
EOF
e2e_pass
