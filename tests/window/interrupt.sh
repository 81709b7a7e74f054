#!/usr/bin/env bash
# Ctrl+C in the terminal (SIGINT) is a user break, in the editor as in the
# walk-through: the run ends with exit code 255.
# Usage: interrupt.sh WALLVIEW RUN_FOLDER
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

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n 1 "$work/display")"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

mkdir "$work/run"
cp -r "$run_folder"/. "$work/run"
cd "$work/run" || fail "no run folder"

for phase in editor walk-through; do
  "$wallview" 2>"$work/stderr" &
  app=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^wallview$' | head -n 1)
  [ -n "$window" ] || fail "$phase: no window titled wallview"
  sleep 0.5
  if [ "$phase" = walk-through ]; then
    timeout 10 xdotool windowfocus --sync "$window" || fail "cannot focus the window"
    timeout 10 xdotool keydown Escape && sleep 0.3 && timeout 10 xdotool keyup Escape
    sleep 1
  fi
  kill -INT "$app"
  timeout 20 tail --pid="$app" -f /dev/null || fail "$phase: wallview still running after SIGINT"
  wait "$app"
  rc=$?
  app=""
  [ "$rc" -eq 255 ] || fail "$phase: exit code $rc, expected 255"
done
echo "PASS"
