#!/usr/bin/python3
"""Writes the two-summit hill fixture: hill.kml (one parcel, "Đồi Chè 2",
about 1 ha) and hill_heights.txt (the elevation service's tab-separated
answer, a 5 m lattice).

Usage: make_hill.py FOLDER
"""
import math
import sys

LON0, LAT0 = 105.80, 21.00
M_PER_DEG_LAT = 110_700.0
M_PER_DEG_LON = 111_320.0 * math.cos(math.radians(21.0))


def height(x, y):
    """Two summits on a slope falling to the south-west (x, y in metres)."""
    return (60 + 0.03 * x + 0.02 * y
            + 11 * math.exp(-((x - 38) ** 2 + (y - 48) ** 2) / 500)
            + 8 * math.exp(-((x - 92) ** 2 + (y - 44) ** 2) / 380))


def lonlat(x, y):
    return LON0 + x / M_PER_DEG_LON, LAT0 + y / M_PER_DEG_LAT


def main(folder):
    ring = [(5, 6), (70, 3), (122, 12), (126, 80), (60, 92), (8, 86), (5, 6)]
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
        for j in range(0, 21):
            for i in range(0, 28):
                x, y = i * 5.0, j * 5.0
                lon, lat = lonlat(x, y)
                n += 1
                f.write("%d\t%.8f\t%.8f\t%.2f\n" % (n, lat, lon, height(x, y)))


if __name__ == "__main__":
    main(sys.argv[1])
