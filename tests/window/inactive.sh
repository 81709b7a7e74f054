#!/usr/bin/env bash
# An inactive window pauses the program (the default): a second window takes
# the focus in the walk-through and gives it back. While it has it the
# title says "paused" and the program's clock stands still (the recording's
# times across the pause are the time the window was active, not the time
# it was away); after it the frame-rate figure is what it was before, with
# no burst of frames to catch up. The recording of the session, replayed by
# wallview-replay, writes byte-identical screenshots, from before and after
# the pause.
# Usage: inactive.sh WALLVIEW RUN_FOLDER
source "$(dirname "$0")/session.bash"
replay="$(dirname "$wallview")/wallview-replay"
recording="$work/session.script"

start_xvfb 1280x1024
start_wallview -- --record "$recording"
drive 120 <<'PY'
import time

import xdrive

PRINT = "Print"


def figures(window, colours, seconds):
    """The frame-rate figures shown while Left is held for a while."""
    window.key("Left", True)
    try:
        return [int(f) for f in xdrive.figures_shown(window, colours[14], seconds)]
    finally:
        window.key("Left", False)


def test(session):
    window = session.window
    colours = session.colours
    editor = xdrive.Editor(session)
    editor.wait_editor()
    editor.draw(xdrive.ROOM)
    editor.wait_picture("the room")
    editor.end()
    window.wait_for(xdrive.in_walk_through(session), "the walk-through")
    # (The meter's first figure, before it has measured, is 0.)
    before = [f for f in figures(window, colours, 2.5) if f > 0]
    xdrive.check(before, "no frame-rate figure but 0 before the pause")
    time.sleep(0.3)
    window.tap(PRINT, 0.1)
    time.sleep(0.3)

    other = window.focus_elsewhere()
    time.sleep(0.5)
    title = window.title()
    xdrive.check("(paused)" in title, "the title while inactive: %r" % title)
    still = xdrive.view(window.shot())
    time.sleep(2.5)
    xdrive.check(xdrive.view(window.shot()) == still, "the picture changed while paused")
    window.focus_back(other)
    time.sleep(0.3)
    title = window.title()
    xdrive.check("(paused)" not in title, "the title once active again: %r" % title)

    window.tap(PRINT, 0.1)
    after = figures(window, colours, 2.0)
    print("frame-rate figures before the pause %s, after it %s" % (before, after))
    low, high = min(before) - 2, max(before) + 2
    xdrive.check(all(low <= f <= high for f in after), "the figures after the pause are not those before")
    time.sleep(0.3)
    window.tap(PRINT, 0.1)
    time.sleep(0.3)
    window.tap("Escape", 0.3)


xdrive.run(test)
PY
wait_for_end 20
[ "$rc" -eq 0 ] || fail "exit code $rc, expected 0"

# The clock stood still: the two screenshots either side of the pause are
# less than a second apart in the recording, though some 3.5 s passed.
mapfile -t shot_times < <(sed -n 's/^at \([0-9]*\) shot .*/\1/p' "$recording")
[ "${#shot_times[@]}" -eq 3 ] || fail "the recording holds ${#shot_times[@]} screenshots, expected 3"
gap=$((shot_times[1] - shot_times[0]))
[ "$gap" -lt 1500 ] || fail "the recording's clock ran on while paused: $gap ms between the screenshots"
echo "recorded time across the pause: $gap ms"

# The recording replayed.
mkdir "$work/replay"
cp "$run_folder"/paldosya "$run_folder"/r[1-6] "$work/replay"
(cd "$work/replay" && "$replay" "$recording") 2>"$work/replay.stderr" ||
  fail "the replay ended with $?: $(cat "$work/replay.stderr")"
shots=$(cd "$work/run" && ls wallview-*.png | xargs)
[ "$shots" = "wallview-0001.png wallview-0002.png wallview-0003.png" ] || fail "screenshots written: $shots"
for shot in $shots; do
  cmp -s "$work/run/$shot" "$work/replay/$shot" || fail "$shot differs in the replay"
done
echo "PASS"
