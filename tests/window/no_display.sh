#!/usr/bin/env bash
# Without a display the program says so in one line on standard error and
# ends with exit code 1.
# Usage: no_display.sh WALLVIEW RUN_FOLDER
set -u
wallview=$1
run_folder=$2

work=$(mktemp -d)
# The log goes to a state folder of the test's own, not the user's.
export XDG_STATE_HOME="$work/state"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  echo "--- stderr:"
  cat "$work/stderr"
  exit 1
}

# A display number with no server behind it.
number=4711
while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do number=$((number + 1)); done
mkdir "$work/run" "$work/xdg"
chmod 700 "$work/xdg"
cp -r "$run_folder"/. "$work/run"
cd "$work/run" || fail "no run folder"

# No Wayland compositor either: an empty runtime directory.
env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=":$number" XDG_RUNTIME_DIR="$work/xdg" \
  timeout 20 "$wallview" >"$work/stdout" 2>"$work/stderr"
rc=$?
[ "$rc" -eq 1 ] || fail "exit code $rc, expected 1"
lines=$(grep -c "" "$work/stderr")
[ "$lines" -eq 1 ] || fail "$lines lines on standard error, expected 1"
[ -s "$work/stdout" ] && fail "output on standard output: $(cat "$work/stdout")"
echo "PASS: $(cat "$work/stderr")"
