"""Reference point-in-path answers from matplotlib's Path.contains_points.

Usage: num_inside_path.py RING POINTS OUT
  RING    raw little-endian float64 pairs (x, y): the path's vertices
  POINTS  raw little-endian float64 pairs (x, y)
  OUT     written: one byte per point, 1 inside, 0 outside
"""
import sys

import numpy as np
from matplotlib.path import Path


def main():
    ring = np.fromfile(sys.argv[1], dtype="<f8").reshape(-1, 2)
    points = np.fromfile(sys.argv[2], dtype="<f8").reshape(-1, 2)
    inside = Path(ring).contains_points(points)
    np.asarray(inside, dtype=np.uint8).tofile(sys.argv[3])


if __name__ == "__main__":
    main()
