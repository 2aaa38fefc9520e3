"""Reads the lines of some layers of a DXF drawing with GDAL's DXF driver and
prints them as one JSON object, so that a test can hold a KML overlay against
the drawing that the same build wrote.

Usage: pipeline_dxf_lines.py FILE.dxf PREFIX...
Prints: {"lines": [{"layer": ..., "coords": [[x, y, z], ...]}, ...]} for every
line string whose layer name begins with one of the prefixes, in file order.
Numbers are printed with repr, so they read back as the same doubles.
"""
import json
import sys

from osgeo import gdal, ogr


def main():
    gdal.UseExceptions()
    gdal.SetConfigOption("DXF_ENCODING", "UTF-8")
    gdal.SetConfigOption("DXF_INLINE_BLOCKS", "FALSE")
    path, prefixes = sys.argv[1], sys.argv[2:]
    ds = ogr.GetDriverByName("DXF").Open(path, 0)
    layer = ds.GetLayerByName("entities")
    lines = []
    for f in layer:
        name = f.GetField("Layer")
        g = f.GetGeometryRef()
        if g is None or not any(name.startswith(p) for p in prefixes):
            continue
        if ogr.GT_Flatten(g.GetGeometryType()) != ogr.wkbLineString:
            continue
        lines.append({"layer": name,
                      "coords": [[g.GetX(i), g.GetY(i), g.GetZ(i)] for i in range(g.GetPointCount())]})
    print(json.dumps({"lines": lines}, ensure_ascii=False))


if __name__ == "__main__":
    main()
