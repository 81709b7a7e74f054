#!/usr/bin/env bash
# The speaker, captured through SDL's disk audio driver (44100 Hz, 16-bit,
# one channel): each click of the editor (3 ms at 3000 Hz) is 132 or 133
# samples long, and walking into a wall beeps (5 ms at 2000 Hz) once a
# frame, one every 630 samples (1/70 s). The sound ends in silence when the
# program ends.
#
# Samples follow the program's clock exactly, and that clock is the script
# host's: the keyboard's repeat of the held Up key (every 33 ms) runs the
# program's keyboard handler, whose port reads take 10 us each, so a beep
# that the repeat falls into lasts 5.04 ms (222 or 223 samples) and one
# that follows it starts 40 us late (up to 2 samples).
# Usage: sound.sh WALLVIEW RUN_FOLDER
source "$(dirname "$0")/session.bash"

start_xvfb 1280x1024
start_wallview SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw"
drive 120 <<'PY'
import time

import xdrive


def test(session):
    window = session.window
    editor = xdrive.Editor(session)
    editor.wait_editor()
    # Five walls of a room around the viewer, a click each.
    editor.point(100, 100)
    editor.drag_anchor(120, 60)
    for corner in [(200, 60), (200, 140), (120, 140), (120, 60), (130, 60)]:
        editor.click(*corner)
        time.sleep(0.1)
    editor.end()
    window.wait_for(xdrive.in_walk_through(session), "the walk-through")
    # Up into the wall at x = 200 and on against it for two seconds.
    window.key("Up", True)
    time.sleep(2.5)
    window.key("Up", False)
    time.sleep(0.3)
    window.tap("Escape", 0.3)


xdrive.run(test)
PY
wait_for_end 20
[ "$rc" -eq 0 ] || fail "exit code $rc, expected 0"
(cd "$here" && PYTHONPATH="$here" PYTHONDONTWRITEBYTECODE=1 python3 - "$work/sound.raw") <<'PY' ||
import sys

import xdrive

samples, bursts, sounding = xdrive.sound_bursts(sys.argv[1])
if sounding:
    sys.exit("the sound does not end in silence (a tone sounds on at the end)")


def crossings(start, length):
    part = samples[start:start + length]
    return sum(1 for a, b in zip(part, part[1:]) if (a < 0) != (b < 0))


# 3000 Hz crosses zero about 18 times in 3 ms, 2000 Hz about 20 in 5 ms.
clicks = [b for b in bursts if b[1] < 180]
beeps = [b for b in bursts if 180 <= b[1] < 300]
other = [b for b in bursts if b[1] >= 300]
print("%d clicks of %s samples" % (len(clicks), sorted({n for _, n in clicks})))
print("%d beeps of %s samples" % (len(beeps), sorted({n for _, n in beeps})))
ok = True
if len(clicks) != 5 or any(n not in (132, 133) for _, n in clicks):
    print("FAIL: expected 5 clicks of 132 or 133 samples")
    ok = False
if other:
    print("FAIL: bursts of other lengths: %s" % other[:10])
    ok = False
if len(beeps) < 60 or any(n not in (220, 221, 222, 223) for _, n in beeps):
    print("FAIL: expected at least 60 beeps of 220 to 223 samples")
    ok = False
spacings = [b[0] - a[0] for a, b in zip(beeps, beeps[1:])]
steady = sum(1 for s in spacings if 627 <= s <= 633)
print("beep spacings: %d of %d are 630 +- 3 samples, all from %d to %d" %
      (steady, len(spacings), min(spacings or [0]), max(spacings or [0])))
# The disk driver's clock runs about 1 % behind real time: the sound is set
# right in the silence between beeps now and then (half a gap at most, so
# no two beeps run into one), moving one beep.
spacings.sort()
if not spacings or abs(spacings[len(spacings) // 2] - 630) > 1 or steady < 0.8 * len(spacings):
    print("FAIL: beeps are not one a frame")
    ok = False
elif spacings[0] < 400 or spacings[-1] > 900:
    print("FAIL: beeps too close or missing")
    ok = False
sys.exit(0 if ok else 1)
PY
  fail "the captured sound is not as it should be"
echo "PASS"
