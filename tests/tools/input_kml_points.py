"""Reads a sample-point KML with GDAL's KML driver (not LIBKML) and prints
what it found, for comparison with the text the program wrote.

Usage: input_kml_points.py FILE.kml
Prints: "layer<TAB>name" for each layer, then one line per feature:
        "<geometry type><TAB>x,y,z" with each number as Python's repr.
"""
import json
import subprocess
import sys


def main():
    path = sys.argv[1]
    out = subprocess.run(
        ["ogr2ogr", "--config", "GDAL_SKIP", "LIBKML", "-f", "GeoJSON", "/vsistdout/", path,
         "-lco", "RFC7946=NO", "-lco", "SIGNIFICANT_FIGURES=17"],
        check=True, capture_output=True).stdout
    doc = json.loads(out.decode("utf-8"))
    print("layer\t" + doc.get("name", ""))
    for f in doc["features"]:
        g = f["geometry"]
        print(g["type"] + "\t" + ",".join(repr(float(v)) for v in g["coordinates"]))


if __name__ == "__main__":
    main()
