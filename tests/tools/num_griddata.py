"""Reference heights from SciPy's linear scattered-data interpolation.

Usage: num_griddata.py SAMPLES QUERIES OUT
  SAMPLES  raw little-endian float64 triples (x, y, z), one per sample
  QUERIES  raw little-endian float64 pairs (x, y)
  OUT      written: one float64 per query, NaN outside the convex hull
"""
import sys

import numpy as np
from scipy.interpolate import griddata


def main():
    samples = np.fromfile(sys.argv[1], dtype="<f8").reshape(-1, 3)
    queries = np.fromfile(sys.argv[2], dtype="<f8").reshape(-1, 2)
    out = griddata(samples[:, :2], samples[:, 2], queries, method="linear")
    np.asarray(out, dtype="<f8").tofile(sys.argv[3])


if __name__ == "__main__":
    main()
