#!/usr/bin/env bash
# Records the short names a Samba server with its default name mangling
# gives its clients: makes a directory of a few thousand names of the kinds
# users have (camera photos with similar prefixes, blanks, accents, CJK,
# many dots, leading dots, names that differ only in case), serves it from
# a private smbd on a free loopback port, and asks the server for each
# file's alternate name (smbclient allinfo).  Writes "name<TAB>altname"
# lines, one per name, to standard output.
#   tests/dos/data/record_samba_altnames.sh > tests/dos/data/samba_altnames.tsv
# With --names it only prints the names, one per line (the live test makes
# the same set).  Needs root (smbd serves the root user) and Samba.
set -euo pipefail
export LC_ALL=C.UTF-8

names() {
  # Camera photos: a day of bursts, so that thousands share IMG_2026.
  local i d t
  RANDOM=29
  for ((i = 0; i < 1500; ++i)); do
    d=$(printf '2026%02d%02d' $((RANDOM % 12 + 1)) $((RANDOM % 28 + 1)))
    t=$(printf '%02d%02d%02d' $((RANDOM % 24)) $((RANDOM % 60)) $((RANDOM % 60)))
    echo "IMG_${d}_${t}.jpg"
  done
  for ((i = 0; i < 200; ++i)); do printf 'IMG_20261224_10%04d.jpg\n' "$i"; done
  for ((i = 0; i < 100; ++i)); do printf 'DSC_%04d.JPG\nDSC_%04d (1).JPG\nVID_20260101_%06d.mp4\n' "$i" "$i" "$i"; done
  for ((i = 0; i < 100; ++i)); do printf 'Screenshot from 2026-01-%02d %02d-%02d-%02d.png\n' $((i % 28 + 1)) $((i % 24)) $((i % 60)) $((i * 7 % 60)); done
  # Blanks, accents, other scripts.
  local word
  for word in "My Documents" "Meeting notes" "a b" "x y z" "Café au lait" "résumé" "Ångström" "naïve" \
    "Größe" "Éclair" "Ærø" "çà et là" "Œuvre" "ÿ" "Łódź" "Škoda" "İstanbul" "ıi" "Straße" \
    "Фото" "Документ" "αρχείο" "Ελλάδα" "Tiếng Việt" "日本語のファイル" "照片" "文件夹" "문서" "한국어 파일" \
    "ﾃｽﾄ" "עברית" "العربية" "ไทย" "😀 smile" "emoji😀" "Ｆｕｌｌｗｉｄｔｈ"; do
    for ext in "" ".txt" ".jpg" ".docx" ".Ä" ".txté" ".日本"; do echo "$word$ext"; done
  done
  # Dots: many, leading, trailing, long and short extensions.
  for word in "archive.tar.gz" "v1.2.3.tar.bz2" "a.b.c.d.e" "a.b" "file..txt" "x.y.z.jpeg" \
    "photo.JPG.bak" "name.with.dots.txt" "1.2" "..hidden" "...three" ".a.b" ".git" ".gitignore" \
    ".bashrc" ".config" ".x" ".hidden file" ". leading blank" "._IMG_0001.JPG" ".DS_Store" \
    "trailing dot." "trailing blank " "two  blanks.txt" " leading.txt" "CMakeLists.txt" \
    "README.markdown" "LongFileName.txt" "longdoc.txt" "Makefile.am" "x.t+t" "x.jp g" "ab.c_d" \
    "ab.\$\$\$" "ab.~1~" "a-b.c-d" "a+b.txt" "a,b.txt" "a;b.txt" "a=b.txt" "a[1].txt" "[brackets]" \
    "con.txt" "CON" "aux.c" "LPT1.doc" "com1" "nul.txt" "prn" "lock\$" "conx.txt" "AUXILIARY.TXT" \
    "hello world" "hello%world" "it's.txt" "a&b.txt" "a@b.txt" "a^b.txt" "a{b}.txt" "a(b).txt" \
    "a!b.txt" "a#b.txt" "a\`b.txt" "ABCDEFGHIJ.TXT" "ABCDEFGHI" "ABCDEFGH.TXTX" "abcdefgh.txt" \
    "readme.txt" "README.TXT" "ReadMe" "12345678.123" "123456789.123" "Program Files" "~tilde" \
    "~\$lock.docx" "-dash" "_under" "\$dollar" "tab	inside" "bell"; do
    echo "$word"
  done
  # Names that differ only in case, and near-duplicates by their prefix.
  for word in "Photo Album" "Annual Report 2026" "Quarterly Numbers"; do
    for ext in ".jpg" ".JPG" ".Jpg"; do echo "$word$ext"; echo "${word^^}$ext"; echo "${word,,}$ext"; done
  done
  for ((i = 0; i < 60; ++i)); do printf 'Chapter %02d - Draft.docx\nchapter %02d - draft.DOCX\n' "$i" "$i"; done
  for ((i = 0; i < 40; ++i)); do printf 'Über%03d.txt\nüber%03d.txt\nçedilla%03d.pdf\n' "$i" "$i" "$i"; done
}

if [ "${1:-}" = --names ]; then names | grep -v $'\t' | sort -u; exit 0; fi

[ "$(id -u)" -eq 0 ] || { echo "record_samba_altnames.sh: needs root (smbd serves root)" >&2; exit 1; }
for p in smbd smbclient smbpasswd; do
  command -v "$p" >/dev/null || { echo "record_samba_altnames.sh: $p is not installed" >&2; exit 1; }
done

work=$(mktemp -d)
server=""
cleanup() {
  [ -z "$server" ] || { kill "$server" 2>/dev/null; wait "$server" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work"/{share,private,lock,state,cache,pid,log}
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])' 2>/dev/null ||
  echo $((20000 + RANDOM % 20000)))
cat > "$work/smb.conf" <<CONF
[global]
  smb ports = $port
  interfaces = 127.0.0.1
  bind interfaces only = yes
  server role = standalone server
  disable netbios = yes
  load printers = no
  printcap name = /dev/null
  disable spoolss = yes
  private dir = $work/private
  lock directory = $work/lock
  state directory = $work/state
  cache directory = $work/cache
  pid directory = $work/pid
  ncalrpc dir = $work/lock/ncalrpc
  log file = $work/log/log.%m
  passdb backend = tdbsam:$work/private/passdb.tdb
[share]
  path = $work/share
  read only = no
CONF
password=kivo-record-pw
printf '%s\n%s\n' "$password" "$password" | smbpasswd -c "$work/smb.conf" -s -a root >/dev/null
names | grep -v $'\t' | sort -u > "$work/names"
while IFS= read -r name; do : > "$work/share/$name"; done < "$work/names"
setsid smbd -F --no-process-group -s "$work/smb.conf" > "$work/log/smbd.out" 2>&1 &
server=$!
client() { smbclient -s "$work/smb.conf" -p "$port" -U "root%$password" //127.0.0.1/share "$@"; }
for ((i = 0; i < 300; ++i)); do client -c ls >/dev/null 2>&1 && break; sleep 0.1; done
# One session for all names; each answer starts with its "altname:" line.
while IFS= read -r name; do printf 'allinfo "%s"\n' "$name"; done < "$work/names" |
  client 2>&1 | grep -a -E '^(altname:|NT_STATUS)' > "$work/answers"
if [ "$(wc -l < "$work/answers")" -ne "$(wc -l < "$work/names")" ]; then
  echo "record_samba_altnames.sh: $(wc -l < "$work/answers") answers for $(wc -l < "$work/names") names" >&2
  exit 1
fi
paste "$work/names" <(sed 's/^altname: //' "$work/answers")
