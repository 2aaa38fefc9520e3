"""Reference contour lines from matplotlib's contour tracer.

Usage: num_contour.py GRID LEVELS OUT
  GRID    raw little-endian float64: rows, cols, then the X, Y and Z arrays
          row by row (NaN in Z is a missing node)
  LEVELS  the levels, as text, separated by commas; each is traced on its own
  OUT     written as text: for each level in the order given "level L", then
          for each of its lines "line N" and N lines "x y", numbers in their
          shortest round-trip form
"""
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402


def main():
    raw = np.fromfile(sys.argv[1], dtype="<f8")
    rows, cols = int(raw[0]), int(raw[1])
    n = rows * cols
    x = raw[2:2 + n].reshape(rows, cols)
    y = raw[2 + n:2 + 2 * n].reshape(rows, cols)
    z = np.ma.masked_invalid(raw[2 + 2 * n:2 + 3 * n].reshape(rows, cols))
    levels = [float(t) for t in sys.argv[2].split(",")]
    with open(sys.argv[3], "w") as f:
        for level in levels:
            fig, ax = plt.subplots()
            cs = ax.contour(x, y, z, levels=[level])
            if len(cs.levels) != 1 or cs.levels[0] != level:
                sys.exit("matplotlib replaced the level %r by %r" % (level, list(cs.levels)))
            f.write("level %r\n" % level)
            for seg in cs.allsegs[0]:
                f.write("line %d\n" % len(seg))
                for px, py in seg:
                    f.write("%r %r\n" % (float(px), float(py)))
            plt.close(fig)


if __name__ == "__main__":
    main()
