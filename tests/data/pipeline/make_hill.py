#!/usr/bin/python3
"""Writes the two-summit hill fixture: hill.kml (one parcel, "Đồi Chè 2",
and a second parcel of the same name) and hill_heights.txt (the elevation
service's tab-separated answer, a 5 m lattice).

Usage: make_hill.py FOLDER
"""
import math
import sys

LON0, LAT0 = 105.80, 21.00
M_PER_DEG_LAT = 110_700.0
M_PER_DEG_LON = 111_320.0 * math.cos(math.radians(21.0))


def height(x, y):
    """Two summits on a slope falling to the south-west (x, y in metres)."""
    return (60 + 0.04 * x + 0.03 * y
            + 24 * math.exp(-((x - 65) ** 2 + (y - 80) ** 2) / 1900)
            + 17 * math.exp(-((x - 150) ** 2 + (y - 72) ** 2) / 1300))


def lonlat(x, y):
    return LON0 + x / M_PER_DEG_LON, LAT0 + y / M_PER_DEG_LAT


def main(folder):
    ring = [(10, 10), (120, 5), (205, 20), (210, 130), (110, 150), (15, 140), (10, 10)]
    coords = " ".join("%.8f,%.8f,0" % lonlat(x, y) for x, y in ring)
    with open(folder + "/hill.kml", "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<kml xmlns="http://www.opengis.net/kml/2.2">\n'
                '<Document><name>Đồi hai đỉnh</name>\n'
                '<Placemark><name>Đồi Chè 2</name><description>Hai đỉnh</description>\n'
                '<Polygon><outerBoundaryIs><LinearRing><coordinates>' + coords +
                '</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark>\n'
                '</Document></kml>\n')
    with open(folder + "/hill_heights.txt", "w", encoding="utf-8", newline="\n") as f:
        f.write("id\tlatitude\tlongitude\televation\n")
        n = 0
        for j in range(0, 33):
            for i in range(0, 45):
                x, y = i * 5.0, j * 5.0
                lon, lat = lonlat(x, y)
                n += 1
                f.write("%d\t%.8f\t%.8f\t%.2f\n" % (n, lat, lon, height(x, y)))


if __name__ == "__main__":
    main(sys.argv[1])
