#!/usr/bin/env python3
"""Writes the Windows program's icon: the game's swim ring at every size Windows shows.

The ring is drawn from the same shading as assets/ring.bmp (tools/make_pictures.py), at each size
from its outline and colours rather than by scaling the 32 px picture, with smooth edges in the
alpha channel. Windows picks among 16, 20, 24, 32, 40 and 48 px (small icons, lists and the taskbar
at 100 % to 150 % scale), 64 px and 256 px (Explorer's large views); every image is 32-bit with
alpha, the 256 px one stored as PNG as Windows expects of that size.

Usage: tools/make_windows_icon.py OUTPUT.ico [--preview DIR]
  --preview DIR  also write each size as a PNG to DIR

Plain python3, no third-party modules; the output is the same byte for byte on every run.
"""

import math
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_pictures  # noqa: E402  (the ring's art lives there)

ICON_SIZES = (16, 20, 24, 32, 40, 48, 64, 256)
PNG_SIZES = (256,)

# The ring's outline in its 32 px picture: the annulus the band listing of the launcher follows.
RING_OUTER = 15.0
RING_INNER = 5.6


def ring_image(size):
    """size x size pixels (r, g, b, a): the ring filling the picture as it fills the 32 px one."""
    scale = size / 32.0
    samples = 4 if size <= 64 else 3
    cx, cy = make_pictures.RING_CENTRE
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            inside = 0
            total = [0, 0, 0]
            for sy in range(samples):
                y = (py + (sy + 0.5) / samples) / scale
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) / scale
                    r = math.hypot(x - cx, y - cy)
                    if r < RING_INNER or r > RING_OUTER:
                        continue
                    inside += 1
                    for i, c in enumerate(make_pictures.ring_colour(x, y)):
                        total[i] += c
            if inside == 0:
                row.append((0, 0, 0, 0))
            else:
                colour = tuple((c + inside // 2) // inside for c in total)
                row.append(colour + ((inside * 255 + samples * samples // 2) // (samples * samples),))
        rows.append(row)
    return rows


def bmp_icon_image(rows):
    """An icon image in the BMP form: a BITMAPINFOHEADER of twice the height, the 32-bit colour
    rows bottom-up, then the 1-bit mask (set where fully transparent) for programs without alpha."""
    size = len(rows)
    colour = bytearray()
    mask = bytearray()
    for row in reversed(rows):
        for r, g, b, a in row:
            colour += bytes((b, g, r, a))
        bits = bytearray((size + 31) // 32 * 4)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    return header + bytes(colour) + bytes(mask)


def ico(images):
    """images: (size, data) in the order of the directory."""
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries = b""
    for size, data in images:
        side = 0 if size >= 256 else size  # 0 stands for 256
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return directory + entries + b"".join(data for _, data in images)


def main(argv):
    if len(argv) not in (1, 3) or (len(argv) == 3 and argv[1] != "--preview"):
        sys.exit(__doc__)
    images = []
    for size in ICON_SIZES:
        rows = ring_image(size)
        data = make_pictures.png_rgba(rows) if size in PNG_SIZES else bmp_icon_image(rows)
        images.append((size, data))
        if len(argv) == 3:
            make_pictures.write(os.path.join(argv[2], f"ring-{size}.png"), make_pictures.png_rgba(rows))
    make_pictures.write(argv[0], ico(images))


if __name__ == "__main__":
    main(sys.argv[1:])
