#!/usr/bin/env bash
# A screenshot to a full disk fails the run (exit 1) with one line naming the file and why.
set -uo pipefail
furrow="$1"
script=$(mktemp)
trap 'rm -f "$script"' EXIT
printf 'load MySelection\nframes 2\nscreenshot /dev/full\n' >"$script"
err=$("$furrow" --window --fps 30 --script "$script" 2>&1 >/dev/null)
code=$?
echo "$err"
[ "$code" -eq 1 ] || { echo "exit $code, expected 1"; exit 1; }
grep -qx "run failed: line 3: cannot write /dev/full (No space left on device)" <<<"$err" ||
    { echo "no line naming the file"; exit 1; }
