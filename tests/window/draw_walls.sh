#!/usr/bin/env bash
# Walls drawn with the real mouse in the window: the right button carries the
# anchor, left clicks (a tap too) end walls at the snapped pointer, and the
# window shows, pixel for pixel, the grid, the walls (a dot under a wall turns
# black, a dot under two walls stays white) and the rubber band to the
# pointer, also after another window has covered it. Releasing Escape ends
# the editor; Escape in the walk-through ends the run with exit code 0.
# Usage: draw_walls.sh WALLVIEW RUN_FOLDER
source "$(dirname "$0")/session.bash"

start_xvfb 1280x1024
start_wallview
drive 120 <<'PY'
import xdrive


def test(session):
    editor = xdrive.Editor(session)
    editor.wait_editor()
    # The anchor from (100, 100) to the dot at (60, 40); the pointer off
    # the grid snaps down to the dot to its upper left.
    editor.point(100, 100)
    editor.drag_anchor(62, 43)
    editor.click(203, 41)   # level, to (200, 40)
    editor.click(204, 144)  # upright, to (200, 140)
    # Diagonal, to (140, 80), by a tap: press and release reach the window
    # together, and the click still counts.
    editor.click(140, 80, hold=0)
    editor.point(142, 163)  # the rubber band down to (140, 160)
    shot = editor.wait_picture("the grid, three walls and the rubber band")
    session.keep(shot, "walls")
    # Where the walls meet, the dot was drawn over twice.
    white = session.colours[15]
    xdrive.check(shot.pixel(200, 40) == white and shot.pixel(200, 140) == white,
                 "the dots where walls meet are not white", shot)
    # Covered by another window and uncovered: drawn again.
    session.window.cover(0.3)
    editor.wait_picture("the picture drawn again after another window covered it")
    editor.end()
    shot = session.window.wait_for(xdrive.in_walk_through(session), "the walk-through")
    session.keep(shot, "walk-through")
    session.window.tap("Escape", 0.5)


xdrive.run(test)
PY
wait_for_end 20
[ "$rc" -eq 0 ] || fail "exit code $rc, expected 0"
echo "PASS"
