#!/usr/bin/env bash
# Mute: F12 mutes and unmutes the speaker (the title says "muted" while it
# is), and an inactive window is silent (the default) while the program
# runs on (here with --no-pause-when-inactive: clicks of the mouse still
# draw walls). Captured through SDL's disk audio driver: of five editor
# clicks, one before F12, one while muted, one after F12 again, one while
# another window has the focus and one once it is back, three are heard.
# F12 never reaches the program: the recording has no key of it.
# Usage: mute.sh WALLVIEW RUN_FOLDER
source "$(dirname "$0")/session.bash"
recording="$work/session.script"

start_xvfb 1280x1024
start_wallview SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw" -- --no-pause-when-inactive \
  --record "$recording"
drive 120 <<'PY'
import time

import xdrive


def test(session):
    window = session.window
    editor = xdrive.Editor(session)
    editor.wait_editor()
    editor.draw(xdrive.ROOM[:2])
    time.sleep(0.3)
    window.tap("F12", 0.1)
    time.sleep(0.3)
    title = window.title()
    xdrive.check("muted" in title, "the title while muted: %r" % title)
    editor.click(200, 140)
    time.sleep(0.3)
    window.tap("F12", 0.1)
    time.sleep(0.3)
    title = window.title()
    xdrive.check("muted" not in title, "the title once unmuted: %r" % title)
    editor.click(120, 140)
    time.sleep(0.3)
    other = window.focus_elsewhere()
    time.sleep(0.3)
    editor.click(120, 60)
    editor.wait_picture("a wall drawn while inactive")
    time.sleep(0.3)
    window.focus_back(other)
    time.sleep(0.3)
    editor.click(130, 60)
    editor.wait_picture("five walls")
    time.sleep(0.3)
    editor.end()
    window.wait_for(xdrive.in_walk_through(session), "the walk-through")
    window.tap("Escape", 0.3)


xdrive.run(test)
PY
wait_for_end 20
[ "$rc" -eq 0 ] || fail "exit code $rc, expected 0"
grep -qi 'f12' "$recording" && fail "F12 reached the program: $(grep -i f12 "$recording")"
(cd "$here" && PYTHONPATH="$here" PYTHONDONTWRITEBYTECODE=1 python3 - "$work/sound.raw") <<'PY' ||
import sys

import xdrive

_, bursts, _ = xdrive.sound_bursts(sys.argv[1])
lengths = [n for _, n in bursts]
print("bursts of sound: %s samples" % lengths)
if len(lengths) != 3 or any(n not in (132, 133) for n in lengths):
    sys.exit("FAIL: expected 3 clicks of 132 or 133 samples")
PY
  fail "the captured sound is not as it should be"
echo "PASS"
