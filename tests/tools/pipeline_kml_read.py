"""Reads a KML with GDAL's KML driver (not LIBKML) and prints what it found as
one JSON object, for comparison with what the program meant to write.

Usage: pipeline_kml_read.py FILE.kml
Prints: {"layers": [{"name": ..., "features": [{"name": ..., "type": ...,
         "coords": [[lon, lat, alt], ...]}, ...]}, ...]}
Numbers are printed with repr, so they read back as the same doubles.
"""
import json
import sys

from osgeo import gdal, ogr


def points(geom):
    if geom is None:
        return []
    if geom.GetGeometryCount() > 0 and geom.GetPointCount() == 0:
        out = []
        for i in range(geom.GetGeometryCount()):
            out.extend(points(geom.GetGeometryRef(i)))
        return out
    return [[geom.GetX(i), geom.GetY(i), geom.GetZ(i)] for i in range(geom.GetPointCount())]


def main():
    gdal.UseExceptions()
    driver = ogr.GetDriverByName("KML")
    ds = driver.Open(sys.argv[1], 0)
    if ds is None:
        sys.exit("GDAL's KML driver cannot open " + sys.argv[1])
    layers = []
    for li in range(ds.GetLayerCount()):
        layer = ds.GetLayer(li)
        features = []
        for f in layer:
            g = f.GetGeometryRef()
            features.append({
                "name": f.GetField("Name") or "",
                "type": g.GetGeometryName() if g is not None else "",
                "coords": points(g),
            })
        layers.append({"name": layer.GetName(), "features": features})
    print(json.dumps({"layers": layers}, ensure_ascii=False))


if __name__ == "__main__":
    main()
