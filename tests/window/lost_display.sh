#!/usr/bin/env bash
# The X server ending under the program, early in its start-up (while it
# connects, sets up, opens its window) and later in the editor: the program
# ends with exit code 1 and one line on standard error saying so (or, when
# the server was gone before the program reached it, that no display is
# available), whatever it was doing; after it only the line that says where
# the plan drawn so far is kept.
# Usage: lost_display.sh WALLVIEW RUN_FOLDER
set -u
wallview=$1
run_folder=$2
if ! command -v Xvfb >/dev/null; then
  echo "SKIP: Xvfb is not installed"
  exit 0
fi
work=$(mktemp -d)
# The log goes to a state folder of the test's own, not the user's.
export XDG_STATE_HOME="$work/state"
xvfb=""
app=""
display=$((900 + $$ % 4000))
used=()
# The killed servers' lock files and sockets go too.
remove_displays() { for d in "${used[@]}"; do rm -f "/tmp/.X$d-lock" "/tmp/.X11-unix/X$d"; done; }
trap '[ -n "$app" ] && kill -KILL "$app" 2>/dev/null; [ -n "$xvfb" ] && kill -KILL "$xvfb" 2>/dev/null; remove_displays; rm -rf "$work"' EXIT
mkdir "$work/run" "$work/xdg"
chmod 700 "$work/xdg"
cp -r "$run_folder"/. "$work/run"
failed=0

for delay in 0.005 0.015 0.03 0.06 0.1 0.13 0.2 1.5; do
  # A display number far above those the other tests' servers take (they
  # take the lowest free one): the server is killed before the program may
  # have reached it, and the program must then find no server there, not
  # another test's that took the number over. A killed server's lock file
  # stays, so the next round takes the next number.
  while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do display=$((display + 1)); done
  Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null &
  xvfb=$!
  used+=("$display")
  for _ in $(seq 100); do [ -S "/tmp/.X11-unix/X$display" ] && break; sleep 0.05; done
  (cd "$work/run" && exec env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=":$display" \
    XDG_RUNTIME_DIR="$work/xdg" XDG_STATE_HOME="$work/state" SDL_AUDIODRIVER=dummy "$wallview") 2>"$work/stderr" &
  app=$!
  sleep "$delay"
  kill -KILL "$xvfb"
  wait "$xvfb" 2>/dev/null
  xvfb=""
  timeout 10 tail -s 0.05 --pid="$app" -f /dev/null
  wait "$app"
  rc=$?
  app=""
  lines=$(grep -v -c -e '^wallview: the plan is kept in ' -e '^wallview: no walls were drawn: ' "$work/stderr")
  echo "killed after $delay s: exit code $rc, $(head -n 1 "$work/stderr")"
  if [ "$rc" -ne 1 ] || [ "$lines" -ne 1 ]; then
    echo "FAIL: after $delay s: exit code $rc (expected 1), $lines lines on standard error (expected 1)"
    cat "$work/stderr"
    failed=1
  fi
done
[ "$failed" -eq 0 ] || exit 1
echo "PASS"
