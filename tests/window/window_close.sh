#!/usr/bin/env bash
# Closing the window, as a window manager asks it to (WM_DELETE_WINDOW), is a
# user break: the run ends with exit code 255.
# Usage: window_close.sh WALLVIEW RUN_FOLDER
source "$(dirname "${BASH_SOURCE[0]}")/session.bash" "$1" "$2"
start_xvfb 1280x1024

start_wallview
sleep 0.5
drive 20 <<'PY'
import xdrive

xdrive.run(lambda session: session.window.close())
PY
wait_for_end 20
[ "$rc" -eq 255 ] || fail "exit code $rc, expected 255"
echo "PASS"
