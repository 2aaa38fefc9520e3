"""Reference curves from SciPy's parametric smoothing spline (splprep/splev).

Usage: num_splprep.py CASES OUT
  CASES  raw little-endian float64: for each case n, s, count, then n
         triples (x, y, z)
  OUT    written, for each case: ier, fp, the number of knots, the knots,
         then count triples (x, y, z) of the curve at count parameters
         evenly spaced over [0, 1]
"""
import sys
import warnings

import numpy as np
from scipy.interpolate import splev, splprep


def main():
    data = np.fromfile(sys.argv[1], dtype="<f8")
    out = []
    at = 0
    while at < len(data):
        n, s, count = int(data[at]), float(data[at + 1]), int(data[at + 2])
        at += 3
        pts = data[at:at + 3 * n].reshape(-1, 3)
        at += 3 * n
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            (tck, _u), fp, ier, _msg = splprep([pts[:, 0], pts[:, 1], pts[:, 2]], s=s, k=3, full_output=True)
        xs, ys, zs = splev(np.linspace(0, 1, count), tck)
        out += [float(ier), float(fp), float(len(tck[0]))]
        out += list(tck[0])
        out += list(np.column_stack([xs, ys, zs]).ravel())
    np.asarray(out, dtype="<f8").tofile(sys.argv[2])


if __name__ == "__main__":
    main()
