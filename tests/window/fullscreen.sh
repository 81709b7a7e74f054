#!/usr/bin/env bash
# Full screen: --fullscreen starts in it, Alt+Enter (as F11) leaves it for
# the window's earlier size and place and enters it again. The Enter stays
# with the window while Alt reaches the program: with Ctrl and Alt held
# (brightening and darkening cancel out) and E held (a sidestep, acting for
# as long as it is the last key the program has), Alt+Enter leaves the
# sidestep going and the brightness as it was.
# Usage: fullscreen.sh WALLVIEW RUN_FOLDER
source "$(dirname "$0")/session.bash"

start_xvfb 1600x1000
start_wallview -- --fullscreen --window 800x600
drive 120 <<'PY'
import time

import xdrive

SCREEN = (1600, 1000)


def test(session):
    window = session.window

    def to_size(size, what):
        deadline = time.monotonic() + 15
        while window.size() != size:
            if time.monotonic() > deadline:
                raise xdrive.Failure("%s: the window stays %dx%d" % ((what,) + window.size()), window.shot())
            time.sleep(0.05)

    def alt_enter():
        window.key("Alt_L", True)
        window.tap("Return", 0.1)
        window.key("Alt_L", False)

    to_size(SCREEN, "--fullscreen")
    editor = xdrive.Editor(session)
    editor.wait_editor()
    alt_enter()
    to_size((800, 600), "Alt+Enter out of full screen")
    editor.wait_editor()
    alt_enter()
    to_size(SCREEN, "Alt+Enter into full screen")
    window.tap("F11", 0.1)
    to_size((800, 600), "F11 out of full screen")
    # A wall across the view, to see the sidestep by.
    editor.point(100, 100)
    editor.drag_anchor(200, 60)
    editor.click(200, 140)
    editor.end()
    window.wait_for(xdrive.in_walk_through(session), "the walk-through")

    picture = xdrive.view
    window.key("Control_L", True)
    window.key("Alt_L", True)
    window.key("e", True)
    try:
        time.sleep(0.3)
        before = window.shot()
        window.tap("Return", 0.1)
        to_size(SCREEN, "Ctrl+Alt+Enter into full screen")
        first = window.wait_for(lambda s: s.pixel(5, 5) == before.pixel(5, 5), "the picture in full screen")
        time.sleep(0.3)
        later = window.shot()
        moved = sum(1 for a, b in zip(picture(first), picture(later)) if a != b)
        xdrive.check(moved > 100, "the sidestep stopped at Enter (%d pixels changed)" % moved, later)
        xdrive.check(later.pixel(5, 5) == before.pixel(5, 5), "the brightness changed", later)
    finally:
        window.key("e", False)
        window.key("Alt_L", False)
        window.key("Control_L", False)
    window.tap("Escape", 0.5)


xdrive.run(test)
PY
wait_for_end 20
[ "$rc" -eq 0 ] || fail "exit code $rc, expected 0"
echo "PASS"
