"""Writes the small TrueType fixtures of the stroke-font tests.

Each glyph is given point by point (on-curve flag per point), so the tests can
check how the outline walk treats every kind of contour:

curves.ttf (capital A 800 units high)
  A  a rectangle from x 100 to 500: on-curve points only
  B  four control points and no on-curve point: the contour begins with a
     control point
  C  on, control, on, on: a curve that ends on an on-curve point
  D  on, on, control: the contour's last point is a control point
  E  on, control, control, on: two control points in a row
broken.ttf
  curves.ttf with the glyph of B damaged (its contour claims 65,520 points),
  so that FreeType opens the font but refuses to load B
noa.ttf
  A  no outline at all (a capital A of zero height)
  I  a rectangle 20 units wide from x 50 to 70, 700 high

Usage: vt_make_fonts.py OUTPUT_FOLDER
"""
import os
import struct
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.ttLib.tables._g_l_y_f import Glyph, GlyphCoordinates
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables import ttProgram

ON, OFF = 1, 0


def glyph(contours):
    g = Glyph()
    if not contours:
        g.numberOfContours = 0
        return g
    coords, flags, ends = [], [], []
    for contour in contours:
        for x, y, flag in contour:
            coords.append((x, y))
            flags.append(flag)
        ends.append(len(coords) - 1)
    g.numberOfContours = len(contours)
    g.coordinates = GlyphCoordinates(coords)
    g.flags = bytearray(flags)
    g.endPtsOfContours = ends
    g.program = ttProgram.Program()
    g.program.fromBytecode(b"")
    return g


def build(path, family, glyphs):
    order = [".notdef"] + sorted(glyphs)
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({ord(name): name for name in glyphs})
    table = {".notdef": glyph([])}
    table.update({name: glyph(c) for name, c in glyphs.items()})
    fb.setupGlyf(table)
    glyf = fb.font["glyf"]
    metrics = {}
    for name in order:
        g = glyf[name]
        g.recalcBounds(glyf)
        metrics[name] = (600, getattr(g, "xMin", 0))
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=900, descent=-200)
    fb.setupNameTable({"familyName": family, "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()
    fb.save(path)


def damage_glyph(src, dst, name):
    font = TTFont(src)
    glyf_offset = font.reader.tables["glyf"].offset
    start = glyf_offset + font["loca"][font.getGlyphID(name)]
    data = bytearray(open(src, "rb").read())
    # One contour, an empty box, and a last point index far beyond the data.
    data[start:start + 12] = struct.pack(">hhhhhH", 1, 0, 0, 0, 0, 0xFFF0)
    with open(dst, "wb") as f:
        f.write(data)


def main():
    out = sys.argv[1]
    build(os.path.join(out, "curves.ttf"), "Stroke Curves", {
        "A": [[(100, 0, ON), (100, 800, ON), (500, 800, ON), (500, 0, ON)]],
        "B": [[(100, 400, OFF), (300, 800, OFF), (500, 400, OFF), (300, 0, OFF)]],
        "C": [[(100, 0, ON), (100, 800, OFF), (500, 800, ON), (500, 0, ON)]],
        "D": [[(100, 0, ON), (500, 0, ON), (500, 800, OFF)]],
        "E": [[(100, 0, ON), (100, 800, OFF), (500, 800, OFF), (500, 0, ON)]],
    })
    damage_glyph(os.path.join(out, "curves.ttf"), os.path.join(out, "broken.ttf"), "B")
    build(os.path.join(out, "noa.ttf"), "Stroke No A", {
        "A": [],
        "I": [[(50, 0, ON), (50, 700, ON), (70, 700, ON), (70, 0, ON)]],
    })


if __name__ == "__main__":
    main()
