#!/usr/bin/env bash
# The window host's figures under a virtual X server (Xvfb, 1280 x 1024, so
# that the window opens at 960 x 720):
#  - start-up: from just before exec to the window mapped and to the first
#    picture in it (bench/first_picture.c), five starts;
#  - the share of one core that wallview takes over 10 s in the editor at
#    rest, and over 10 s walking (after a room is drawn with the mouse and
#    Escape pressed: Left held, then Left and Up held), from the user and
#    system times in /proc/PID/stat;
#  - peak resident memory (VmHWM in /proc/PID/status) after all that.
#
#   bench/window_figures.sh BUILD_DIR [DISPLAY_NUMBER] [-- WALLVIEW_OPTION...]
#
# (for example `-- --scaling nearest` to measure another way of scaling).
# Needs Xvfb, xdotool, xdpyinfo, bc and a C compiler with the X11 headers.
set -euo pipefail
build="$(cd "$1" && pwd)"
number=91
shift
if [ $# -gt 0 ] && [ "$1" != "--" ]; then number=$1; shift; fi
[ $# -gt 0 ] && shift
options=("$@")
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
cc -O2 -o "$work/first_picture" "$here/first_picture.c" -lX11

export DISPLAY=":$number"
Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

ticks=$(getconf CLK_TCK)
cputime() { awk '{print $14 + $15}' "/proc/$1/stat"; }
share() {  # share PID SECONDS: percent of one core over the next SECONDS
    local before after
    before=$(cputime "$1")
    sleep "$2"
    after=$(cputime "$1")
    echo "scale=1; ($after - $before) * 100 / ($ticks * $2)" | bc
}
start() {  # starts wallview in the run folder; sets pid, prints the times
    "$work/first_picture" "$build/run" "$build/wallview" "${options[@]}" >"$work/start"
    pid=$(awk '/^pid/ {print $2}' "$work/start")
    awk '/^window/ {w = $2} /^picture/ {p = $2; size = $3} END {print "window " w " ms, first picture " p " ms, " size}' \
        "$work/start"
}

echo "start-up (5 starts):"
for _ in 1 2 3 4; do
    start
    kill "$pid"
    sleep 0.3
done
start
window=$(xdotool search --sync --onlyvisible --name . | head -1)
sleep 2
echo "editor at rest: $(share "$pid" 10) % of a core"

# The twelve-sided room of wallview-bench, drawn with the mouse: the anchor
# with a right click, then a left click at each corner.
click() {
    xdotool mousemove --window "$window" $(($2 * 3 + 1)) $(($3 * 36 / 10 + 1))
    sleep 0.05
    xdotool click --window "$window" "$1"
    sleep 0.1
}
click 3 110 50
for corner in "150 40" "190 40" "230 50" "250 80" "250 120" "230 150" "190 160" "150 160" "110 150" "90 120" \
    "90 80" "110 50"; do
    # shellcheck disable=SC2086
    click 1 $corner
done
xdotool key --window "$window" Escape
sleep 1
xdotool keydown --window "$window" Left
sleep 2
echo "walking, Left held: $(share "$pid" 10) % of a core"
xdotool keydown --window "$window" Up
sleep 1
echo "walking, Left and Up held: $(share "$pid" 10) % of a core"
xdotool keyup --window "$window" Up
xdotool keyup --window "$window" Left
echo "peak resident memory: $(awk '/VmHWM/ {print $2, $3}' "/proc/$pid/status")"
# Escape ends the walk-through on its press; the window is gone by its release.
xdotool key --window "$window" Escape 2>/dev/null || true
sleep 0.5
kill "$pid" 2>/dev/null || true
