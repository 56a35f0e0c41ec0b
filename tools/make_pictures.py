#!/usr/bin/env python3
"""Writes Tobarin's pictures, the About icon and the kit's stored rectangle tables.

The outline of every shaped window is fixed by the band listings and balloon part masks below.
From them this script paints the three 24-bit bitmaps (every pixel of a shape gets a colour that
differs from the picture's background, every other pixel is exactly the background), draws the
16-colour About icon (and the same drawing as PNGs for the desktop's icon theme), and writes the rectangles of all eleven stored shapes as C++ data.

Usage: tools/make_pictures.py [--preview DIR]
  --preview DIR  also write 8x enlarged PNGs of the four pictures to DIR (default: none)

Plain python3, no third-party modules; the output is the same byte for byte on every run.
"""

import math
import os
import struct
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# ---------------------------------------------------------------------------------------------
# Shapes. A band listing gives one band a line: its pixel rows (one row or first-last, inclusive)
# and its runs of shape pixels as first-last columns, inclusive, left to right.

MELON_BANDS = """
1      55-64
2      51-68
3      48-71
4      46-73
5      44-75
6      43-76
7      41-78
8      40-79
9      39-80
10     38-81
11     37-82
12     36-83
13-14  35-84
15     34-85
16-17  33-86
18-19  32-87
20-22  31-88
23-26  30-89
27-36  29-90
37-40  30-89
41-43  31-88
44-45  32-87
46-47  33-86
48     34-85
49-50  35-84
51     36-83
52     37-82
53     38-81
54     39-80
55     40-79
56     41-78
57     42-76
58     44-75
59     46-73
60     48-71
61     51-68
62     55-64
"""

MELON_SPLIT_BANDS = """
14     6-6
15     5-11, 105-105
16     5-12, 102-105
17     4-16, 99-106
18     4-20, 96-106
19     3-21, 94-107
20     3-22, 94-107
21     3-23, 93-107
22     2-25, 88-108
23     2-26, 87-108
24     2-27, 84-108
25     2-29, 78-108
26     1-31, 75-109
27     1-32, 75-109
28     1-33, 74-109
29     1-35, 73-109
30     1-36, 73-109
31     1-36, 70-109
32     1-37, 66-109
33     1-45, 66-109
34     1-47, 66-109
35     1-48, 65-109
36     2-48, 65-108
37     2-48, 64-108
38     2-48, 63-108
39     2-48, 62-108
40     3-49, 61-107
41     3-50, 60-107
42     3-51, 59-107
43     4-52, 58-106
44     4-54, 57-106
45     5-54, 57-105
46     5-105
47     6-104
48-49  7-103
50     8-102
51     9-54, 56-101
52     10-54, 57-100
53     11-53, 58-99
54     12-51, 59-98
55     13-50, 60-97
56     14-48, 61-95
57     16-47, 63-94
58     18-45, 65-92
59     20-43, 67-90
60     23-40, 70-87
61     27-36, 74-83
"""

RING_BANDS = """
1      13-18
2      10-21
3      8-23
4      7-24
5      6-25
6      5-26
7      4-27
8-9    3-28
10     2-29
11     2-14, 18-29
12     2-12, 20-29
13     1-11, 21-29
14     1-11, 21-30
15-16  1-10, 22-30
17     1-11, 21-30
18     1-11, 21-29
19     2-12, 20-29
20     2-14, 18-29
21     2-29
22-23  3-28
24     4-27
25     5-26
26     6-25
27     7-24
28     8-23
29     10-21
30     13-18
"""

# The balloon parts, row 0 at the top; '#' is in the shape.
TALK_PART_MASKS = [
    ("TalkPartLeftTail", 8, 18, [
        "........", ".......#", ".....###", "...#####", "...#####", "..######",
        ".#######", ".#######", ".#######", ".#######", ".#######", "..######",
        "..######", "..######", ".#######", ".#######", "#####...", "###.....",
    ]),
    ("TalkPartRight", 7, 16, [
        ".......", "#......", "###....", "#####..", "#####..", "######.",
        "#######", "#######", "#######", "#######", "#######", "######.",
        "#####..", "#####..", "###....", "#......",
    ]),
    ("TalkPartLeft", 7, 16, [
        ".......", "......#", "....###", "..#####", "..#####", ".######",
        "#######", "#######", "#######", "#######", "#######", ".######",
        "..#####", "..#####", "....###", "......#",
    ]),
    ("TalkPartRightTail", 8, 18, [
        "........", "#.......", "###.....", "#####...", "#####...", "######..",
        "#######.", "#######.", "#######.", "#######.", "#######.", "######..",
        "######..", "######..", "#######.", "#######.", "...#####", ".....###",
    ]),
    ("TalkLineLeftTail", 8, 18, [
        "........", ".......#", ".....##.", "...##...", "...#....", "..#.....",
        ".#......", ".#......", ".#......", ".#......", ".#......", "..#.....",
        "..##....", "..#.....", ".#......", ".#...###", "#..##...", "###.....",
    ]),
    ("TalkLineRight", 7, 16, [
        ".......", "#......", ".##....", "...##..", "....#..", ".....#.",
        "......#", "......#", "......#", "......#", "......#", ".....#.",
        "....#..", "...##..", ".##....", "#......",
    ]),
    ("TalkLineLeft", 7, 16, [
        ".......", "......#", "....##.", "..##...", "..#....", ".#.....",
        "#......", "#......", "#......", "#......", "#......", ".#.....",
        "..#....", "..##...", "....##.", "......#",
    ]),
    ("TalkLineRightTail", 8, 18, [
        "........", "#.......", ".##.....", "...##...", "....#...", ".....#..",
        "......#.", "......#.", "......#.", "......#.", "......#.", ".....#..",
        "....##..", ".....#..", "......#.", "###...#.", "...##..#", ".....###",
    ]),
]

# Expected header values, as a check on the transcription: nCount and rcBound.
EXPECTED_HEADERS = {
    "Melon": (37, (29, 1, 91, 63)),
    "MelonSplit": (89, (1, 14, 110, 62)),
    "Ring": (36, (1, 1, 31, 31)),
    "TalkPartLeftTail": (9, (0, 1, 8, 18)),
    "TalkPartRight": (9, (0, 1, 7, 16)),
    "TalkPartLeft": (9, (0, 1, 7, 16)),
    "TalkPartRightTail": (9, (0, 1, 8, 18)),
    "TalkLineLeftTail": (15, (0, 1, 8, 18)),
    "TalkLineRight": (11, (0, 1, 7, 16)),
    "TalkLineLeft": (11, (0, 1, 7, 16)),
    "TalkLineRightTail": (15, (0, 1, 8, 18)),
}
PICTURE_ROOM = 90
TALK_ROOM = 15

# ---------------------------------------------------------------------------------------------
# Colours (r, g, b).

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
GREEN = (0, 128, 0)
RED = (255, 0, 0)
MAGENTA = (255, 0, 255)
PINK = (255, 128, 255)
LIGHT_CYAN = (128, 255, 255)
CYAN = (0, 255, 255)
DARK_GREEN = (0, 64, 0)
PALE_RIND = (232, 255, 224)  # the white layer of a cut melon; pure white is the background

# ---------------------------------------------------------------------------------------------
# Masks and their banded decomposition.


def parse_bands(text):
    """The set of (x, y) pixels of a band listing, and the listing's rectangles in order."""
    pixels = set()
    rects = []
    for line in text.strip().splitlines():
        rows, runs = line.split(None, 1)
        first, _, last = rows.partition("-")
        top, bottom = int(first), int(last or first)
        for run in runs.split(","):
            a, _, b = run.strip().partition("-")
            left, right = int(a), int(b)
            rects.append((left, top, right + 1, bottom + 1))
            for y in range(top, bottom + 1):
                for x in range(left, right + 1):
                    pixels.add((x, y))
    return pixels, rects


def parse_mask(rows):
    return {(x, y) for y, row in enumerate(rows) for x, c in enumerate(row) if c == "#"}


def decompose(pixels, width, height):
    """Banded decomposition: runs per row, identical consecutive rows merged into bands."""
    bands = []  # [top, bottom, runs]
    for y in range(height):
        runs = []
        x = 0
        while x < width:
            if (x, y) in pixels:
                start = x
                while x < width and (x, y) in pixels:
                    x += 1
                runs.append((start, x))
            else:
                x += 1
        if not runs:
            continue
        if bands and bands[-1][1] == y and bands[-1][2] == runs:
            bands[-1][1] = y + 1
        else:
            bands.append([y, y + 1, runs])
    return [(l, top, r, bottom) for top, bottom, runs in bands for l, r in runs]


def bound(rects):
    return (min(r[0] for r in rects), min(r[1] for r in rects),
            max(r[2] for r in rects), max(r[3] for r in rects))


def check_shape(name, pixels, width, height, listed_rects, room):
    rects = decompose(pixels, width, height)
    if listed_rects is not None and rects != listed_rects:
        sys.exit(f"{name}: the band listing is not in banded form")
    count, box = EXPECTED_HEADERS[name]
    if len(rects) != count or bound(rects) != box:
        sys.exit(f"{name}: {len(rects)} rectangles bounded by {bound(rects)}, "
                 f"expected {count} bounded by {box}")
    if len(rects) > room:
        sys.exit(f"{name}: {len(rects)} rectangles do not fit a room of {room}")
    return rects


# ---------------------------------------------------------------------------------------------
# Art. Each painter gets the shape's pixels and returns a colour for every one of them.


def melon_stripe(u, v, radius):
    """True where a wavy dark stripe of a melon's skin runs, for a point (u, v) of the unit disc
    seen from the side: each stripe follows a meridian, swinging to and fro along its length."""
    w = math.sqrt(max(1e-9, 1.0 - v * v))
    lon = math.asin(max(-1.0, min(1.0, u / w)))
    stripes = 8
    spacing = math.pi / stripes
    nearest = round(lon / spacing)
    for k in (nearest - 1, nearest, nearest + 1):
        centre = (k * spacing + 0.075 * math.sin(v * 16.0 + k * 1.9)
                  + 0.025 * math.sin(v * 41.0 + k * 2.7))
        half_width = (0.22 + 0.07 * math.sin(v * 27.0 + k * 4.1)) * spacing
        # Across the stripe in pixels; stripes thinner than a pixel near the rim are left out.
        across = 2 * half_width * radius * w * math.cos(lon)
        if across >= 1.3 and abs(lon - centre) < half_width:
            return True
    return False


def paint_melon(pixels):
    cx, cy, radius = 60.0, 32.0, 31.0
    colours = {}
    for x, y in pixels:
        u = (x + 0.5 - cx) / radius
        v = (y + 0.5 - cy) / radius
        colours[(x, y)] = BLACK if melon_stripe(u, v, radius) else GREEN
    return colours


def paint_melon_split(pixels):
    # Each half lies on its rind with its broken face turned up and inwards. The face is a flat
    # ellipse seen from above at a slant: its far rim is the upper, broken edge of the shape, its
    # near rim mirrors that edge about the chord from the half's outer top corner to the point
    # where the halves touch. Above the near rim lies the red flesh with a row of seeds along the
    # broken edge, below it a pale layer and the striped green rind.
    colours = {}
    bottom = {}
    top = {}
    for x, y in pixels:
        bottom[x] = max(bottom.get(x, y), y)
        top[x] = min(top.get(x, y), y)
    halves = (  # chord end points (x, y): outer top corner, touching point
        ((5.0, 14.5), (55.5, 48.0)),
        ((106.0, 15.0), (56.0, 48.0)),
    )
    for x, y in pixels:
        (ox, oy), (tx, ty) = halves[0] if x <= 55 else halves[1]
        t = max(0.0, min(1.0, (x + 0.5 - ox) / (tx - ox)))
        chord = oy + (ty - oy) * t
        rim = chord + 5.5 * 2.0 * math.sqrt(t * (1.0 - t))
        below = (y + 0.5) - rim
        if below < -1.0:
            colours[(x, y)] = RED
        elif below < 0.0:
            colours[(x, y)] = PALE_RIND
        elif below < 1.0:
            colours[(x, y)] = DARK_GREEN
        else:
            # Stripes run along the rind from end to end, following its curve.
            depth = bottom[x] + 1.0 - rim
            s = below / max(depth, 1.0)
            stripe = False
            for k, c in enumerate((0.22, 0.5, 0.78)):
                wave = 0.04 * math.sin(x * 0.8 + k * 2.1) + 0.015 * math.sin(x * 2.1 + k)
                half_width = 0.045 + 0.02 * math.sin(x * 1.3 + k * 3.3)
                stripe = stripe or abs(s - c - wave) < half_width
            
            colours[(x, y)] = BLACK if stripe else GREEN
    # Seeds: small black drops a little inside the broken edge of each face.
    for x in SPLIT_SEED_COLUMNS:
        for y in (top[x] + 2, top[x] + 3):
            if colours.get((x, y)) == RED and colours.get((x, y + 1)) == RED:
                colours[(x, y)] = BLACK
    return colours


# Columns of the seeds along the broken edges, left half then right half.
SPLIT_SEED_COLUMNS = [9, 14, 19, 24, 29, 34, 40, 45, 62, 68, 73, 79, 85, 90, 96, 101]


# The swim ring: a tube of pink and light cyan segments around the centre of its 32 px picture.
RING_CENTRE = (16.0, 16.0)
RING_TUBE = (5.5, 15.2)  # inner and outer radius of the shading's tube
RING_LIGHT = (-0.55, -0.65, 0.52)  # from the upper left, towards the viewer


def ring_colour(x, y):
    """The ring's colour at a point (x, y) of its 32 px picture, in pixels from the top-left."""
    r_in, r_out = RING_TUBE
    rc, hw = (r_in + r_out) / 2, (r_out - r_in) / 2
    norm = math.sqrt(sum(c * c for c in RING_LIGHT))
    light = tuple(c / norm for c in RING_LIGHT)
    dx, dy = x - RING_CENTRE[0], y - RING_CENTRE[1]
    r = math.hypot(dx, dy)
    angle = math.atan2(dy, dx)
    segment = int(math.floor((angle / (2 * math.pi)) * 8 + 8.5)) % 8
    base = PINK if segment % 2 == 0 else LIGHT_CYAN
    # Surface normal of the tube at this point, lit from the upper left.
    t = max(-1.0, min(1.0, (r - rc) / hw))
    nz = math.sqrt(1.0 - t * t)
    nx, ny = t * dx / max(r, 1e-9), t * dy / max(r, 1e-9)
    lit = nx * light[0] + ny * light[1] + nz * light[2]
    if lit > 0.91:
        return WHITE
    if lit < 0.2:
        return CYAN
    return base


def paint_ring(pixels):
    return {(x, y): ring_colour(x + 0.5, y + 0.5) for x, y in pixels}


def render(name, pixels, width, height, background, painter):
    colours = painter(pixels)
    image = [[background] * width for _ in range(height)]
    for (x, y), c in colours.items():
        image[y][x] = c
    # The shape must be exactly the pixels that differ from the background.
    drawn = {(x, y) for y in range(height) for x in range(width) if image[y][x] != background}
    if drawn != pixels:
        sys.exit(f"{name}: the picture's non-background pixels differ from its shape")
    return image


# ---------------------------------------------------------------------------------------------
# The About icon: a wedge of watermelon, flesh with seeds above a white and green rind.

ICON_PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
I_BLACK, I_DARK_RED, I_GREEN, I_RED, I_LIME, I_WHITE = 0, 1, 2, 9, 10, 15


def icon_pixels():
    """32x32 palette indices, None for transparent."""
    size = 32
    apex = (16.0, 1.2)            # tip of the wedge, the centre of the melon it was cut from
    centre = apex
    radius = 29.6                 # outer edge of the rind
    half_angle = math.radians(28)
    seeds = [(15, 8), (12, 13), (18, 13), (9, 18), (15, 17), (21, 18), (12, 21), (18, 21)]
    grid = [[None] * size for _ in range(size)]
    for y in range(size):
        for x in range(size):
            px, py = x + 0.5, y + 0.5
            # Inside the wedge: between the two straight cut edges from the apex.
            ax, ay = px - apex[0], py - apex[1]
            if ay <= 0:
                continue
            if abs(math.atan2(ax, ay)) > half_angle:
                continue
            d = math.hypot(px - centre[0], py - centre[1])
            if d > radius:
                continue
            depth = radius - d
            edge = (abs(math.atan2(ax, ay)) > half_angle - math.radians(3.5)) or ay < 1.6
            if depth < 2.4:
                c = I_GREEN
            elif depth < 3.5:
                c = I_LIME
            elif depth < 5.6:
                c = I_WHITE
            else:
                c = I_DARK_RED if edge else I_RED
            grid[y][x] = c
    for sx, sy in seeds:
        for qx, qy in ((sx, sy), (sx, sy + 1)):
            if grid[qy][qx] in (I_RED, I_DARK_RED):
                grid[qy][qx] = I_BLACK
    return grid


# ---------------------------------------------------------------------------------------------
# File formats.


def bmp24(image):
    height, width = len(image), len(image[0])
    stride = (width * 3 + 3) & ~3
    data = bytearray()
    for row in reversed(image):
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += b"\0" * (stride - len(line))
        data += line
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 3780, 3780, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(data), 0, 0, 14 + len(info))
    return header + info + bytes(data)


def ico4(grid):
    size = len(grid)
    xor = bytearray()
    mask = bytearray()
    for row in reversed(grid):
        nibbles = [0 if c is None else c for c in row]
        for i in range(0, size, 2):
            xor.append((nibbles[i] << 4) | nibbles[i + 1])
        xor += b"\0" * ((-(size // 2)) % 4)
        bits = 0
        line = bytearray()
        for i, c in enumerate(row):
            bits = (bits << 1) | (1 if c is None else 0)
            if i % 8 == 7:
                line.append(bits)
                bits = 0
        line += b"\0" * ((-len(line)) % 4)
        mask += line
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in ICON_PALETTE)
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, len(xor) + len(mask),
                       0, 0, 0, 0)
    image = info + palette + bytes(xor) + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


def png(rows, colour_type=2):
    """rows: lists of (r, g, b), or of (r, g, b, a) with colour_type 6."""
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in rows)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def png_rgba(rows):
    """rows: lists of (r, g, b, a)."""
    return png(rows, colour_type=6)


def enlarged(image, scale=8):
    return [[px for px in row for _ in range(scale)] for row in image for _ in range(scale)]


def icon_preview(grid):
    image = []
    for y, row in enumerate(grid):
        line = []
        for x, c in enumerate(row):
            if c is None:
                line.append((200, 200, 200) if (x // 4 + y // 4) % 2 else (150, 150, 150))
            else:
                line.append(ICON_PALETTE[c])
        image.append(line)
    return image


def icon_rgba(grid, scale):
    """The icon for the desktop's icon theme: transparent outside the wedge, each pixel a
    scale x scale block, so the larger sizes stay as crisp as the 32 px drawing."""
    image = [[(0, 0, 0, 0) if c is None else ICON_PALETTE[c] + (255,) for c in row] for row in grid]
    return enlarged(image, scale)


# The sizes of the desktop icon, in pixels: the drawing and its whole multiples.
DESKTOP_ICON_SIZES = (32, 64, 128)


# ---------------------------------------------------------------------------------------------
# The C++ tables.


def cpp_rects(name, rects):
    lines = [f"constexpr Rect k{name}Rects[] = {{"]
    for i in range(0, len(rects), 4):
        lines.append("    " + " ".join(f"{{{l}, {t}, {r}, {b}}}," for l, t, r, b in rects[i:i + 4]))
    lines.append("};")
    return "\n".join(lines)


def records_inc(pictures, talks):
    out = [
        "// Generated by tools/make_pictures.py; do not edit. Run the script again after changing",
        "// a shape there.",
        "//",
        "// The rectangles of the stored shapes (left, top, right, bottom; right and bottom",
        "// exclusive) in banded order: bands from the top, left to right within a band.",
        "",
    ]
    for name, rects in pictures + talks:
        out.append(cpp_rects(name, rects))
        out.append("")
    out.append("// The picture shapes by picture index.")
    out.append("constexpr std::array<std::span<const Rect>, 3> kPictureRects{{")
    out += [f"    k{name}Rects," for name, _ in pictures]
    out.append("}};")
    out.append("")
    out.append("// The balloon parts by part number (shape id - 10000).")
    out.append("constexpr std::array<std::span<const Rect>, 8> kTalkRects{{")
    out += [f"    k{name}Rects," for name, _ in talks]
    out.append("}};")
    return "\n".join(out) + "\n"


# ---------------------------------------------------------------------------------------------


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main(argv):
    preview = None
    if len(argv) == 2 and argv[0] == "--preview":
        preview = argv[1]
    elif argv:
        sys.exit(__doc__)

    pictures = []
    outputs = []
    for name, text, width, height, background, painter, file in (
        ("Melon", MELON_BANDS, 114, 64, WHITE, paint_melon, "melon.bmp"),
        ("MelonSplit", MELON_SPLIT_BANDS, 112, 64, WHITE, paint_melon_split, "melon_split.bmp"),
        ("Ring", RING_BANDS, 32, 32, MAGENTA, paint_ring, "ring.bmp"),
    ):
        pixels, listed = parse_bands(text)
        rects = check_shape(name, pixels, width, height, listed, PICTURE_ROOM)
        pictures.append((name, rects))
        image = render(name, pixels, width, height, background, painter)
        write(os.path.join(ROOT, "assets", file), bmp24(image))
        outputs.append((file, image))

    talks = []
    for name, width, height, rows in TALK_PART_MASKS:
        if len(rows) != height or any(len(r) != width for r in rows):
            sys.exit(f"{name}: mask is not {width} x {height}")
        rects = check_shape(name, parse_mask(rows), width, height, None, TALK_ROOM)
        talks.append((name, rects))

    grid = icon_pixels()
    write(os.path.join(ROOT, "assets", "slice.ico"), ico4(grid))
    for size in DESKTOP_ICON_SIZES:
        write(os.path.join(ROOT, "assets", "icons", f"{size}x{size}.png"),
              png_rgba(icon_rgba(grid, size // len(grid))))
    write(os.path.join(ROOT, "src", "rgn", "mod_RGN_Data_records.inc"),
          records_inc(pictures, talks).encode())

    if preview:
        for file, image in outputs:
            write(os.path.join(preview, file.replace(".bmp", ".png")), png(enlarged(image)))
        write(os.path.join(preview, "slice.png"), png(enlarged(icon_preview(grid))))


if __name__ == "__main__":
    main(sys.argv[1:])
