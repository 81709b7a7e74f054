#!/usr/bin/env bash
# The window resized, in the editor and while walking, and put in full screen
# with F11: the picture stays 4:3, centred between black bars, and the pointer
# still lands on the picture pixel under it (walls drawn after each change
# show where they should). F11 stays with the window: the program never sees
# it (a view key held across it goes on acting), and pressed again it puts
# the window back where it was. The window scales without smoothing
# (--scaling nearest), so that every picture pixel can be read back exactly
# at any size; scaling.sh covers the other ways.
# Usage: resize_and_input.sh WALLVIEW RUN_FOLDER
source "$(dirname "$0")/session.bash"

# A screen wider than 4:3, so that full screen has bars at the sides.
start_xvfb 1600x1000
start_wallview -- --scaling nearest
drive 240 <<'PY'
import time

import xdrive

SCREEN = (1600, 1000)


def test(session):
    window = session.window
    colours = session.colours
    editor = xdrive.Editor(session)

    def editor_shows(what):
        shot = editor.wait_picture(what)
        xdrive.check(xdrive.outside_picture_black(shot), "%s: not black beside the picture" % what, shot)
        session.keep(shot, what.replace(" ", "-"))
        return shot

    def resized(size, what):
        window.resize(*size)
        shot = window.shot()
        xdrive.check(shot.width == size[0] and shot.height == size[1], "%s: window is %dx%d" %
                     (what, shot.width, shot.height), shot)
        return shot

    def f11_to(size, what):
        window.tap("F11", 0.1)
        deadline = time.monotonic() + 15
        while window.size() != size:
            if time.monotonic() > deadline:
                raise xdrive.Failure("%s: the window stays %dx%d" % ((what,) + window.size()), window.shot())
            time.sleep(0.05)

    editor.wait_editor()

    # Wider than 4:3: bars left and right (picture 800 x 600 at x 200).
    resized((1200, 600), "editor 1200x600")
    editor.click(150, 50)
    editor.point(250, 50)
    shot = editor_shows("editor 1200x600")
    xdrive.check(shot.rect == (200, 0, 800, 600), "picture at %s in 1200x600" % (shot.rect,), shot)

    # Taller than 4:3: bars above and below (picture 500 x 375 at y 162).
    resized((500, 700), "editor 500x700")
    editor.click(250, 50)
    editor.point(250, 150)
    shot = editor_shows("editor 500x700")
    xdrive.check(shot.rect == (0, 162, 500, 375), "picture at %s in 500x700" % (shot.rect,), shot)

    # F11: the window covers the screen (1333 x 1000 of picture at x 133).
    f11_to(SCREEN, "F11 in the editor")
    editor.click(250, 150)
    editor.point(50, 150)
    shot = editor_shows("editor full screen")
    xdrive.check(shot.rect == (133, 0, 1333, 1000), "picture at %s in full screen" % (shot.rect,), shot)
    f11_to((500, 700), "F11 again in the editor")
    xdrive.check(window.origin() == xdrive.PLACE, "the window is not back in its place: %s" % (window.origin(),))
    editor.point(55, 150)
    editor_shows("editor back from full screen")
    editor.end()

    # The walk-through: ceiling on the picture's top row, floor on its
    # bottom row, black around it.
    ceiling = colours[xdrive.CEILING]
    floor = colours[xdrive.FLOOR]

    def walk_layout(shot):
        return (shot.pixel(0, 0) == ceiling and shot.pixel(319, 0) == ceiling and
                shot.pixel(0, 199) == floor and shot.pixel(319, 199) == floor and
                xdrive.outside_picture_black(shot))

    def walk_shows(what):
        shot = window.wait_for(walk_layout, "%s: the picture between black bars" % what)
        session.keep(shot, what.replace(" ", "-"))
        return shot

    window.wait_for(xdrive.in_walk_through(session), "the walk-through")
    walk_shows("walk 500x700")
    # Walking towards the wall at x = 250 while the window changes.
    window.key("Up", True)
    try:
        time.sleep(0.2)
        resized((1200, 600), "walking 1200x600")
        walk_shows("walking 1200x600")
        resized((500, 700), "walking 500x700")
        walk_shows("walking 500x700")
        resized((960, 720), "walking 960x720")
        walk_shows("walking 960x720")
    finally:
        window.key("Up", False)

    # A sidestep (E) acts while its make code is the last byte the program
    # has from the keyboard: F11 pressed meanwhile must not stop it.
    window.key("e", True)
    try:
        time.sleep(0.3)
        f11_to(SCREEN, "F11 while walking")
        first = walk_shows("walk full screen")
        time.sleep(0.2)
        later = window.shot()
        moved = sum(1 for y in range(0, 200, 2) for x in range(0, 320, 2)
                    if first.pixel(x, y) != later.pixel(x, y))
        xdrive.check(moved > 100, "the sidestep stopped at F11 (%d pixels changed)" % moved, later)
    finally:
        window.key("e", False)
    f11_to((960, 720), "F11 again while walking")
    walk_shows("walk back from full screen")
    window.tap("Escape", 0.5)


xdrive.run(test)
PY
wait_for_end 20
[ "$rc" -eq 0 ] || fail "exit code $rc, expected 0"
echo "PASS"
