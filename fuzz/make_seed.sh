#!/usr/bin/env bash
# Writes a seed made from a shipped file: the input bytes a target reads
# before the file (given in hex), then the file itself, so that the seed
# follows the file instead of going stale as a copy would.
#   bash fuzz/make_seed.sh HEX_PREFIX SOURCE OUTPUT
set -euo pipefail
prefix=$1 source=$2 output=$3
[[ $prefix =~ ^([0-9a-fA-F]{2})*$ ]] || { echo "make_seed: $prefix is not hex bytes" >&2; exit 2; }
mkdir -p "$(dirname "$output")"
{
  printf '%b' "$(sed 's/../\\x&/g' <<<"$prefix")"
  cat "$source"
} >"$output.tmp"
mv "$output.tmp" "$output"
