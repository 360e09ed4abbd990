#!/usr/bin/env bash
# A mouse drag on the on-screen steering wheel steers: the play script waits for the tractor
# to turn right while this drags the wheel clockwise and holds it.
set -euo pipefail
furrow="$1"
script="$2"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
"$furrow" --window --fps 30 --script "$script" &
run=$!
window=$(xdotool search --sync --onlyvisible --name '^Furrow$' | head -n 1)
for _ in $(seq 600); do
    [ -e ready.png ] && break
    kill -0 "$run" 2>/dev/null || break
    sleep 0.1
done
# At 1280x720 the wheel's centre stands at (176, 544), 144 px across each way: grab its top
# and turn it a quarter clockwise.
xdotool mousemove --window "$window" 176 444 mousedown 1
for step in 1 2 3 4 5 6; do
    x=$(awk -v s="$step" 'BEGIN { a = s * 15 * 3.14159 / 180; printf "%d", 176 + 100 * sin(a) }')
    y=$(awk -v s="$step" 'BEGIN { a = s * 15 * 3.14159 / 180; printf "%d", 544 - 100 * cos(a) }')
    xdotool mousemove --window "$window" "$x" "$y"
    sleep 0.05
done
status=0
wait "$run" || status=$?
xdotool mouseup 1 || true
exit $status
