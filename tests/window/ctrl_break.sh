#!/usr/bin/env bash
# Ctrl+Break from the window's keyboard (Ctrl held, Pause pressed) is a user
# break, in the editor as in the walk-through and with either Ctrl key: the
# run ends with exit code 255.
# Usage: ctrl_break.sh WALLVIEW RUN_FOLDER
source "$(dirname "$0")/session.bash"

start_xvfb 1280x1024
for phase in "editor Control_L" "walk-through Control_R" "walk-through Control_L"; do
  set -- $phase
  start_wallview
  PHASE=$1 CTRL=$2 drive 60 <<'PY'
import os
import time

import xdrive


def test(session):
    window = session.window
    editor = xdrive.Editor(session)
    editor.wait_editor()
    if os.environ["PHASE"] == "walk-through":
        editor.end()
        window.wait_for(xdrive.in_walk_through(session), "the walk-through")
    window.key(os.environ["CTRL"], True)
    time.sleep(0.1)
    window.tap("Pause", 0.1)
    time.sleep(0.1)
    window.key(os.environ["CTRL"], False)


xdrive.run(test)
PY
  wait_for_end 20
  [ "$rc" -eq 255 ] || fail "$phase: exit code $rc, expected 255"
done
echo "PASS"
