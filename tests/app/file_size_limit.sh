#!/usr/bin/env bash
# Past the shell's file size limit a game run writing its sound says which file and why, and
# exits 1: the limit's signal does not end the process without a word.
set -uo pipefail
furrow="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# 200 KB: room for the store, not for 20 s of 48 kHz stereo sound (3.8 MB).
(ulimit -f 200; exec "$furrow" --headless --seconds 20 --store "$dir/progress.db" \
    --audio-out "$dir/sound.wav" >"$dir/out.log" 2>"$dir/err.log")
code=$?
cat "$dir/err.log"
[ "$code" -eq 1 ] || { echo "exit $code, expected 1"; exit 1; }
grep -qx "furrow: $dir/sound.wav: cannot be written (File too large)" "$dir/err.log" ||
    { echo "no line naming the file"; exit 1; }
