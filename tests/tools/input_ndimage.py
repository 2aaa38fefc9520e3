"""Reference values from SciPy's ndimage for the GeoTIFF smoothing path.

Usage: input_ndimage.py OP ROWS COLS IN OUT
  OP    gaussian  scipy.ndimage.gaussian_filter(a, 1.0, mode="reflect", truncate=4.0)
        zoom      scipy.ndimage.zoom(a, 3, order=3) with its default options
        both      zoom(gaussian(a)), as the GeoTIFF reader does
  IN    raw little-endian float64 grid, ROWS x COLS, row by row
  OUT   written: the result as raw little-endian float64, row by row
"""
import sys

import numpy as np
from scipy import ndimage


def gaussian(a):
    return ndimage.gaussian_filter(a, sigma=1.0, mode="reflect", truncate=4.0)


def zoom(a):
    return ndimage.zoom(a, 3, order=3)


def main():
    op, rows, cols, src, dst = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5]
    a = np.fromfile(src, dtype="<f8").reshape(rows, cols)
    if op == "gaussian":
        out = gaussian(a)
    elif op == "zoom":
        out = zoom(a)
    elif op == "both":
        out = zoom(gaussian(a))
    else:
        raise SystemExit("unknown operation " + op)
    np.ascontiguousarray(out, dtype="<f8").tofile(dst)


if __name__ == "__main__":
    main()
