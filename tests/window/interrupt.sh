#!/usr/bin/env bash
# Ctrl+C in the terminal (SIGINT) is a user break, in the editor as in the
# walk-through: the run ends with exit code 255. So are a kill (SIGTERM) and
# a closed terminal (SIGHUP).
# Usage: interrupt.sh WALLVIEW RUN_FOLDER
source "$(dirname "${BASH_SOURCE[0]}")/session.bash" "$1" "$2"
start_xvfb 1280x1024

for run in INT:editor INT:walk-through TERM:editor HUP:editor; do
  signal=${run%%:*}
  phase=${run#*:}
  start_wallview
  sleep 0.5
  if [ "$phase" = walk-through ]; then
    timeout 10 xdotool windowfocus --sync "$window" || fail "cannot focus the window"
    tap Escape 0.3
    sleep 1
  fi
  kill -"$signal" "$app"
  wait_for_end 20
  [ "$rc" -eq 255 ] || fail "SIG$signal in the $phase: exit code $rc, expected 255"
done
echo "PASS"
