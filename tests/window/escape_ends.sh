#!/usr/bin/env bash
# Escape released ends the editor, Escape pressed ends the walk-through: the
# run ends with exit code 0. The window opens titled "wallview", 960 x 720.
# Usage: escape_ends.sh WALLVIEW RUN_FOLDER
set -u
wallview=$1
run_folder=$2
if ! command -v Xvfb >/dev/null; then
  echo "SKIP: Xvfb is not installed"
  exit 0
fi

work=$(mktemp -d)
xvfb=""
app=""
cleanup() {
  [ -n "$app" ] && kill -KILL "$app" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  [ -s "$work/stderr" ] && { echo "--- wallview stderr:"; cat "$work/stderr"; }
  exit 1
}

# A private X server on a free display number, which it reports when ready.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n 1 "$work/display")"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

mkdir "$work/run"
cp -r "$run_folder"/. "$work/run"
cd "$work/run" || fail "no run folder"
"$wallview" 2>"$work/stderr" &
app=$!

window=$(timeout 20 xdotool search --sync --onlyvisible --name '^wallview$' | head -n 1)
[ -n "$window" ] || fail "no window titled wallview"
geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/ *Geometry: //p')
[ "$geometry" = "960x720" ] || fail "window is $geometry, expected 960x720"
timeout 10 xdotool windowfocus --sync "$window" || fail "cannot focus the window"

sleep 0.5
timeout 10 xdotool keydown Escape && sleep 0.3 && timeout 10 xdotool keyup Escape
# The editor ends on the release; the walk-through must not end with it.
sleep 1
kill -0 "$app" 2>/dev/null || fail "the run ended after one Escape"

# The walk-through reads the keyboard port at the end of each frame: hold
# the key across a few frames (and press again, as a user would, if a busy
# machine was still on its way into the walk-through).
for _ in 1 2 3; do
  timeout 10 xdotool keydown Escape && sleep 0.5 && timeout 10 xdotool keyup Escape
  timeout 5 tail --pid="$app" -f /dev/null && break
done
kill -0 "$app" 2>/dev/null && fail "wallview still running after Escape, Escape"
wait "$app"
rc=$?
app=""
[ "$rc" -eq 0 ] || fail "exit code $rc, expected 0"
echo "PASS"
