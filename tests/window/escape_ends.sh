#!/usr/bin/env bash
# Escape released ends the editor, Escape pressed ends the walk-through: the
# run ends with exit code 0. The window opens 960 x 720.
# Usage: escape_ends.sh WALLVIEW RUN_FOLDER
source "$(dirname "${BASH_SOURCE[0]}")/session.bash" "$1" "$2"
start_xvfb 1280x1024

start_wallview
geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/ *Geometry: //p')
[ "$geometry" = "960x720" ] || fail "window is $geometry, expected 960x720"
timeout 10 xdotool windowfocus --sync "$window" || fail "cannot focus the window"

sleep 0.5
tap Escape 0.3
# The editor ends on the release; the walk-through must not end with it.
sleep 1
kill -0 "$app" 2>/dev/null || fail "the run ended after one Escape"

end_walk_through
wait_for_end 1
[ "$rc" -eq 0 ] || fail "exit code $rc, expected 0"
echo "PASS"
