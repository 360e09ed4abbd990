#!/usr/bin/env bash
# A person's keys in a real window, recorded and replayed: xdotool walks the farmer (D) onto
# the tractor's boarding point, drives it forward (W) and pauses (Escape) in a game run with
# --record; the recording must show the tractor moved forward and the pause, and replay
# headless to the same store and tractor position.
set -euo pipefail
furrow="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# On a failure, what the run printed and what it recorded.
explain() {
    echo "--- run"; tail -n 20 "$dir/run.log"
    echo "--- recording"; grep -v '^frame' "$record" | tail -n 30
}
fail() { echo "$1"; explain; exit 1; }
record="$dir/drive.play"
"$furrow" --window --level tractor 2 --store "$dir/progress.db" --record "$record" \
    > "$dir/run.log" 2>&1 &
run=$!
window=$(xdotool search --sync --onlyvisible --name '^Furrow$' | head -n 1)
# The level has started when the recording has its first frames.
for _ in $(seq 300); do
    grep -q '^frame' "$record" 2>/dev/null && break
    sleep 0.1
done
# Keys go to the window under the pointer (no window manager on the virtual display).
xdotool mousemove --window "$window" 640 200
sleep 2
xdotool keydown d; sleep 2.5; xdotool keyup d   # the boarding point is 3 m to the right
sleep 4                                         # boarding takes 2 s
xdotool keydown w; sleep 3; xdotool keyup w
sleep 0.5
xdotool key Escape
sleep 1
kill -INT "$run" # ends the run and closes the recording
wait "$run" || fail "the recorded run failed"
grep -q '^key Escape down' "$record" || fail "no Escape in the recording"
grep -q '^axis Vertical 1' "$record" || fail "no throttle in the recording"
# The tractor starts at (0, 1.2, 0) facing +z: forward is +z.
z=$(sed -n 's|^expect position /Tractor (\([^,]*\),\([^,]*\),\([^)]*\)).*|\3|p' "$record")
echo "tractor ended at z = $z"
awk -v z="$z" 'BEGIN { exit !(z > 2) }' || fail "the tractor did not drive forward"
# Paused, time stands still: the replay ends where the recording did, with the pause panel up.
printf 'expect timescale 0\nexpect active /Canvas/Panel1 true\n' >> "$record"
"$furrow" --headless --script "$record" > "$dir/replay.log" 2>&1 || {
    grep -v '^ok' "$dir/replay.log" | tail -20
    fail "the replay did not end where the recording did"
}
tail -n 1 "$dir/replay.log"
