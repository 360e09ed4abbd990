#!/usr/bin/env bash
# The level editor by mouse and keys (editor_drag.play says what is checked): xdotool clicks the
# framed checkpoint in the middle of the window, drags its x arrow, presses Ctrl+Z, drags again
# and presses Ctrl+S; the saved level table, in a copy of the scenes, differs in that one line.
set -euo pipefail
furrow="$1"
script="$2"
scenes="$3"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp -r "$scenes" "$dir/scenes"
cd "$dir"
"$furrow" --window --fps 30 --scenes "$dir/scenes" --script "$script" &
run=$!
window=$(xdotool search --sync --onlyvisible --name '^Furrow$' | head -n 1)
wait_for() {
    for _ in $(seq 600); do
        [ -e "$1" ] && return 0
        kill -0 "$run" 2>/dev/null || return 0
        sleep 0.1
    done
}
drag_x_arrow() {
    # The arrow starts at the object's point, the middle of the view, and points right.
    # Slowly, so a loaded machine's slow frames still see the button held.
    xdotool mousemove --window "$window" 680 360 mousedown 1
    sleep 0.3
    for x in 700 720 740 760; do
        xdotool mousemove --window "$window" "$x" 360
        sleep 0.2
    done
    sleep 0.3
    xdotool mouseup 1
}
wait_for ready.png
xdotool mousemove --window "$window" 640 360 click 1
wait_for selected.png
drag_x_arrow
wait_for dragged.png
xdotool key --window "$window" ctrl+z
wait_for undone.png
sleep 0.5
drag_x_arrow
sleep 0.5
xdotool key --window "$window" ctrl+s
status=0
wait "$run" || status=$?
[ "$status" = 0 ] || exit "$status"
# A level's own objects stand in its row of the mode's table; the scene file stays as it was.
if ! cmp -s "$scenes/StoryMode.json" scenes/StoryMode.json; then
    echo "the scene file changed:"
    diff "$scenes/StoryMode.json" scenes/StoryMode.json || true
    exit 1
fi
# diff exits 1 on a difference: its lines are taken first.
changes=$(diff "$scenes/levels/story.json" scenes/levels/story.json | grep '^>' || true)
if [ "$(printf '%s\n' "$changes" | grep -c .)" != 1 ] ||
    ! printf '%s\n' "$changes" | grep -q '"name": "Checkpoint", "position": \[[0-9.]*, 1, 30\]'; then
    echo "the saved table should differ in the checkpoint's line only:"
    printf '%s\n' "$changes"
    exit 1
fi
echo "saved: $changes"
