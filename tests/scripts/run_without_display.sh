#!/usr/bin/env bash
# scripts/run on a machine without a display (no DISPLAY or WAYLAND_DISPLAY,
# or a DISPLAY with no X server behind it) says in one line what to do, and
# ends before it installs or builds anything.
# Usage: run_without_display.sh SOURCE_DIR
set -u
top=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}
# Every tool the script would install or build with only notes that it ran.
mkdir "$work/bin"
for tool in cmake apt-get sudo dpkg-query; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/ran"\n' "$tool" "$work" >"$work/bin/$tool"
  chmod +x "$work/bin/$tool"
done
number=4711
while [ -e "/tmp/.X11-unix/X$number" ]; do number=$((number + 1)); done
for display in "" ":$number" ":$number.0"; do
  env -u WAYLAND_DISPLAY DISPLAY="$display" PATH="$work/bin:$PATH" bash "$top/scripts/run" >"$work/out" 2>"$work/err"
  rc=$?
  [ "$rc" -eq 1 ] || fail "DISPLAY='$display': exit code $rc, expected 1"
  [ -s "$work/ran" ] && fail "DISPLAY='$display': it went on to $(cat "$work/ran")"
  [ -s "$work/out" ] && fail "DISPLAY='$display': output on standard output"
  [ "$(grep -c "" "$work/err")" -eq 1 ] || fail "DISPLAY='$display': not one line: $(cat "$work/err")"
  for word in xvfb-run scripts/web; do
    grep -q "$word" "$work/err" || fail "DISPLAY='$display': the line does not say $word: $(cat "$work/err")"
  done
done
echo "PASS: $(cat "$work/err")"
