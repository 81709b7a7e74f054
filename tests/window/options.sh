#!/usr/bin/env bash
# The command line: --help and --version print on standard output and end
# with exit code 0; an unknown option or a bad value prints one line naming
# it and the usage line on standard error and ends with exit code 64 before
# any window opens (no display is given, so trying to open one would end
# with exit code 1 instead). wallview-replay the same.
# Usage: options.sh WALLVIEW RUN_FOLDER
set -u
wallview=$(realpath "$1")
replay="$(dirname "$wallview")/wallview-replay"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# No settings file but the test's own.
export XDG_CONFIG_HOME="$work/config"
cd "$work" || exit 1
failed=0
fail() {
  echo "FAIL: $*"
  echo "--- stdout:"; cat "$work/out"
  echo "--- stderr:"; cat "$work/err"
  failed=1
}

run() {  # run PROGRAM ARGS...: the exit code in $rc
  env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 timeout 10 "$@" >"$work/out" 2>"$work/err"
  rc=$?
}

for program in "$wallview" "$replay"; do
  name=$(basename "$program")
  run "$program" --help
  [ "$rc" -eq 0 ] && [ ! -s "$work/err" ] && head -n 1 "$work/out" | grep -q "^usage: $name " ||
    fail "$name --help: exit code $rc"
  run "$program" --version
  [ "$rc" -eq 0 ] && [ ! -s "$work/err" ] && grep -qx "$name [0-9][0-9.]*" "$work/out" ||
    fail "$name --version: exit code $rc"
done
# Output that cannot be written: exit code 74 and a line saying so.
for program in "$wallview" "$replay"; do
  name=$(basename "$program")
  for option in --help --version; do
    env -u DISPLAY timeout 10 "$program" "$option" >/dev/full 2>"$work/err"
    rc=$?
    [ "$rc" -eq 74 ] && grep -q "^$name: cannot write to standard output" "$work/err" ||
      fail "$name $option on a full device: exit code $rc"
  done
done
env -u DISPLAY timeout 10 "$wallview" --print-config >/dev/full 2>"$work/err"
rc=$?
[ "$rc" -eq 74 ] || fail "wallview --print-config on a full device: exit code $rc"

# A bad settings file: one line naming the file, the line and what was
# expected, exit code 64, before any window (no display is given).
mkdir -p "$XDG_CONFIG_HOME/wallview"
printf '# mine
scale = 3
scaling = blurry
' >"$XDG_CONFIG_HOME/wallview/wallview.conf"
run "$wallview"
[ "$rc" -eq 64 ] || fail "a bad settings file: exit code $rc, expected 64"
[ "$(cat "$work/err")" = "wallview: $XDG_CONFIG_HOME/wallview/wallview.conf:3: expected sharp, nearest or integer for scaling, not 'blurry'" ] ||
  fail "a bad settings file: not the one line naming it"
run "$wallview" --no-config --version
[ "$rc" -eq 0 ] || fail "--no-config with a bad settings file: exit code $rc"
printf 'scale = 3
' >"$XDG_CONFIG_HOME/wallview/wallview.conf"
run "$wallview" --print-config --volume 9
[ "$rc" -eq 0 ] && grep -qx "# scale: $XDG_CONFIG_HOME/wallview/wallview.conf:1" "$work/out" &&
  grep -qx "volume = 9" "$work/out" || fail "--print-config: exit code $rc"
rm -r "$XDG_CONFIG_HOME"

# Every option of the window in its help.
run "$wallview" --help
for option in --fullscreen --scale --window --scaling --volume --mute --pause-when-inactive --mute-when-inactive \
  --plan --record --config --no-config --print-config --help --version; do
  grep -q -- "^  $option" "$work/out" || fail "wallview --help does not list $option"
done

# Bad command lines: the option named in the first line, the usage line after.
while IFS='|' read -r program arguments named; do
  [ -n "$program" ] || continue
  [ "$program" = window ] && binary=$wallview || binary=$replay
  # shellcheck disable=SC2086
  run "$binary" $arguments
  lines=$(grep -c "" "$work/err")
  first=$(head -n 1 "$work/err")
  [ "$rc" -eq 64 ] || { fail "$program $arguments: exit code $rc, expected 64"; continue; }
  [ "$lines" -eq 2 ] || fail "$program $arguments: $lines lines on standard error, expected 2"
  case "$first" in *"$named"*) ;; *) fail "$program $arguments: '$first' does not name $named" ;; esac
  sed -n 2p "$work/err" | grep -q "^usage: " || fail "$program $arguments: no usage line"
  [ -s "$work/out" ] && fail "$program $arguments: output on standard output"
done <<'CASES'
window|--volume 101|--volume
window|--volume=loud|--volume
window|--scaling blurry|--scaling
window|--window 100x100|--window
window|--scale 0|--scale
window|--scale|--scale
window|--mute=yes|--mute
window|--record|--record
window|--scale 2 --window 800x600|--window
window|--bogus|--bogus
window|room.plan|room.plan
replay|--fullscreen x.script|--fullscreen
replay|--bogus x.script|--bogus
replay||SCRIPT
replay|a.script b.script|b.script
window|--bogus|--bogus\x01
window|--no-config --config x|--config
replay|--print-config x.script|--print-config
CASES
[ "$failed" -eq 0 ] || exit 1
echo "PASS"
