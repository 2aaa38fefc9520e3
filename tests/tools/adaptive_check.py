#!/usr/bin/python3
"""Reads back the adaptive terraces of one feature from a 3D drawing (ezdxf,
its model space only: the label blocks make whole drawings slow to load) and
its report, and checks them against each other; the sub-plots are checked
with GDAL/OGR geometry.

Usage: adaptive_check.py DRAWING.dxf REPORT.txt SANITISED_NAME Z_OFFSET

Prints one JSON object:
  sub_plots: number of sub-plot outline layers "3D-SUB_PLOT_{name}_{NN}";
  sub_plot_area: their total area;
  max_overlap: the largest area shared by two sub-plots;
  max_outside: the largest area of a sub-plot outside the feature's boundary
    (the closed polyline on "3D-BOUNDARY_{name}", lowered, grown by 0.2 m for
    the 1 cm grow and the 0.1 m simplification of the sub-plots);
  report_sub_plots, report_levels: sections and table rows of the report;
  levels_checked: levels whose polylines were found in the drawing;
  inserts: the number of block inserts (labels) per layer;
  mismatches: what did not agree, one text each.
A level of sub-plot NN is the run of polylines on "3D-TERRACE_ADAPTIVE_{name}_{N}"
at one height, in drawing order: its outer pieces first (from the report's
start point to its end point), then its inner pieces. The run's height must
be the report's height plus Z_OFFSET, and its outer pieces' plan length the
report's length.
"""
import json
import math
import re
import sys

from ezdxf.addons import iterdxf
from osgeo import ogr


def ring_polygon(pts):
    ring = ogr.Geometry(ogr.wkbLinearRing)
    for x, y in pts:
        ring.AddPoint_2D(x, y)
    if pts and pts[0] != pts[-1]:
        ring.AddPoint_2D(*pts[0])
    poly = ogr.Geometry(ogr.wkbPolygon)
    poly.AddGeometry(ring)
    return poly


def area(g):
    """The area of the polygons of g (an intersection may hold lines too)."""
    if g is None or g.IsEmpty():
        return 0.0
    flat = ogr.GT_Flatten(g.GetGeometryType())
    if flat in (ogr.wkbPolygon, ogr.wkbMultiPolygon):
        return g.GetArea()
    if flat == ogr.wkbGeometryCollection:
        return sum(area(g.GetGeometryRef(i)) for i in range(g.GetGeometryCount()))
    return 0.0


def plan_length(pts):
    return sum(math.hypot(b[0] - a[0], b[1] - a[1]) for a, b in zip(pts, pts[1:]))


def read_report(path):
    plots = {}
    current = None
    row = re.compile(r"^  (\d+)\s+(-?[\d.]+)\s+(-?[\d.]+)\s+(-?[\d.]+)\s+(-?[\d.]+)\s+"
                     r"(-?[\d.]+),(-?[\d.]+)\s+(-?[\d.]+),(-?[\d.]+)\s*$")
    with open(path, encoding="utf-8", newline="") as f:
        text = f.read()
    for line in text.split("\r\n"):
        m = re.match(r"^>>> PHÂN KHU \[(\d+)\] <<<$", line)
        if m:
            current = int(m.group(1))
            plots[current] = []
            continue
        m = row.match(line)
        if m and current is not None:
            v = [float(g) for g in m.groups()]
            plots[current].append({"floor": int(v[0]), "z": v[1], "length": v[2], "h": v[3], "w": v[4],
                                   "start": (v[5], v[6]), "end": (v[7], v[8])})
    return plots, text


def main():
    dxf_path, report_path, name, z_offset = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4])
    polylines = []  # (layer, [(x, y, z)...]) in drawing order
    inserts = {}    # layer -> count
    for e in iterdxf.modelspace(dxf_path):
        if e.dxftype() == "POLYLINE":
            polylines.append((e.dxf.layer, [tuple(v.dxf.location) for v in e.vertices]))
        elif e.dxftype() == "INSERT":
            inserts[e.dxf.layer] = inserts.get(e.dxf.layer, 0) + 1
    out = {"mismatches": [], "inserts": inserts}
    bad = out["mismatches"]

    # Sub-plots against each other and the boundary.
    outlines = {}
    boundary = None
    for layer, pts3 in polylines:
        pts = [(p[0], p[1]) for p in pts3]
        if layer.startswith("3D-SUB_PLOT_" + name + "_"):
            outlines.setdefault(layer, []).append(ring_polygon(pts))
        elif layer == "3D-BOUNDARY_" + name:
            boundary = ring_polygon(pts)
    plots = []
    for layer in sorted(outlines):
        multi = ogr.Geometry(ogr.wkbMultiPolygon)
        for p in outlines[layer]:
            multi.AddGeometry(p)
        plots.append(multi)
    out["sub_plots"] = len(plots)
    out["sub_plot_area"] = sum(p.GetArea() for p in plots)
    out["max_overlap"] = max([area(a.Intersection(b)) for i, a in enumerate(plots) for b in plots[i + 1:]],
                             default=0.0)
    if boundary is None:
        bad.append("no boundary polyline")
        out["max_outside"] = None
    else:
        grown = boundary.Buffer(0.2)
        out["max_outside"] = max([area(p.Difference(grown)) for p in plots], default=0.0)

    # Levels against the report.
    report, _ = read_report(report_path)
    out["report_sub_plots"] = len(report)
    out["report_levels"] = sum(len(v) for v in report.values())
    checked = 0
    for idx, floors in report.items():
        layer = "3D-TERRACE_ADAPTIVE_%s_%d" % (name, idx)
        lines = [pts for ln, pts in polylines if ln == layer]
        runs = []
        for pts in lines:
            z = pts[0][2]
            if runs and runs[-1][0] == z:
                runs[-1][1].append(pts)
            else:
                runs.append((z, [pts]))
        if len(runs) != len(floors):
            bad.append("%s: %d heights drawn, %d levels reported" % (layer, len(runs), len(floors)))
            continue
        for (z, pieces), f in zip(runs, floors):
            if abs(z - (f["z"] + z_offset)) > 0.0051:
                bad.append("%s level %d: drawn at %.4f, reported %.2f" % (layer, f["floor"], z, f["z"]))
            first = pieces[0][0]
            if math.hypot(first[0] - f["start"][0], first[1] - f["start"][1]) > 0.0071:
                bad.append("%s level %d: starts at %.3f,%.3f" % (layer, f["floor"], first[0], first[1]))
                continue
            length, ended = 0.0, False
            for p in pieces:
                length += plan_length(p)
                if math.hypot(p[-1][0] - f["end"][0], p[-1][1] - f["end"][1]) <= 0.0071:
                    ended = True
                    break
            if not ended:
                bad.append("%s level %d: no piece ends at the reported end" % (layer, f["floor"]))
            elif abs(length - f["length"]) > 0.051:
                bad.append("%s level %d: outer length %.3f, reported %.1f" % (layer, f["floor"], length, f["length"]))
            else:
                checked += 1
    out["levels_checked"] = checked
    json.dump(out, sys.stdout, ensure_ascii=False)
    sys.stdout.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
