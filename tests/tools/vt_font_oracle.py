"""Independent stroke-font reader for the tests.

Reads a TrueType file's glyph outlines with fontTools (not FreeType) and walks
them as the stroke font does: glyph-box units (x from the outline box's left
edge, y from the baseline, both over the height of the capital A), on-curve
points kept, eight samples per quadratic curve, every contour closed.

Usage: vt_font_oracle.py FONT CHARS
Prints, for each character of CHARS in order (a repeated character again):
  G <code point in hex> <number of strokes>
  S <number of vertices> x0 y0 x1 y1 ...      (one line per stroke)
with numbers in their shortest round-trip form.
"""
import sys

from fontTools.ttLib import TTFont


def outline(font, char):
    glyf = font["glyf"]
    name = font.getBestCmap().get(ord(char), ".notdef")
    coords, ends, flags = glyf[name].getCoordinates(glyf)
    return list(coords), list(ends), [f & 1 for f in flags]


def box_height(coords):
    if not coords:
        return 0
    ys = [y for _, y in coords]
    return max(ys) - min(ys)


def strokes_of(coords, ends, on, base):
    left = min((x for x, _ in coords), default=0)

    def norm(p):
        return ((p[0] - left) / base, p[1] / base)

    def lerp(a, b, t):
        return (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t)

    out, start = [], 0
    for end in ends:
        pts, tags = coords[start:end + 1], on[start:end + 1]
        start = end + 1
        n = len(pts)
        drawn = []
        for i in range(n):
            if tags[i]:
                drawn.append(norm(pts[i]))
                continue
            c = norm(pts[i])
            s = drawn[-1] if drawn else norm(pts[(i - 1) % n])
            j = (i + 1) % n
            e = norm(pts[j]) if tags[j] else lerp(c, norm(pts[j]), 0.5)
            for k in range(1, 9):
                t = k / 8
                a, b, d = (1 - t) * (1 - t), 2 * (1 - t) * t, t * t
                drawn.append((a * s[0] + b * c[0] + d * e[0], a * s[1] + b * c[1] + d * e[1]))
        if drawn:
            drawn.append(drawn[0])
            out.append(drawn)
    return out


def main():
    font = TTFont(sys.argv[1])
    h = box_height(outline(font, "A")[0])
    base = float(h) if h > 0 else 1.0
    lines = []
    for ch in sys.argv[2]:
        strokes = [] if ch == " " else strokes_of(*outline(font, ch), base)
        lines.append("G %x %d" % (ord(ch), len(strokes)))
        for s in strokes:
            lines.append("S %d %s" % (len(s), " ".join("%r %r" % p for p in s)))
    print("\n".join(lines))


if __name__ == "__main__":
    main()
