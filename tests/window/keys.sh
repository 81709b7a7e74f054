#!/usr/bin/env bash
# The walk-through's keys from the window's keyboard, by the keys' places:
# each one held for a moment moves the picture its own way (walk, turn,
# sidestep, eye, zoom, brightness, with both Ctrl and both Alt keys). Keys
# held when the window loses the focus are let go: the view stops turning
# while Left is still down elsewhere.
# Usage: keys.sh WALLVIEW RUN_FOLDER
source "$(dirname "$0")/session.bash"

start_xvfb 1280x1024
start_wallview
drive 240 <<'PY'
import time

import xdrive

MAP = 23


def test(session):
    window = session.window
    colours = session.colours
    ceiling = colours[xdrive.CEILING]

    # One wall across the view, 40 ahead, from (200, 60) to (200, 140). A
    # first wall behind the viewer takes the texture whose grey is that of
    # the map; the one ahead has none of it.
    editor = xdrive.Editor(session)
    editor.wait_editor()
    editor.point(100, 100)
    editor.drag_anchor(120, 140)
    editor.click(120, 60)
    editor.drag_anchor(200, 60)
    editor.click(200, 140)
    editor.end()
    window.wait_for(xdrive.in_walk_through(session), "the walk-through")

    def map_line(shot):
        """The map's line of the wall ahead (above the centre marker)."""
        return [(x, y) for y in range(98) for x in range(320) if shot.pixel(x, y) == colours[MAP]]

    def mean_x(shot):
        line = map_line(shot)
        return sum(x for x, _ in line) / max(len(line), 1)

    def mean_y(shot):
        line = map_line(shot)
        return sum(y for _, y in line) / max(len(line), 1)

    def tilt(shot):
        """How much lower the line's right end is than its left end."""
        line = sorted(map_line(shot))
        third = max(len(line) // 3, 1)
        left = line[:third]
        right = line[-third:]
        return sum(y for _, y in right) / len(right) - sum(y for _, y in left) / len(left)

    def wall_top(shot):
        """The first row of the wall in column 40."""
        return next((y for y in range(200) if shot.pixel(40, y) != ceiling), 200)

    def wall_rows(shot):
        return xdrive.wall_rows(shot, 40, colours)

    def light(shot):
        return sum(shot.pixel(5, 5))

    # Key, what it changes, the way it changes it (+1 more, -1 less).
    cases = [
        ("Up", "map line's depth (nearer)", mean_y, +1),
        ("Down", "map line's depth (nearer)", mean_y, -1),
        ("Left", "map line's tilt", tilt, +1),
        ("Right", "map line's tilt", tilt, -1),
        ("e", "map line's place across", mean_x, +1),
        ("r", "map line's place across", mean_x, -1),
        ("t", "wall's top row", wall_top, +1),
        ("y", "wall's top row", wall_top, -1),
        ("q", "wall's rows", wall_rows, +1),
        ("w", "wall's rows", wall_rows, -1),
        ("Alt_L", "ceiling's light", light, -1),
        ("Control_L", "ceiling's light", light, +1),
        ("Alt_R", "ceiling's light", light, -1),
        ("Control_R", "ceiling's light", light, +1),
    ]
    before = window.shot()
    for key, what, measure, way in cases:
        was = measure(before)
        window.key(key, True)
        try:
            time.sleep(0.2)
            window.wait_for(lambda s: (measure(s) - was) * way > 0,
                            "%s held to change the %s (%s)" % (key, what, was))
        finally:
            window.key(key, False)
        time.sleep(0.3)
        before = window.shot()
        session.keep(before, key)

    # The focus elsewhere while Left is held: the window lets the key go.
    picture = xdrive.view
    still = picture(before)
    window.key("Left", True)
    try:
        window.wait_for(lambda s: picture(s) != still, "the view to turn")
        window.focus(False)
        time.sleep(0.3)
        first = picture(window.shot())
        time.sleep(0.5)
        later = window.shot()
        xdrive.check(picture(later) == first, "the view turns on without the focus", later)
    finally:
        window.key("Left", False)
    window.focus(True)
    time.sleep(0.3)
    back = window.shot()
    xdrive.check(picture(back) == first, "the view turned when the focus came back", back)
    window.tap("Escape", 0.5)


xdrive.run(test)
PY
wait_for_end 20
[ "$rc" -eq 0 ] || fail "exit code $rc, expected 0"
echo "PASS"
