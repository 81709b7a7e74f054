#!/usr/bin/env bash
# The picture in the window in each way of scaling, at two window sizes,
# one wider than 4:3 (bars at the sides) and one taller (bars above and
# below), measured on the editor's grid of white dots (one picture pixel
# every 5):
#  - sharp: every dot covers the same width and height of window pixels
#    (the picture's scale) give or take one mixed line on each side;
#  - nearest: every window pixel is black or white, a dot 2 or 3 wide;
#  - integer: every dot a whole block of window pixels, all the same.
# In each the pointer lands on the picture pixel under it: rubber bands
# drawn to points across the picture show where they should.
# Usage: scaling.sh WALLVIEW RUN_FOLDER
source "$(dirname "$0")/session.bash"

start_xvfb 1280x1024
for scaling in sharp nearest integer; do
  start_wallview -- --scaling "$scaling" --window 1000x600
  drive 120 <<'PY'
import xdrive

WHITE = (255, 255, 255)


def runs(values):
    """Dots along a line of window pixels (0..255 each): for each, its
    window pixels wholly white, those partly white, and their sum in
    whole pixels."""
    found = []
    current = None
    for v in values + [0]:
        if v > 0:
            current = current or [0, 0, 0.0]
            current[0 if v == 255 else 1] += 1
            current[2] += v / 255.0
        elif current:
            found.append(tuple(current))
            current = None
    return found


def measure(shot, what):
    x0, y0, w, h = shot.rect
    # Along the dots of picture row 150 and of picture column 250, through
    # their middles, away from the rubber band at (100, 100).
    _, ys = xdrive._centres(shot.rect)
    xs, _ = xdrive._centres(shot.rect)
    row = [shot.window_pixel(x, ys[150])[0] for x in range(x0, x0 + w)]
    column = [shot.window_pixel(xs[250], y)[0] for y in range(y0, y0 + h)]
    for name, line, scale in (("across", row, w / 320.0), ("down", column, h / 200.0)):
        dots = runs(line)
        xdrive.check(len(dots) == (64 if name == "across" else 40),
                     "%s %s: %d dots" % (what, name, len(dots)), shot)
        whole = sorted({d[0] for d in dots})
        mixed = max(d[1] for d in dots)
        sizes = sorted({round(d[2], 1) for d in dots})
        print("%s %s: scale %.3f, dots of %s whole pixels, at most %d mixed, covering %s" %
              (what, name, scale, whole, mixed, sizes))
        if xdrive.SCALING == "sharp":
            xdrive.check(max(whole) - min(whole) <= 1 and mixed <= 2, "%s %s: uneven dots" % (what, name), shot)
            xdrive.check(all(abs(d[2] - scale) < 0.06 for d in dots), "%s %s: a dot's size is not %.3f" %
                         (what, name, scale), shot)
        else:
            xdrive.check(mixed == 0, "%s %s: mixed pixels" % (what, name), shot)
            allowed = {int(scale)} if xdrive.SCALING == "integer" else {int(scale), int(scale) + 1}
            xdrive.check(set(whole) <= allowed, "%s %s: dots %s wide, not %s" % (what, name, whole, allowed), shot)
    xdrive.check(xdrive.outside_picture_black(shot), "%s: not black beside the picture" % what, shot)


def test(session):
    window = session.window
    editor = xdrive.Editor(session)
    editor.wait_editor()
    for size in [(1000, 600), (700, 700)]:
        what = "%s %dx%d" % (xdrive.SCALING, size[0], size[1])
        window.resize(*size)
        editor.point(100, 100)
        shot = editor.wait_picture("%s: the grid" % what)
        session.keep(shot, what.replace(" ", "-"))
        measure(shot, what)
        # The pointer on picture pixels near the edges and corners: the band
        # from the anchor at (100, 100) ends at the dot to their upper left.
        for px, py in [(3, 101), (319, 104), (102, 2), (101, 199), (1, 1), (197, 196)]:
            editor.point(px, py)
    window.tap("Escape", 0.2)


xdrive.run(test)
PY
  kill "$app" 2>/dev/null
  wait "$app" 2>/dev/null
  app=""
done
echo "PASS"
