# Shared by the window tests that drive the program through its window:
# sourced as `source session.bash WALLVIEW RUN_FOLDER`. It gives
#   start_xvfb WIDTHxHEIGHT  a private X server on a free display ($DISPLAY)
#   start_wallview [ENV...] [-- OPTION...]
#                            the program in a copy of the run folder, with
#                            these arguments of env(1) and these options;
#                            its window id in $window, its pid in $app (and
#                            $WALLVIEW_PID)
#   drive SECONDS            runs the Python read from standard input with
#                            xdrive on its path, the window id and the run
#                            folder (or $palette_folder, where the palette
#                            is) as arguments; fails the test if it fails
#   wait_for_end SECONDS     waits for the program to end; its exit code in $rc
#   tap KEY SECONDS          holds the key that long (in the focused window)
#   end_walk_through         taps Escape until the program ends (three times
#                            at most), for wait_for_end to collect it
#   close_dialog TITLE SECONDS
#                            waits for the program's dialog of that title
#                            (SDL's message box) and closes it with Return;
#                            fails the test if none comes
#   fail MESSAGE             ends the test, showing the program's stderr
#   own_stderr               the program's stderr without the line at the end
#                            that says where the plan is kept (or that none
#                            was)
# and ends every process it started when the test ends. Set WINDOW_TEST_SHOTS
# to a folder to keep the pictures the tests take.
set -u
wallview=$1
run_folder=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
for tool in Xvfb xdotool python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 0
  fi
done
if ! python3 -c 'import ctypes; ctypes.cdll.LoadLibrary("libXtst.so.6"); ctypes.cdll.LoadLibrary("libX11.so.6")' 2>/dev/null; then
  echo "SKIP: libX11 or libXtst is missing"
  exit 0
fi

work=$(mktemp -d)
# The plan the program keeps of every session goes to a state folder of the
# test's own, not the user's.
export XDG_STATE_HOME="$work/state"
# Nor the user's settings: a settings file of the test's own, none unless
# the test writes one.
export XDG_CONFIG_HOME="$work/config"
xvfb=""
app=""
window=""
rc=""
cleanup() {
  [ -n "$app" ] && kill -KILL "$app" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
own_stderr() { grep -v -e '^wallview: the plan is kept in ' -e '^wallview: no walls were drawn: ' "$work/stderr"; }
fail() {
  echo "FAIL: $*"
  [ -s "$work/stderr" ] && { echo "--- wallview stderr:"; cat "$work/stderr"; }
  exit 1
}

start_xvfb() {
  Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(head -n 1 "$work/display")"
  unset WAYLAND_DISPLAY SDL_VIDEODRIVER
}

start_wallview() {
  local environment=() arguments=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do environment+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  arguments=("$@")
  # How the window scales, for xdrive.
  export WALLVIEW_SCALING=sharp
  local i
  for ((i = 0; i < ${#arguments[@]}; i++)); do
    case "${arguments[$i]}" in
      --scaling) WALLVIEW_SCALING=${arguments[$((i + 1))]:-sharp} ;;
      --scaling=*) WALLVIEW_SCALING=${arguments[$i]#--scaling=} ;;
    esac
  done
  rm -rf "$work/run"
  mkdir "$work/run"
  cp -r "$run_folder"/. "$work/run"
  (cd "$work/run" && exec env "${environment[@]}" "$wallview" "${arguments[@]}") 2>"$work/stderr" &
  app=$!
  export WALLVIEW_PID=$app
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^wallview' | head -n 1)
  [ -n "$window" ] || fail "no window titled wallview"
}

drive() {
  # Run from this folder (Python looks for modules in the current one
  # first), leaving no compiled module behind in it.
  (cd "$here" && PYTHONPATH="$here" PYTHONDONTWRITEBYTECODE=1 timeout "$1" python3 - "$window" "${palette_folder:-$work/run}") ||
    fail "driving the window ended with code $?"
}

tap() {
  timeout 10 xdotool keydown "$1" && sleep "$2" && timeout 10 xdotool keyup "$1"
}

# The walk-through reads the keyboard port at the end of each frame: the key
# is held across a few frames (and pressed again, as a user would, if a busy
# machine was still on its way into the walk-through).
end_walk_through() {
  for _ in 1 2 3; do
    tap Escape 0.5
    timeout 5 tail --pid="$app" -f /dev/null && break
  done
}

close_dialog() {
  local id name
  for _ in $(seq $(($2 * 10))); do
    # The box's title is a UTF-8 property, which a search by name does not
    # see: every window is asked its name.
    for id in $(xdotool search --class '' 2>/dev/null); do
      name=$(xdotool getwindowname "$id" 2>/dev/null) || continue
      if [ "$name" = "$1" ]; then
        timeout 10 xdotool windowfocus --sync "$id" && sleep 0.2 && timeout 10 xdotool key Return && return 0
      fi
    done
    sleep 0.1
  done
  fail "no dialog titled '$1'"
}

wait_for_end() {
  timeout "$1" tail -s 0.05 --pid="$app" -f /dev/null || fail "wallview still running"
  wait "$app"
  rc=$?
  app=""
}
