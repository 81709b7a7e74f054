#!/usr/bin/env bash
# A window asked larger than the screen's usable area opens at the largest
# that fits, with one line saying so: --scale 8 on a 1280 x 1024 screen
# opens 4 times 320 x 240 (1280 x 960), --window 16384x16384 opens the size
# of the screen; a scale that fits opens as asked, with no such line.
# Usage: fit_screen.sh WALLVIEW RUN_FOLDER
source "$(dirname "$0")/session.bash"

start_xvfb 1280x1024
while IFS='|' read -r option expected line; do
  [ -n "$option" ] || continue
  # shellcheck disable=SC2086
  start_wallview -- $option
  size=""
  for _ in $(seq 50); do
    size=$(xdotool getwindowgeometry "$window" | sed -n 's/^ *Geometry: //p')
    [ "$size" = "$expected" ] && break
    sleep 0.1
  done
  [ "$size" = "$expected" ] || fail "$option: the window is $size, expected $expected"
  kill -TERM "$app"
  wait_for_end 10
  found=$(grep -c 'does not fit the screen' "$work/stderr")
  if [ -n "$line" ]; then
    [ "$found" -eq 1 ] && grep -q -- "$line" "$work/stderr" || fail "$option: no line saying $line"
  else
    [ "$found" -eq 0 ] || fail "$option: a line about fitting: $(cat "$work/stderr")"
  fi
done <<'CASES'
--scale 8|1280x960|a window 8 times 320 x 240 does not fit the screen's usable area of 1280x1024: it opens 4 times (1280x960)
--window 16384x16384|1280x1024|the window of 16384x16384 does not fit the screen's usable area of 1280x1024: it opens 1280x1024
--window 2000x600|1280x600|it opens 1280x600
--scale 2|640x480|
CASES
echo "PASS"
