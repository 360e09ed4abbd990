#!/usr/bin/env bash
# A real mouse click (xdotool) on the main menu's Play button changes the panel:
# the play script waits for the mode panel while this clicks the window.
set -euo pipefail
furrow="$1"
script="$2"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
"$furrow" --window --fps 30 --script "$script" &
run=$!
window=$(xdotool search --sync --onlyvisible --name '^Furrow$' | head -n 1)
# Click only once the script has seen the menu with its mode panel hidden.
for _ in $(seq 600); do
    [ -s menu-up.png ] && break
    kill -0 "$run" 2>/dev/null || break
    sleep 0.1
done
# The menu is laid out at 1280x720: Play's centre stands at (640, 466).
xdotool mousemove --window "$window" 640 466 click 1
wait "$run"
