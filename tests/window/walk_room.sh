#!/usr/bin/env bash
# A square room drawn around the start point with the real mouse, then walked
# through with the real keyboard: Up walks to the wall ahead until the wall
# stops the viewer (the wall then covers more rows and the top-down map shows
# it nearer), Left turns (another picture), Space shows the wall outlines in
# colour 15 (and from then on the centre marker is filled in colour 1), the
# frame-rate figure shows at (280, 20), the picture comes back after another
# window has covered it, and Escape ends the run with exit code 0.
# Usage: walk_room.sh WALLVIEW RUN_FOLDER
source "$(dirname "$0")/session.bash"

start_xvfb 1280x1024
start_wallview
drive 180 <<'PY'
import time

import xdrive

MAP = 23
MARKER = [(x, y) for x in range(158, 163) for y in range(98, 103)]


def count(shot, colour, columns=range(320), rows=range(200)):
    return sum(1 for y in rows for x in columns if shot.pixel(x, y) == colour)


def marker_is(shot, colour):
    return all(shot.pixel(x, y) == colour for x, y in MARKER)


def hold(window, key, until, what, least=0.0, timeout=20.0):
    """Holds a key for at least `least` seconds and until until(shot)."""
    window.key(key, True)
    try:
        start = time.monotonic()
        shot = window.wait_for(until, what, timeout)
        while time.monotonic() - start < least:
            time.sleep(0.05)
            shot = window.shot()
        return shot
    finally:
        window.key(key, False)


def test(session):
    window = session.window
    colours = session.colours
    editor = xdrive.Editor(session)
    editor.wait_editor()
    editor.draw(xdrive.ROOM)
    session.keep(editor.wait_picture("the room in the editor"), "room")
    editor.end()

    # Facing the wall at x = 200 from (160, 100), 40 away. The top-down map
    # shows the room about the centre: the wall ahead on row 60, the wall
    # behind on row 140, the side walls from row 60 down to the centre.
    start = window.wait_for(xdrive.in_walk_through(session), "the walk-through")
    session.keep(start, "start")
    map_colour = colours[MAP]
    for x, y in [(130, 60), (160, 60), (190, 60), (130, 140), (190, 140), (120, 80), (200, 80)]:
        xdrive.check(start.pixel(x, y) == map_colour, "no top-down map line at (%d, %d)" % (x, y), start)
    # Before any outline the marker is filled in the highest colour.
    xdrive.check(marker_is(start, colours[255]), "no centre marker in colour 255", start)
    rows_far = xdrive.wall_rows(start, 40, colours)

    # Up until the wall stops the viewer 10 before it: the wall ahead on
    # row 90 of the map.
    near = hold(window, "Up", lambda s: all(s.pixel(x, 90) == map_colour for x in (130, 160, 190)),
                "the wall ahead on row 90 of the map", least=1.0)
    time.sleep(0.3)
    near = window.shot()
    session.keep(near, "near")
    xdrive.check(all(near.pixel(x, 90) == map_colour for x in (130, 160, 190)),
                 "the viewer went on past 10 before the wall", near)
    rows_near = xdrive.wall_rows(near, 40, colours)
    xdrive.check(rows_near > rows_far + 80,
                 "the wall covers %d rows of column 40 near it, %d from afar" % (rows_near, rows_far), near)

    # Left turns the view. The frame-rate figure shows in the one refresh
    # after each update of the meter: it is read from a burst of pictures
    # of its place taken while turning.
    def turned(shot):
        changed = sum(1 for y in range(0, 200, 4) for x in range(0, 320, 4)
                      if shot.pixel(x, y) != near.pixel(x, y))
        return changed > 0.3 * 80 * 50

    figures = set()
    window.key("Left", True)
    try:
        started = time.monotonic()
        window.wait_for(turned, "the view to turn")
        figures.update(xdrive.figures_shown(window, colours[14], max(0.0, 1.0 - (time.monotonic() - started))))
    finally:
        window.key("Left", False)
    time.sleep(0.3)
    plain = window.shot()
    session.keep(plain, "turned")
    print("frame-rate figures seen while turning: %s" % ", ".join(sorted(figures, key=int)))

    # Covered by another window and uncovered while nothing moves: the
    # same picture is drawn again.
    window.cover(0.3)
    window.wait_for(lambda s: xdrive.view(s) == xdrive.view(plain),
                    "the picture drawn again after another window covered it")

    # Space: outlines in colour 15 over the picture, and the marker now in
    # colour 1 (the outline routine leaves solid colour 1 as the fill).
    white = colours[15]
    outlined = hold(window, "space", lambda s: marker_is(s, colours[1]), "the marker in colour 1", least=0.3)
    session.keep(outlined, "outlines")
    before = count(plain, white)
    after = count(outlined, white)
    xdrive.check(after > before + 100,
                 "%d pixels of colour 15 with Space held, %d without" % (after, before), outlined)
    xdrive.check(marker_is(outlined, colours[1]), "no centre marker in colour 1", outlined)

    window.tap("Escape", 0.5)


xdrive.run(test)
PY
wait_for_end 20
[ "$rc" -eq 0 ] || fail "exit code $rc, expected 0"
echo "PASS"
