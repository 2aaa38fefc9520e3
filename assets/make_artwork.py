#!/usr/bin/python3
"""Draws the program's logo and window icon.

    /usr/bin/python3 assets/make_artwork.py [output folder]

Writes logo.png (1254 x 1254, 8-bit RGB, no alpha) and icon.ico (type 1,
images of 16, 32, 48, 64, 128 and 256 pixels, each stored as a 32-bit PNG
stream). The motif: terraced hillsides under a sun, the benches drawn as
contour bands. The files are generated once and committed; the build embeds
them into the program.
"""
import io
import math
import struct
import sys
from pathlib import Path

from PIL import Image, ImageDraw

SKY_TOP = (214, 234, 248)
SKY_BOTTOM = (250, 252, 246)
SUN = (242, 169, 59)
HILLS = [  # back to front: base colour, bench colour
    ((129, 178, 112), (160, 201, 139)),
    ((72, 140, 76), (104, 166, 98)),
    ((27, 94, 32), (56, 125, 58)),
]
SUPER = 4  # drawn at 4x and reduced, for smooth edges


def hill_profile(width, crest_x, crest_y, spread, base_y):
    """Points of a smooth hill outline from left to right."""
    pts = []
    for i in range(0, 401):
        x = width * i / 400
        d = (x - crest_x) / spread
        y = base_y - (base_y - crest_y) * math.exp(-d * d)
        pts.append((x, y))
    return pts


def draw_scene(size, bands=True):
    s = size * SUPER
    img = Image.new("RGB", (s, s))
    px = ImageDraw.Draw(img)
    for y in range(s):
        t = y / (s - 1)
        c = tuple(round(a + (b - a) * t) for a, b in zip(SKY_TOP, SKY_BOTTOM))
        px.line([(0, y), (s, y)], fill=c)
    r = 0.11 * s
    cx, cy = 0.72 * s, 0.26 * s
    px.ellipse([cx - r, cy - r, cx + r, cy + r], fill=SUN)

    specs = [  # crest x, crest y, spread, base y (fractions of the size)
        (0.28, 0.38, 0.30, 0.80),
        (0.70, 0.47, 0.28, 0.88),
        (0.42, 0.60, 0.36, 1.02),
    ]
    for (base, bench), (hx, hy, spread, by) in zip(HILLS, specs):
        outline = hill_profile(s, hx * s, hy * s, spread * s, by * s)
        px.polygon(outline + [(s, s), (0, s)], fill=base)
        if not bands:
            continue
        # Terrace benches: bands that follow the hill's shape, each one a
        # fixed height step lower, so they read as contour lines.
        steps = 5
        for k in range(1, steps + 1):
            drop = k * (by - hy) * s / (steps + 1.5)
            upper = [(x, min(y + drop, s)) for x, y in outline]
            lower = [(x, min(y + drop + 0.018 * s, s)) for x, y in outline]
            px.polygon(upper + lower[::-1], fill=bench)
    return img.resize((size, size), Image.LANCZOS)


def rounded_icon(size):
    """The scene in a rounded square with transparent corners."""
    scene = draw_scene(size, bands=size >= 32).convert("RGBA")
    mask = Image.new("L", (size * SUPER, size * SUPER), 0)
    ImageDraw.Draw(mask).rounded_rectangle(
        [0, 0, size * SUPER - 1, size * SUPER - 1], radius=size * SUPER * 0.18, fill=255)
    scene.putalpha(mask.resize((size, size), Image.LANCZOS))
    return scene


def write_ico(path, sizes):
    images = []
    for n in sizes:
        buf = io.BytesIO()
        rounded_icon(n).save(buf, format="PNG", optimize=True)
        images.append((n, buf.getvalue()))
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    for n, data in images:
        dim = 0 if n >= 256 else n  # 0 stands for 256 in the directory
        entries += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    Path(path).write_bytes(header + entries + b"".join(d for _, d in images))


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent
    draw_scene(1254).save(out / "logo.png", format="PNG", optimize=True)
    write_ico(out / "icon.ico", [16, 32, 48, 64, 128, 256])


if __name__ == "__main__":
    main()
