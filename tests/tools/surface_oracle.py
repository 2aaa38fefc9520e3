#!/usr/bin/python3
"""Reference figures for a terrain-surface build, computed independently of
the program (SciPy's interpolation, matplotlib's contour tracer through contourpy, GDAL/OGR
geometry) and read back from its 3D drawing with ezdxf.

Usage: surface_oracle.py INPUT.json DRAWING.dxf OUT.json

INPUT holds, in the build's local frame:
  samples        [[x, y, z], ...]        every elevation sample
  boundary       [[x, y], ...]           the feature's densified boundary
  levels         [...]                   contour levels
  contour_layer, mesh_layer              layer names in the drawing
  benches        [...] (optional)        fixed-terrace bench heights
  outer_offset   (optional)              spacing * flat ratio
OUT gets:
  audit          ezdxf's audit of the drawing: the numbers of errors and fixes
  layers         {name: colour} of the drawing's layers
  own_colours    entities of the model space with a colour of their own
  contours_ref   per level: count and total length of matplotlib's lines on
                 the 5 m grid (linear heights, masked to the boundary path)
  contours_dxf   the same for the open 3D polylines of contour_layer, by height
  mesh_area_ref  area of boundary intersected with the samples' convex hull
  heights_area_ref  area of boundary where heights rest on near samples: the
                 hull less the triangles that join far samples, with the ground
                 within about one spacing of the edges on its rim
  boundary_area, z_min, z_max   the terrace report's terrain figures
  faces          number of 3DFACEs on mesh_layer, their summed plan area, the
                 largest plan area of a face outside the boundary, the largest
                 distance of a face corner outside it, and the
                 largest distance of a corner height from the linear
                 interpolation of the samples there
  benches_ref    per bench: summed length of the outer-edge pieces (traced on
                 the 2 m grid, linear in the triangles of near samples and the
                 fill from the nearest near-sample edge elsewhere, clipped to
                 the boundary, longer than 1 m)
"""
import json
import math
import sys

import contourpy
import ezdxf
import numpy as np
from matplotlib.path import Path
from osgeo import ogr  # noqa: E402
from scipy.interpolate import griddata  # noqa: E402
from scipy.spatial import ConvexHull, Delaunay, cKDTree  # noqa: E402

# Which samples are near one another (the program's rule, written again here):
# a triangle gives heights when no edge is longer than FAR_EDGE times the
# smaller spacing (distance to the 4th nearest other sample) of its ends and
# its least altitude is at least SLIVER times its longest edge; a fill edge is
# a Delaunay edge no longer than FILL_EDGE times the larger distance of its
# ends to their nearest other sample.
FAR_EDGE, SLIVER, FILL_EDGE, FILL_CANDIDATES = 2.5, 0.01, 1.5, 8


class NearSamples:
    def __init__(self, samples):
        self.xy = samples[:, :2]
        self.z = samples[:, 2]
        self.tri = Delaunay(self.xy)
        self.kd = cKDTree(self.xy)
        d, _ = self.kd.query(self.xy, k=5)
        self.nearest_other, self.spacing = d[:, 1], d[:, 4]
        self.gives = []
        self.around = [[] for _ in range(len(self.xy))]
        for s, (a, b, c) in enumerate(self.tri.simplices):
            pa, pb, pc = self.xy[a], self.xy[b], self.xy[c]
            edges = [(a, b), (b, c), (c, a)]
            lengths = [math.dist(self.xy[i], self.xy[j]) for i, j in edges]
            far = any(ln > FAR_EDGE * min(self.spacing[i], self.spacing[j]) for (i, j), ln in zip(edges, lengths))
            twice = abs((pb[0] - pa[0]) * (pc[1] - pa[1]) - (pc[0] - pa[0]) * (pb[1] - pa[1]))
            self.gives.append(not far and twice >= SLIVER * max(lengths) ** 2)
            for v in (a, b, c):
                self.around[v].append(s)

    def fill_edge(self, a, b):
        return math.dist(self.xy[a], self.xy[b]) <= FILL_EDGE * max(self.nearest_other[a], self.nearest_other[b])

    def slope(self, s):
        a, b, c = self.tri.simplices[s]
        m = np.array([self.xy[b] - self.xy[a], self.xy[c] - self.xy[a]])
        return np.linalg.solve(m, np.array([self.z[b] - self.z[a], self.z[c] - self.z[a]]))

    def fill(self, p):
        _, near = self.kd.query(p, k=min(FILL_CANDIDATES, len(self.xy)))
        best = None
        for a in np.atleast_1d(near):
            ends = {v for s in self.around[a] for v in self.tri.simplices[s] if v != a and self.fill_edge(a, v)}
            for b in sorted(ends) or [a]:
                pa, pb = self.xy[a], self.xy[b]
                e = pb - pa
                t = min(1.0, max(0.0, float(np.dot(p - pa, e) / np.dot(e, e)))) if a != b else 0.0
                d = math.dist(p, pa + t * e)
                if best is None or d < best[0] - 1e-12:
                    best = (d, a, b, t)
        d, a, b, t = best
        z = self.z[a] + t * (self.z[b] - self.z[a])
        if a == b or d == 0:
            return z
        pa, pb = self.xy[a], self.xy[b]
        side = np.sign(np.cross(pb - pa, p - pa))
        beside = [s for s in self.around[a] if self.gives[s] and b in self.tri.simplices[s]]
        far_side = [s for s in beside
                    if np.sign(np.cross(pb - pa, self.xy[[v for v in self.tri.simplices[s] if v not in (a, b)][0]] - pa))
                    != side]
        pick = (far_side or beside or [s for v in ((a, b) if t <= 0.5 else (b, a))
                                       for s in self.around[v] if self.gives[s]] or [None])[0]
        if pick is None:
            return z
        foot = pa + t * (pb - pa)
        reach = max(math.dist(pa, pb), self.spacing[a], self.spacing[b])
        return z + float(np.dot(self.slope(pick), p - foot)) * min(1.0, reach / d)

    def heights(self, pts):
        """Linear in triangles that give heights, the fill elsewhere."""
        simplex = self.tri.find_simplex(pts)
        out = griddata(self.xy, self.z, pts, method="linear")
        for i, s in enumerate(simplex):
            if s < 0 or not self.gives[s]:
                out[i] = self.fill(pts[i])
        return out

    def covered(self, hull_poly):
        """Where heights rest on near samples: the hull less the triangles that
        give none, with one edge's length (at most its ends' smaller spacing)
        around each edge on their rim (of one triangle that gives heights, or
        a fill edge of none)."""
        area = hull_poly.Clone()
        for s, g in enumerate(self.gives):
            if not g:
                area = area.Difference(ring_polygon([self.xy[v] for v in self.tri.simplices[s]]))
        count = {}
        for s, g in enumerate(self.gives):
            a, b, c = self.tri.simplices[s]
            for i, j in ((a, b), (b, c), (c, a)):
                key = (min(i, j), max(i, j))
                count[key] = count.get(key, 0) + (1 if g else 0)
        for (i, j), n in count.items():
            if n == 1 or (n == 0 and self.fill_edge(i, j)):
                reach = min(math.dist(self.xy[i], self.xy[j]), self.spacing[i], self.spacing[j])
                area = area.Union(line_string([self.xy[i], self.xy[j]]).Buffer(reach, 4))
        return area


def axis(lo, hi, step):
    out = []
    k = 0
    while lo + k * step < hi + step:
        out.append(lo + k * step)
        k += 1
    return np.array(out)


def grid(boundary, step):
    xs = [p[0] for p in boundary]
    ys = [p[1] for p in boundary]
    return np.meshgrid(axis(min(xs), max(xs), step), axis(min(ys), max(ys), step))


def polyline_length(pts):
    return sum(math.hypot(pts[i][0] - pts[i - 1][0], pts[i][1] - pts[i - 1][1]) for i in range(1, len(pts)))


def tracer(x, y, z):
    """matplotlib's own contour tracer (contourpy's "mpl2014", with corner
    masking as matplotlib's default), over a grid whose NaN nodes are holes."""
    return contourpy.contour_generator(x, y, np.ma.masked_invalid(z), name="mpl2014", corner_mask=True,
                                       line_type=contourpy.LineType.SeparateCode)


def trace(gen, level):
    points, _codes = gen.lines(level)
    return [list(map(tuple, seg)) for seg in points]


def ring_polygon(pts):
    ring = ogr.Geometry(ogr.wkbLinearRing)
    for x, y in pts:
        ring.AddPoint_2D(float(x), float(y))
    ring.AddPoint_2D(float(pts[0][0]), float(pts[0][1]))
    poly = ogr.Geometry(ogr.wkbPolygon)
    poly.AddGeometry(ring)
    return poly


def line_string(pts):
    line = ogr.Geometry(ogr.wkbLineString)
    for x, y in pts:
        line.AddPoint_2D(float(x), float(y))
    return line


def contours_ref(data, samples):
    x, y = grid(data["boundary"], 5.0)
    near = NearSamples(samples)
    pts = np.column_stack([x.ravel(), y.ravel()])
    inside_hull = near.tri.find_simplex(pts) >= 0
    z = np.full(len(pts), np.nan)
    z[inside_hull] = near.heights(pts[inside_hull])
    z = z.reshape(x.shape)
    inside = Path(np.array(data["boundary"])).contains_points(np.column_stack([x.ravel(), y.ravel()]))
    z[~inside.reshape(z.shape)] = np.nan
    gen = tracer(x, y, z)
    out = []
    for level in data["levels"]:
        lines = [l for l in trace(gen, level) if len(l) > 1]
        out.append({"level": level, "count": len(lines), "length": sum(polyline_length(l) for l in lines)})
    return out


def contours_dxf(msp, layer, levels):
    by_level = {lv: {"level": lv, "count": 0, "length": 0.0} for lv in levels}
    for e in msp.query("POLYLINE"):
        if e.dxf.layer != layer or e.is_closed:
            continue
        pts = [v.dxf.location for v in e.vertices]
        zs = {p[2] for p in pts}
        # Drawings keep heights to the micrometre: a line belongs to the level
        # within half a millionth of its height.
        level = next((lv for lv in levels if abs(lv - pts[0][2]) <= 5.01e-7), pts[0][2])
        entry = by_level.setdefault(level, {"level": level, "count": 0, "length": 0.0, "unexpected": True})
        entry["count"] += 1
        entry["length"] += polyline_length(pts)
        if len(zs) != 1:
            entry["mixed_heights"] = True
    return sorted(by_level.values(), key=lambda d: d["level"])


def linear_heights(samples, pts):
    """Heights of SciPy's Delaunay triangulation at pts, linear in each
    triangle; points off the hull by no more than the drawing's micrometre
    count as on it."""
    tri = Delaunay(samples[:, :2])
    simplex = tri.find_simplex(pts, tol=1e-6)  # corners drawn to the micrometre
    out = np.full(len(pts), np.nan)
    for i, s in enumerate(simplex):
        if s < 0:
            continue
        t = tri.transform[s]
        b = t[:2].dot(pts[i] - t[2])
        bary = np.append(b, 1 - b.sum())
        out[i] = bary.dot(samples[tri.simplices[s], 2])
    return out


def faces(msp, layer, boundary_poly, samples):
    count, area, worst_outside, worst_corner = 0, 0.0, 0.0, 0.0
    corners = []
    for e in msp.query("3DFACE"):
        if e.dxf.layer != layer:
            continue
        tri_corners = [e.dxf.vtx0, e.dxf.vtx1, e.dxf.vtx2]
        tri = ring_polygon([(c[0], c[1]) for c in tri_corners])
        count += 1
        area += tri.GetArea()
        worst_outside = max(worst_outside, tri.Difference(boundary_poly).GetArea())
        for c in tri_corners:
            point = ogr.Geometry(ogr.wkbPoint)
            point.AddPoint_2D(float(c[0]), float(c[1]))
            worst_corner = max(worst_corner, point.Distance(boundary_poly))
        corners.extend(tri_corners)
    c = np.array(corners, dtype=float).reshape(-1, 3)
    # A corner without a height (off the hull) counts as infinitely far off.
    off = np.abs(linear_heights(samples, c[:, :2]) - c[:, 2]) if len(c) else np.zeros(0)
    worst_z = float(np.max(np.where(np.isnan(off), np.inf, off))) if len(c) else 0.0
    return {"count": count, "area": area, "max_outside_area": worst_outside, "max_corner_outside": worst_corner,
            "max_z_off_plane": worst_z}


def benches_ref(data, samples, boundary_poly):
    x, y = grid(data["boundary"], 2.0)
    z = NearSamples(samples).heights(np.column_stack([x.ravel(), y.ravel()])).reshape(x.shape)
    gen = tracer(x, y, z)
    out = []
    for lv in data["benches"]:
        total = 0.0
        for line in trace(gen, lv + data["outer_offset"]):
            if len(line) <= 2:
                continue
            cut = line_string(line).Intersection(boundary_poly)
            if cut is None or cut.IsEmpty():
                continue
            kind = ogr.GT_Flatten(cut.GetGeometryType())
            parts = [cut] if kind == ogr.wkbLineString else (
                [cut.GetGeometryRef(i) for i in range(cut.GetGeometryCount())] if kind == ogr.wkbMultiLineString else [])
            total += sum(p.Length() for p in parts if p.Length() > 1.0)
        out.append({"lv": lv, "outer_length": total})
    return out


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        data = json.load(f)
    samples = np.array(data["samples"], dtype=float)
    boundary_poly = ring_polygon(data["boundary"])
    hull = ConvexHull(samples[:, :2])
    hull_poly = ring_polygon([samples[i, :2] for i in hull.vertices])
    doc = ezdxf.readfile(sys.argv[2])
    msp = doc.modelspace()
    auditor = doc.audit()
    out = {
        "audit": {"errors": len(auditor.errors), "fixes": len(auditor.fixes)},
        "layers": {layer.dxf.name: int(layer.dxf.color) for layer in doc.layers},
        "own_colours": sum(1 for e in msp if int(e.dxf.get("color", 256)) != 256),
        "contours_ref": contours_ref(data, samples),
        "contours_dxf": contours_dxf(msp, data["contour_layer"], data["levels"]),
        "mesh_area_ref": boundary_poly.Intersection(hull_poly).GetArea(),
        "heights_area_ref": boundary_poly.Intersection(NearSamples(samples).covered(hull_poly)).GetArea(),
        "boundary_area": boundary_poly.GetArea(),
        "z_min": float(np.nanmin(samples[:, 2])),
        "z_max": float(np.nanmax(samples[:, 2])),
        "faces": faces(msp, data["mesh_layer"], boundary_poly, samples),
    }
    if "benches" in data:
        out["benches_ref"] = benches_ref(data, samples, boundary_poly)
    with open(sys.argv[3], "w", encoding="utf-8") as f:
        json.dump(out, f)


if __name__ == "__main__":
    main()
