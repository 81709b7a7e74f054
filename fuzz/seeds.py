#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets into fuzz/corpus/ (the layouts
are described at the top of each target). Usage: fuzz/seeds.py [RUN_FOLDER]
with RUN_FOLDER holding the default data files (build/run)."""
import os
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))
run = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "build", "run")


def put(target, name, data):
    with open(os.path.join(here, "corpus", target, name), "wb") as f:
        f.write(data)


def slot(kind, length, pattern):
    return bytes([kind]) + struct.pack("<H", length) + bytes([len(pattern)]) + pattern


def viewer(x=(0, 0), y=(0, 0), eye=(0, 11163), focal=24250, heading=0, flags=0, offset=0, port=0, frames=0):
    out = b""
    for sign, word in (x, y, eye):
        out += bytes([sign]) + struct.pack("<H", word)
    return out + struct.pack("<HHBHBB", focal, heading, flags, offset & 0xFFFF, port, frames)


def walls(points):
    out = struct.pack("<H", len(points))
    for x1, y1, x2, y2 in points:
        out += bytes([x1 // 5, y1 // 5, x2 // 5, y2 // 5])
    return out


room = [(120, 60, 200, 60), (200, 60, 200, 140), (200, 140, 120, 140), (120, 140, 120, 60),
        (230, 40, 250, 60), (250, 60, 230, 80)]
good = b"".join(slot(0, 4 + 64 * 64, struct.pack("<HH", 63, 63) + bytes(range(32, 96))) for _ in range(6))
put("textures", "room", good + walls(room) + viewer())
broken = (slot(2, 0, b"") + slot(3, 0, b"") + slot(0, 3, b"\x3f\x00\x3f") + slot(0, 4, b"\xff\xff\xff\xff")
          + slot(0, 13000, struct.pack("<HH", 99, 119) + b"\x10\x20\x30") + slot(0, 4 + 64 * 64 - 1, struct.pack("<HH", 63, 63) + b"\x07"))
zigzag = [(5 * (i % 64), 5 * ((i * 7) % 40), 5 * ((i * 3 + 1) % 64), 5 * ((i * 11) % 40)) for i in range(250)]
put("textures", "broken-250-walls", broken + walls(zigzag) + viewer(flags=0x7F, offset=-100, port=0x10, frames=2))
put("textures", "near-wall", good + walls([(160, 95, 160, 105), (165, 90, 165, 110)])
    + viewer(x=(0, 3000), focal=65535, heading=90, flags=0x44, frames=2))
put("textures", "far-high", good + walls(room) + viewer(x=(1, 60000), y=(0, 60000), eye=(1, 65535), focal=0, heading=360))

with open(os.path.join(run, "paldosya"), "rb") as f:
    palette = f.read()
put("palette", "default", bytes([0]) + struct.pack("<HB", 0, 3) + bytes([0, 1, 2, 3]) + palette)
put("palette", "short", bytes([0]) + struct.pack("<HB", 0, 0) + bytes([0]) + palette[:767])
put("palette", "bright-limits", bytes([0]) + struct.pack("<HB", 32767, 7) + bytes([1, 1, 2, 2, 3, 1, 2, 0]) + b"\xff" * 800)
put("palette", "missing", bytes([2]))
put("palette", "folder", bytes([3]))

put("script", "example", open(os.path.join(here, "..", "docs", "replay-script.md")).read().split("An example: a square room, a walk forward and a picture.")[1]
    .split("## ")[0].replace("\n    ", "\n").strip().encode() + b"\n")
put("script", "every-command", b"""nomouse
clock 23:59:59.99
heap 35000
atexit end
at 0 mouse -5 400
at 10 down left
at 20 up right
at 30 press esc
at 40 release kp8
at 50 byte 0xE0
at 60 shot x.png
at 70 dump d
at 80 press pause
at 90 release pause
at 100 break
""")
put("script", "bad-line", b"at 100 press a\nat 50 release a # backwards\n")

# options: a settings file, then after 0xFF the command line's words, each
# ended by a NUL.
put("options", "every-setting", b"""# settings
fullscreen = yes
scale = 3
scaling = nearest
volume = 30
mute = no
pause-when-inactive = no
mute-when-inactive = yes
plan = room.plan
record = /tmp/session.script
\xff--window\x00800x600\x00--no-fullscreen\x00--volume=7\x00--print-config\x00""")
put("options", "bad-lines", b"\xef\xbb\xbfvolume 30\r\nscale = 2\nwindow = 800x600\n")
put("options", "command-line-only", b"\xff--scale\x002\x00--window\x00320x240\x00--config=\x00--no-mute\x00--\x00x\x00")

def start_walls(points, editor=(), frames=0, keys=b""):
    out = bytes([len(points)])
    for wall in points:
        out += struct.pack("<hhhh", *wall)
    for kind, x, y in editor:
        out += bytes([kind]) + struct.pack("<H", x) + bytes([y])
    # A kind past the eight events ends them (fewer than four bytes left
    # would too).
    return out + bytes([frames]) + keys


os.makedirs(os.path.join(here, "corpus", "start_walls"), exist_ok=True)
put("start_walls", "room", start_walls(room, [(1, 100, 100), (2, 130, 70), (1, 190, 130)], 40, b"\x04\x01\x02\x08\x50"))
put("start_walls", "empty", start_walls([]))
put("start_walls", "zigzag-255", start_walls(zigzag + zigzag[:5], [], 16, b"\x7f\x80"))
put("start_walls", "extremes", start_walls([(-32768, -32768, 32767, 32767), (32767, 0, -32768, 0), (0, 0, 0, 0),
                                            (160, 100, 160, 100), (-1, 5, 320, 205)], [(1, 639, 255)], 24, b"\x05\x0a\x44"))
def columns_input(points, odd=(), runs=(), last=1, raw_depths=None, heading=0, eye=11163, focal=24250):
    """An input of the render_columns target (the layout is at its top)."""
    out = walls(points)
    for sign, word in ((0, 0), (0, 0), (0, eye)):
        out += bytes([sign]) + struct.pack("<H", word)
    out += struct.pack("<HH", focal, heading)
    out += bytes([len(odd)]) + b"".join(struct.pack("<HBf", w, field, value) for w, field, value in odd)
    for width in (64, 64, 32, 128, 1, 64):
        out += struct.pack("<HfH", width, 1.0, width)
    out += bytes([len(runs)]) + b"".join(struct.pack("<BH", length - 1, w) for length, w in runs)
    out += struct.pack("<H", last)
    if raw_depths is None:
        return out + bytes([0])
    return out + bytes([1]) + b"".join(struct.pack("<f", d) for d in raw_depths)


for target in ("render_columns",):
    os.makedirs(os.path.join(here, "corpus", target), exist_ok=True)
put("render_columns", "room", columns_input(room, runs=[(40, 1), (60, 2), (30, 0), (64, 3)], last=4))
put("render_columns", "odd-edges", columns_input(
    room, odd=[(1, 0, float("inf")), (2, 1, float("nan")), (3, 4, 160.0), (3, 5, 160.0)],
    runs=[(7, 1), (1, 2), (9, 3), (64, 1)], last=2, heading=90))
put("render_columns", "raw-depths", columns_input(
    room, runs=[(13, 1), (50, 5), (3, 6)], last=2,
    raw_depths=[(-1.0) ** i * 10.0 ** (i % 40 - 20) for i in range(320)]))

def depth_viewer(x, y, focal=0xB000, angle=0):
    out = b""
    for v in (x, y):
        out += bytes([0]) + struct.pack("<H", v)
    return out + struct.pack("<HH", focal, angle)


def depth_walls(points, overrides=None):
    out = struct.pack("<H", len(points))
    for n, (x1, y1, x2, y2) in enumerate(points):
        out += bytes([x1, y1, x2, y2]) + (overrides(n) if overrides else b"\0")
    return out


# A room seen from inside, a crowd of short walls, and walls with odd fields
# (NaN, infinities, the constant-X slope, spans far off the screen).
box = [(100, 100, 140, 100), (140, 100, 140, 140), (140, 140, 100, 140), (100, 140, 100, 100)]
put("render_depth", "room", depth_viewer(0xD000, 0xD000) + depth_walls(box))
crowd = [((n * 37) % 200, (n * 91) % 200, (n * 37 + 5) % 200, (n * 91 + 3) % 200) for n in range(250)]
put("render_depth", "crowd", depth_viewer(0xE000, 0xE000, angle=45) + depth_walls(crowd))
odd = [struct.pack("<BHH", 3, 0x8000, 0x7FFF), struct.pack("<BI", 4, 0x7FC00000), struct.pack("<B", 0x90),
       struct.pack("<BI", 8, 0x7F800000), struct.pack("<BI", 32, 0xFF800000), b"\0"]
put("render_depth", "odd-fields",
    depth_viewer(0xD800, 0xC000, angle=300) + depth_walls(crowd[:60], lambda n: odd[n % len(odd)]))

def sample_slot(width, height, seed, shorten=0):
    return struct.pack("<HBBB", (width - 1) % 300, height - 1, seed, shorten)


def sample_column(top, rows, v, step, u, slot):
    return bytes([2, top, rows - 1]) + struct.pack("<HHHB", v, step, u, slot - 1)


os.makedirs(os.path.join(here, "corpus", "render_samples"), exist_ok=True)
# A room: one wall seen from inside across the screen, its ends drifting
# (repeated columns), on textures of 1 to 8 groups of 16 rows.
sizes = [(64, 64), (16, 16), (40, 48), (200, 33), (1, 128), (64, 100)]
shared = b"".join(sample_slot(w, h, 7 * n + 1) for n, (w, h) in enumerate(sizes))
put("render_samples", "room", shared + bytes([5]) + sample_column(80, 40, 1000, 512, 3, 1) + bytes(319))
# Short and tall columns, wrapping coordinates, every slot, columns not
# sampled among them, an image shortened after its columns were made.
mixed = b"".join(sample_slot(w, h, 3 * n + 2, n == 2) for n, (w, h) in enumerate(sizes)) + bytes([9])
for x in range(320):
    if x % 7 == 3:
        mixed += bytes([1])
    elif x % 5 == 0:
        mixed += sample_column((x * 37) % 200, 1 + (x * 13) % 200, (x * 4099) % 65536, (x * 977) % 65536, x, 1 + x % 6)
    else:
        mixed += bytes([0])
put("render_samples", "mixed", mixed)
# Images too wide for TextureColumns beside ones that have them.
wide = sample_slot(300, 30, 1) + sample_slot(64, 64, 2) + sample_slot(257, 38, 3) + shared[15:]
put("render_samples", "too-wide", wide + bytes([4]) + b"".join(
    sample_column(60 + x % 9, 70, (300 * x) % 65536, 700, x, 1 + x % 3) for x in range(0, 320, 2)))
