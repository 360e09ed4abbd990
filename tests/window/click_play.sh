#!/usr/bin/env bash
# A real mouse click (xdotool) on the main menu's Play button changes the panel:
# the play script waits for the mode panel while this clicks the window.
set -euo pipefail
furrow="$1"
script="$2"
"$furrow" --window --fps 30 --script "$script" &
run=$!
window=$(xdotool search --sync --onlyvisible --name '^Furrow$' | head -n 1)
# The menu is laid out at 1280x720: Play's centre stands at (640, 320).
sleep 1
xdotool mousemove --window "$window" 640 320 click 1
wait "$run"
