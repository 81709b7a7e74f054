#!/usr/bin/env bash
# With no audio device to be had (no sound server, no sound card, the sound
# library configured to find nothing) the program runs as ever: walls are
# drawn with their clicks, walking into a wall beeps, Escape ends the run
# with exit code 0, and standard error stays empty (the sound library's own
# complaints do not reach it).
# Usage: no_audio.sh WALLVIEW RUN_FOLDER
source "$(dirname "$0")/session.bash"

start_xvfb 1280x1024
mkdir -m 700 "$work/xdg"
start_wallview -u SDL_AUDIODRIVER -u PULSE_SERVER -u PIPEWIRE_REMOTE -u JACK_DEFAULT_SERVER \
  XDG_RUNTIME_DIR="$work/xdg" PULSE_SERVER="unix:$work/xdg/no-sound-server" \
  PIPEWIRE_REMOTE="$work/xdg/no-sound-server" JACK_NO_START_SERVER=1 \
  ALSA_CONFIG_PATH=/dev/null AUDIODEV="$work/no-sound-device"
drive 120 <<'PY'
import os
import time

import xdrive


def test(session):
    window = session.window
    editor = xdrive.Editor(session)
    editor.wait_editor()
    editor.click(200, 100)
    editor.click(200, 50)
    session.keep(editor.wait_picture("two walls"), "walls")
    editor.end()
    window.wait_for(xdrive.in_walk_through(session), "the walk-through")
    # Up into the wall at x = 200: a beep in every frame once it blocks.
    window.key("Up", True)
    time.sleep(1.5)
    window.key("Up", False)
    session.keep(window.shot(), "at-the-wall")
    with open("/proc/%s/maps" % os.environ["WALLVIEW_PID"]) as maps:
        sound = sorted({line.split("/")[-1].strip() for line in maps
                        if any(name in line for name in ("libasound", "libpulse", "libpipewire", "libjack"))})
    print("sound libraries the program tried: %s" % (", ".join(sound) or "none"))
    window.tap("Escape", 0.5)


xdrive.run(test)
PY
wait_for_end 20
[ "$rc" -eq 0 ] || fail "exit code $rc, expected 0"
[ -n "$(own_stderr)" ] && fail "output on standard error"
echo "PASS"
