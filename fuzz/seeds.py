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
