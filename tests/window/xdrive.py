"""Drives the wallview window on an X server, as a user would, and reads back
what it shows.

Input goes through the XTEST extension (the pointer, its buttons and keys
by their keysyms); pictures are read from the window with XGetImage. Window
positions are mapped to pixels of the 320 x 200 picture the way the window
host maps them: the picture fills the largest 4:3 rectangle centred in the
window (or, with integer scaling, the largest whole blocks nearest 4:3),
and the pointer is on the picture pixel under its window pixel's centre.
A picture pixel's colour is read where the window shows it alone (with
sharp scaling, away from the mixed line on its edges). How the window
scales comes from $WALLVIEW_SCALING (sharp, nearest or integer; session.bash
sets it from the program's --scaling).

The window tests run their Python through session.bash, which makes this
module importable.
"""
import ctypes
import os
import re
import sys
import time

PICTURE_WIDTH = 320
PICTURE_HEIGHT = 200
# Where Window.resize puts the window.
PLACE = (8, 8)
SCALING = os.environ.get("WALLVIEW_SCALING", "sharp")


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int),
                ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
                ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong),
                ("blue_mask", ctypes.c_ulong)]


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


def _libraries():
    xlib = ctypes.cdll.LoadLibrary("libX11.so.6")
    xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")
    p, u, i = ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int
    xlib.XOpenDisplay.restype = p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XCloseDisplay.argtypes = [p]
    xlib.XDefaultRootWindow.restype = u
    xlib.XDefaultRootWindow.argtypes = [p]
    xlib.XSync.argtypes = [p, i]
    xlib.XFlush.argtypes = [p]
    xlib.XStringToKeysym.restype = u
    xlib.XStringToKeysym.argtypes = [ctypes.c_char_p]
    xlib.XKeysymToKeycode.restype = ctypes.c_ubyte
    xlib.XKeysymToKeycode.argtypes = [p, u]
    xlib.XGetGeometry.argtypes = [p, u, ctypes.POINTER(u), ctypes.POINTER(i), ctypes.POINTER(i),
                                  ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_uint),
                                  ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_uint)]
    xlib.XTranslateCoordinates.argtypes = [p, u, u, i, i, ctypes.POINTER(i), ctypes.POINTER(i),
                                           ctypes.POINTER(u)]
    xlib.XGetImage.restype = ctypes.POINTER(_XImage)
    xlib.XGetImage.argtypes = [p, u, i, i, ctypes.c_uint, ctypes.c_uint, u, i]
    xlib.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
    xlib.XMoveResizeWindow.argtypes = [p, u, i, i, ctypes.c_uint, ctypes.c_uint]
    xlib.XSetInputFocus.argtypes = [p, u, i, u]
    xlib.XCreateSimpleWindow.restype = u
    xlib.XCreateSimpleWindow.argtypes = [p, u, i, i, ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, u, u]
    xlib.XMapRaised.argtypes = [p, u]
    xlib.XDestroyWindow.argtypes = [p, u]
    xlib.XSetErrorHandler.restype = p
    xlib.XSetErrorHandler.argtypes = [p]
    xlib.XInternAtom.restype = u
    xlib.XInternAtom.argtypes = [p, ctypes.c_char_p, i]
    xlib.XSendEvent.argtypes = [p, u, i, ctypes.c_long, ctypes.POINTER(_Event)]
    xtst.XTestFakeMotionEvent.argtypes = [p, i, i, i, u]
    xtst.XTestFakeButtonEvent.argtypes = [p, ctypes.c_uint, i, u]
    xtst.XTestFakeKeyEvent.argtypes = [p, ctypes.c_uint, i, u]
    return xlib, xtst


_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


def picture_rect(width, height):
    """Where the picture lies in width x height: (x, y, w, h)."""
    if SCALING == "integer":
        most_across = max(1, width // PICTURE_WIDTH)
        most_down = max(1, height // PICTURE_HEIGHT)
        down = min(most_down, (12 * most_across + 5) // 10)
        across = min(most_across, max(1, (10 * down + 6) // 12))
        w, h = across * PICTURE_WIDTH, down * PICTURE_HEIGHT
        return ((width - w) // 2, (height - h) // 2, w, h)
    if width * 3 >= height * 4:
        h = height
        w = height * 4 // 3
    else:
        w = width
        h = width * 3 // 4
    w = max(w, 1)
    h = max(h, 1)
    return ((width - w) // 2, (height - h) // 2, w, h)


def picture_span(pixel, start, extent, pixels):
    """Window positions (first, last) that show picture pixel `pixel` along
    one axis: the offsets o whose centre falls on it, that is
    (2o + 1) * pixels // (2 * extent) == pixel."""
    if not 0 <= pixel < pixels:
        raise ValueError("picture pixel %d out of 0..%d" % (pixel, pixels - 1))
    first = max(0, -(-(2 * extent * pixel - pixels) // (2 * pixels)))
    last = -(-(2 * extent * (pixel + 1) - pixels) // (2 * pixels)) - 1
    if last < first:
        raise ValueError("picture pixel %d is not shown" % pixel)
    return start + first, start + last


_CENTRES = {}


def _centre(pixel, start, extent, pixels):
    """The window position at the middle of those showing `pixel` (with
    sharp scaling, of those showing it alone: the o with o * pixels >=
    pixel * extent and (o + 1) * pixels <= (pixel + 1) * extent)."""
    if SCALING == "sharp":
        first = -(-pixel * extent // pixels)
        last = (pixel + 1) * extent // pixels - 1
        if first <= last:
            return start + (first + last) // 2
    return sum(picture_span(pixel, start, extent, pixels)) // 2


def _centres(rect):
    """For a picture at rect: the window column in the middle of each
    picture column, and the window row in the middle of each picture row."""
    if rect not in _CENTRES:
        xs = [_centre(px, rect[0], rect[2], PICTURE_WIDTH) for px in range(PICTURE_WIDTH)]
        ys = [_centre(py, rect[1], rect[3], PICTURE_HEIGHT) for py in range(PICTURE_HEIGHT)]
        _CENTRES[rect] = (xs, ys)
    return _CENTRES[rect]


def palette(run_folder):
    """The colours of the 256 indexes as the window shows them during the
    editor (and in the walk-through at the start brightness)."""
    with open(os.path.join(run_folder, "paldosya"), "rb") as f:
        data = f.read(768)
    colours = [(0, 0, 0)]
    for n in range(1, 256):
        triple = data[3 * (n - 1):3 * n]
        colours.append(tuple((min(c, 63) * 255 + 31) // 63 for c in triple))
    return colours


class Shot:
    """A picture of the window: its size and its pixels."""

    def __init__(self, width, height, rows, left=0, top=0):
        self.width = width    # of the window
        self.height = height
        # Rows of the part taken, from window position (left, top): bytes
        # objects of 3 bytes a pixel (r, g, b).
        self.rows = rows
        self.left = left
        self.top = top
        self.rect = picture_rect(width, height)

    def window_pixel(self, x, y):
        row = self.rows[y - self.top]
        x -= self.left
        return (row[3 * x], row[3 * x + 1], row[3 * x + 2])

    def pixel(self, px, py):
        """The colour the window shows for picture pixel (px, py), taken
        at the middle of the window pixels that show it."""
        xs, ys = _centres(self.rect)
        return self.window_pixel(xs[px], ys[py])

    def save(self, path):
        with open(path, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (len(self.rows[0]) // 3, len(self.rows)))
            for row in self.rows:
                f.write(row)


class Window:
    """The wallview window on the display named by $DISPLAY."""

    def __init__(self, window_id):
        self.xlib, self.xtst = _libraries()
        self.display = self.xlib.XOpenDisplay(None)
        if not self.display:
            sys.exit("cannot open the display")
        self.window = window_id
        self.root = self.xlib.XDefaultRootWindow(self.display)
        # An X error (a picture asked for while the window changes size)
        # fails that request instead of ending the process.
        self._on_error = _ERROR_HANDLER(lambda display, event: 0)
        self.xlib.XSetErrorHandler(ctypes.cast(self._on_error, ctypes.c_void_p))

    # ---- geometry
    def size(self):
        root = ctypes.c_ulong()
        x, y = ctypes.c_int(), ctypes.c_int()
        w, h, b, d = (ctypes.c_uint() for _ in range(4))
        if not self.xlib.XGetGeometry(self.display, self.window, ctypes.byref(root), ctypes.byref(x),
                                      ctypes.byref(y), ctypes.byref(w), ctypes.byref(h),
                                      ctypes.byref(b), ctypes.byref(d)):
            raise RuntimeError("no window")
        return w.value, h.value

    def origin(self):
        x, y = ctypes.c_int(), ctypes.c_int()
        child = ctypes.c_ulong()
        self.xlib.XTranslateCoordinates(self.display, self.window, self.root, 0, 0, ctypes.byref(x),
                                        ctypes.byref(y), ctypes.byref(child))
        return x.value, y.value

    def resize(self, width, height, timeout=30.0):
        """Resizes the window (as a user dragging its border would), moved
        near the top-left corner of the screen so that all of it can be
        seen, and waits until the server has done it. (Not to the corner
        itself: SDL under no window manager takes a move to (0, 0) for no
        move at all.)"""
        self.xlib.XMoveResizeWindow(self.display, self.window, PLACE[0], PLACE[1], width, height)
        self.xlib.XSync(self.display, 0)
        deadline = time.monotonic() + timeout
        while self.size() != (width, height):
            if time.monotonic() > deadline:
                raise RuntimeError("window stays %dx%d" % self.size())
            time.sleep(0.02)

    def cover(self, seconds):
        """Another window over this one for a while, then gone: the server
        keeps nothing of what it hid, the program must draw it again."""
        x, y = self.origin()
        width, height = self.size()
        other = self.xlib.XCreateSimpleWindow(self.display, self.root, x, y, width, height, 0, 0, 0x808080)
        self.xlib.XMapRaised(self.display, other)
        self.xlib.XSync(self.display, 0)
        time.sleep(seconds)
        self.xlib.XDestroyWindow(self.display, other)
        self.xlib.XSync(self.display, 0)

    def close(self):
        """Asks the window to close, as a window manager does when its close
        button is clicked: a WM_DELETE_WINDOW message. (Destroying the
        window instead is no close: the X connection fails.)"""
        event = _Event()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = self.window
        event.xclient.message_type = self.xlib.XInternAtom(self.display, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = self.xlib.XInternAtom(self.display, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        if not self.xlib.XSendEvent(self.display, self.window, 0, 0, ctypes.byref(event)):
            raise RuntimeError("XSendEvent failed")
        self.xlib.XFlush(self.display)

    # ---- input
    def focus(self, here):
        """Gives the keyboard focus to the window (here) or takes it away
        (to no window, as when a window manager hands it to another
        program: the keys then reach none of ours)."""
        revert_to_pointer_root = 1
        self.xlib.XSetInputFocus(self.display, self.window if here else 0, revert_to_pointer_root, 0)
        self.xlib.XSync(self.display, 0)

    def focus_elsewhere(self):
        """Another program's window, in the screen's top-left corner beside
        this one, takes the keyboard focus (as when the user clicks into
        another program). Returns it, for focus_back."""
        other = self.xlib.XCreateSimpleWindow(self.display, self.root, 0, 0, 64, 64, 0, 0, 0x808080)
        self.xlib.XMapRaised(self.display, other)
        self.xlib.XSync(self.display, 0)
        time.sleep(0.1)
        revert_to_pointer_root = 1
        self.xlib.XSetInputFocus(self.display, other, revert_to_pointer_root, 0)
        self.xlib.XSync(self.display, 0)
        return other

    def focus_back(self, other):
        """The focus back to this window, the other one gone."""
        self.focus(True)
        self.xlib.XDestroyWindow(self.display, other)
        self.xlib.XSync(self.display, 0)

    def title(self):
        """The window's title (WM_NAME, as xdotool reads it)."""
        import subprocess
        return subprocess.run(["xdotool", "getwindowname", str(self.window)], capture_output=True,
                              text=True, timeout=10).stdout.strip()

    def move_window(self, x, y):
        """The pointer to window position (x, y)."""
        ox, oy = self.origin()
        self.xtst.XTestFakeMotionEvent(self.display, -1, ox + x, oy + y, 0)
        self.xlib.XSync(self.display, 0)

    def move(self, px, py):
        """The pointer onto the middle of picture pixel (px, py)."""
        width, height = self.size()
        rect = picture_rect(width, height)
        x0, x1 = picture_span(px, rect[0], rect[2], PICTURE_WIDTH)
        y0, y1 = picture_span(py, rect[1], rect[3], PICTURE_HEIGHT)
        self.move_window((x0 + x1) // 2, (y0 + y1) // 2)

    def button(self, number, down):
        self.xtst.XTestFakeButtonEvent(self.display, number, 1 if down else 0, 0)
        self.xlib.XSync(self.display, 0)

    def key(self, name, down):
        keysym = self.xlib.XStringToKeysym(name.encode())
        code = self.xlib.XKeysymToKeycode(self.display, keysym)
        if code == 0:
            raise RuntimeError("no key " + name)
        self.xtst.XTestFakeKeyEvent(self.display, code, 1 if down else 0, 0)
        self.xlib.XSync(self.display, 0)

    def tap(self, name, hold=0.3):
        self.key(name, True)
        time.sleep(hold)
        self.key(name, False)

    # ---- pictures
    def grab(self, x=0, y=0, width=None, height=None):
        """Raw pixels of a part of the window: (width, height, bytes_per_line,
        bytes) of 32-bit pixels, blue first."""
        if width is None or height is None:
            width, height = self.size()
        image = self.xlib.XGetImage(self.display, self.window, x, y, width, height, 0xFFFFFFFF, 2)
        if not image:
            raise WindowChanged()
        try:
            im = image.contents
            if im.bits_per_pixel != 32 or im.byte_order != 0:
                raise RuntimeError("unexpected image format: %d bits" % im.bits_per_pixel)
            data = ctypes.string_at(im.data, im.bytes_per_line * im.height)
            return im.width, im.height, im.bytes_per_line, data
        finally:
            self.xlib.XDestroyImage(image)

    def shot(self, area=None, tries=20):
        """A picture of the whole window, or of the window pixels that show
        the picture pixels of area (x, y, width, height)."""
        for _ in range(tries - 1):
            try:
                return self._shot(area)
            except WindowChanged:
                time.sleep(0.05)
        return self._shot(area)

    def _shot(self, area):
        width, height = self.size()
        if area is None:
            left, top, right, bottom = 0, 0, width, height
        else:
            rect = picture_rect(width, height)
            left = picture_span(area[0], rect[0], rect[2], PICTURE_WIDTH)[0]
            top = picture_span(area[1], rect[1], rect[3], PICTURE_HEIGHT)[0]
            right = picture_span(area[0] + area[2] - 1, rect[0], rect[2], PICTURE_WIDTH)[1] + 1
            bottom = picture_span(area[1] + area[3] - 1, rect[1], rect[3], PICTURE_HEIGHT)[1] + 1
        w, h, pitch, data = self.grab(left, top, right - left, bottom - top)
        rows = []
        for y in range(h):
            line = data[y * pitch:y * pitch + 4 * w]
            rgb = bytearray(3 * w)
            rgb[0::3] = line[2::4]
            rgb[1::3] = line[1::4]
            rgb[2::3] = line[0::4]
            rows.append(bytes(rgb))
        return Shot(width, height, rows, left, top)

    def wait_for(self, test, what, timeout=45.0):
        """Takes pictures until test(shot) holds; returns that shot."""
        deadline = time.monotonic() + timeout
        while True:
            shot = self.shot()
            if test(shot):
                return shot
            if time.monotonic() > deadline:
                raise Failure("timed out waiting for " + what, shot)
            time.sleep(0.03)


class WindowChanged(Exception):
    pass


class Failure(Exception):
    def __init__(self, message, shot=None):
        super().__init__(message)
        self.shot = shot


# ---- the frame-rate figure

_FONT = None


def _font():
    """Glyphs of the digits and the minus sign, from the graphics library's
    font source: {char: 8 row bytes}."""
    global _FONT
    if _FONT is None:
        source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "platform", "graphics",
                              "font8x8.cpp")
        with open(source) as f:
            text = f.read()
        glyphs = {}
        for match in re.finditer(r"//\s*(\d+)\s+'(.)'\s*\{([^}]*)\}", text):
            rows = [int(v, 16) for v in re.findall(r"0x([0-9A-Fa-f]{2})", match.group(3))]
            if len(rows) == 8:
                glyphs[match.group(2)] = rows
        missing = [c for c in "0123456789-" if c not in glyphs]
        if missing:
            raise RuntimeError("no glyphs for %s in %s" % ("".join(missing), source))
        _FONT = {c: glyphs[c] for c in "0123456789-"}
    return _FONT


def read_figure(shot, colour, x=280, y=20, cells=6):
    """The text drawn in `colour` at picture (x, y) in the 8 x 8 font, or
    None when no character of it is there."""
    font = _font()
    text = ""
    for cell in range(cells):
        rows = []
        for r in range(8):
            bits = 0
            for c in range(8):
                if shot.pixel(x + 8 * cell + c, y + r) == colour:
                    bits |= 0x80 >> c
            rows.append(bits)
        found = [ch for ch, glyph in font.items() if glyph == rows]
        if not found:
            break
        text += found[0]
    return text or None


def figures_shown(window, colour, seconds, timeout=20.0):
    """The frame-rate figures seen (each in the one refresh after an update
    of the meter) in a burst of pictures of its place taken for a while,
    in order, one for each run of the same figure; at least one."""
    seen = []
    started = time.monotonic()
    while time.monotonic() - started < seconds or not seen:
        figure = read_figure(window.shot((280, 20, 40, 8)), colour)
        if figure and (not seen or seen[-1] != figure):
            seen.append(figure)
        if time.monotonic() - started > timeout:
            raise Failure("no frame-rate figure at (280, 20)", window.shot())
    return seen


def sound_bursts(path):
    """The sound SDL's disk audio driver wrote to path (16-bit little-endian
    samples) as runs of samples that are not silent (a square
    wave is never 0 while a tone sounds): (first sample, length) each, and
    whether a tone still sounds at the end."""
    import array
    samples = array.array("h")
    with open(path, "rb") as f:
        samples.frombytes(f.read())
    if sys.byteorder == "big":
        samples.byteswap()
    bursts = []
    start = None
    for i, s in enumerate(samples):
        if s != 0 and start is None:
            start = i
        elif s == 0 and start is not None:
            bursts.append((start, i - start))
            start = None
    return samples, bursts, start is not None


# ---- a test session

class Session:
    """What a test script gets from its arguments (the window id and the
    run folder): the window, the colours, and a place to keep pictures."""

    def __init__(self, argv):
        self.window = Window(int(argv[1]))
        self.run_folder = argv[2]
        self.colours = palette(self.run_folder)
        self.shots = os.environ.get("WINDOW_TEST_SHOTS")
        self.count = 0

    def keep(self, shot, name):
        """Saves the picture when WINDOW_TEST_SHOTS names a folder."""
        if self.shots and shot is not None:
            self.count += 1
            os.makedirs(self.shots, exist_ok=True)
            shot.save(os.path.join(self.shots, "%02d-%s.ppm" % (self.count, name)))


def run(test):
    """Runs test(session); a failure is reported in one line (and its last
    picture kept) with exit code 1."""
    session = Session(sys.argv)
    try:
        test(session)
    except Failure as failure:
        session.keep(failure.shot, "failure")
        print("FAIL: %s" % failure)
        sys.exit(1)


def check(condition, message, shot=None):
    if not condition:
        raise Failure(message, shot)


# ---- the editor: a grid of dots 5 pixels apart, lines drawn by XOR

GRID_STEP = 5


def snap(value):
    return value // GRID_STEP * GRID_STEP


def line_pixels(a, b):
    """The pixels of a level, upright or 45-degree line from a to b, both
    ends included (the only lines whose pixels the tests predict)."""
    dx = b[0] - a[0]
    dy = b[1] - a[1]
    if dx != 0 and dy != 0 and abs(dx) != abs(dy):
        raise ValueError("line %s-%s is neither level, upright nor diagonal" % (a, b))
    n = max(abs(dx), abs(dy))
    sx = (dx > 0) - (dx < 0)
    sy = (dy > 0) - (dy < 0)
    return [(a[0] + sx * k, a[1] + sy * k) for k in range(n + 1)]


def editor_picture(lines):
    """The editor's picture as colour indexes (rows of 320): the grid, with
    each line XORed in colour 15."""
    picture = [[15 if x % GRID_STEP == 0 and y % GRID_STEP == 0 else 0 for x in range(PICTURE_WIDTH)]
               for y in range(PICTURE_HEIGHT)]
    for a, b in lines:
        for x, y in line_pixels(a, b):
            if 0 <= x < PICTURE_WIDTH and 0 <= y < PICTURE_HEIGHT:
                picture[y][x] ^= 15
    return picture


def differences(shot, expected, colours):
    """Picture pixels whose colour in the shot is not that of the colour
    index expected there: a list of ((x, y), index)."""
    wrong = []
    xs, ys = _centres(shot.rect)
    as_bytes = [bytes(c) for c in colours]
    for y in range(PICTURE_HEIGHT):
        row = shot.rows[ys[y] - shot.top]
        want = expected[y]
        for x in range(PICTURE_WIDTH):
            at = 3 * (xs[x] - shot.left)
            if row[at:at + 3] != as_bytes[want[x]]:
                wrong.append(((x, y), want[x]))
    return wrong


def outside_picture_black(shot):
    """Whether every window pixel outside the picture (the bars) is black."""
    x0, y0, w, h = shot.rect
    black = b"\0" * (3 * shot.width)
    for y, row in enumerate(shot.rows):
        if y < y0 or y >= y0 + h:
            if row != black:
                return False
        elif row[:3 * x0] != black[:3 * x0] or row[3 * (x0 + w):] != black[3 * (x0 + w):]:
            return False
    return True


# The square room the tests draw, corner to corner, about (160, 100).
ROOM = [(120, 60), (200, 60), (200, 140), (120, 140), (120, 60)]


class Editor:
    """Draws walls as a user would, keeping the anchor and the walls drawn
    so far to predict the picture. Each move waits until the window shows
    the predicted picture, rubber band included: the program then has the
    pointer where it was put, and a click after it lands there however
    slowly the program runs. (Walls and rubber bands are kept level, upright
    or diagonal, whose pixels are known.)"""

    def __init__(self, session):
        self.session = session
        self.window = session.window
        self.white = session.colours[15]
        self.anchor = (100, 100)
        self.pointer = None  # snapped
        self.walls = []

    def wait_editor(self):
        """Waits for the editor's grid (and the rubber band from the anchor
        to wherever the pointer is)."""
        black = self.session.colours[0]
        return self.window.wait_for(
            lambda s: s.pixel(0, 0) == self.white and s.pixel(5, 195) == self.white and s.pixel(1, 0) == black,
            "the editor's grid")

    def point(self, px, py):
        """The pointer to picture pixel (px, py); waits until the window
        shows the rubber band from the anchor to it."""
        self.window.move(px, py)
        self.pointer = (snap(px), snap(py))
        self.wait_picture("the rubber band from %s to %s" % (self.anchor, self.pointer))

    def click(self, px, py, hold=0.08):
        """A left click at picture pixel (px, py): a wall from the anchor."""
        self.point(px, py)
        time.sleep(0.05)
        self.window.button(1, True)
        if hold:
            time.sleep(hold)
        self.window.button(1, False)
        self.walls.append((self.anchor, self.pointer))
        self.anchor = self.pointer
        time.sleep(0.05)

    def drag_anchor(self, px, py):
        """The right button held from where the pointer is to picture pixel
        (px, py): the anchor follows and stays there."""
        self.window.button(3, True)
        time.sleep(0.08)
        self.window.move(px, py)
        self.anchor = self.pointer = (snap(px), snap(py))
        self.wait_picture("the anchor to follow the pointer to %s" % (self.anchor,))
        time.sleep(0.05)
        self.window.button(3, False)
        time.sleep(0.05)

    def expected(self):
        """The picture as it should be now: grid, walls and rubber band."""
        return editor_picture(self.walls + [(self.anchor, self.pointer or self.anchor)])

    def wait_picture(self, what):
        """Waits until the window shows the predicted picture exactly."""
        expected = self.expected()
        colours = self.session.colours
        last = []

        def matches(shot):
            last[:] = differences(shot, expected, colours)
            return not last

        try:
            return self.window.wait_for(matches, what, timeout=30.0)
        except Failure as failure:
            sample = ", ".join("%s should be colour %d" % (p, c) for p, c in last[:8])
            raise Failure("%s: %d picture pixels differ (%s)" % (failure, len(last), sample), failure.shot)

    def draw(self, corners):
        """Walls along corners: the pointer put at (100, 100), the anchor
        dragged to the first corner, then a click at each next one."""
        self.point(100, 100)
        self.drag_anchor(*corners[0])
        for corner in corners[1:]:
            self.click(*corner)

    def end(self):
        """Escape pressed and released: the editor ends."""
        self.window.tap("Escape", 0.2)


# ---- the walk-through

CEILING = 53
FLOOR = 67


def in_walk_through(session):
    colours = session.colours
    return lambda s: s.pixel(5, 5) == colours[CEILING] and s.pixel(5, 195) == colours[FLOOR]


def wall_rows(shot, column, colours):
    """Rows of a picture column that are neither ceiling nor floor."""
    return sum(1 for y in range(PICTURE_HEIGHT)
               if shot.pixel(column, y) not in (colours[CEILING], colours[FLOOR]))


def view(shot, step=2):
    """The picture's pixels (every step-th of each row and column) but for
    the frame-rate figure's place, which changes on its own."""
    return [shot.pixel(x, y) for y in range(0, PICTURE_HEIGHT, step) for x in range(0, PICTURE_WIDTH, step)
            if not (18 <= y < 30 and x >= 278)]
