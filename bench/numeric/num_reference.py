"""Times SciPy and matplotlib on the data of numeric_bench, for comparison.

Run with Debian's Python: /usr/bin/python3 bench/numeric/num_reference.py
It repeats the benchmark's data formulas (bench_data.h): 1 million samples
over a 10 km square interpolated onto the 2 m grid of 5001 x 5001 nodes, and
one contour level of a 2000 x 2000 grid. Memory: about 3 GB at its peak.
"""
import time

import numpy as np

M64 = np.uint64(0xFFFFFFFFFFFFFFFF)


def unit(i):
    """splitmix64 of i as doubles in [0, 1) (the benchmark's generator)."""
    with np.errstate(over="ignore"):
        z = (i.astype(np.uint64) + np.uint64(1)) * np.uint64(0x9E3779B97F4A7C15)
        z = (z ^ (z >> np.uint64(30))) * np.uint64(0xBF58476D1CE4E5B9)
        z = (z ^ (z >> np.uint64(27))) * np.uint64(0x94D049BB133111EB)
        z = z ^ (z >> np.uint64(31))
    return (z >> np.uint64(11)).astype(np.float64) * 2.0**-53


def terrain(x, y):
    return (300 + 40 * np.sin(x / 730.0) * np.cos(y / 910.0) + 0.004 * x
            + 12 * np.sin((x + 2 * y) / 157.0))


def timed(label, f, repeat=1):
    best = None
    for _ in range(repeat):
        t0 = time.perf_counter()
        out = f()
        dt = time.perf_counter() - t0
        best = dt if best is None else min(best, dt)
    print("%-55s %10.1f ms" % (label, best * 1000))
    return out


def main():
    from scipy.interpolate import LinearNDInterpolator
    from scipy.spatial import Delaunay

    n, side, nodes = 1_000_000, 10_000.0, 5001
    i = np.arange(n, dtype=np.uint64)
    xy = np.column_stack([unit(2 * i) * side, unit(2 * i + 1) * side])
    z = terrain(xy[:, 0], xy[:, 1])

    tri = timed("scipy Delaunay, 1M samples", lambda: Delaunay(xy))
    interp = LinearNDInterpolator(tri, z)
    axis = np.arange(nodes) * 2.0

    def onto_grid():
        # Row blocks keep the query arrays small; the result is the full grid.
        out = np.empty((nodes, nodes))
        xs = np.tile(axis, 500)
        for r0 in range(0, nodes, 500):
            r1 = min(nodes, r0 + 500)
            ys = np.repeat(axis[r0:r1], nodes)
            out[r0:r1] = interp(xs[: ys.size], ys).reshape(r1 - r0, nodes)
        return out

    grid = timed("scipy LinearNDInterpolator, 1M onto 25M nodes", onto_grid)
    print("  missing nodes:", int(np.isnan(grid).sum()))
    del grid

    import matplotlib

    matplotlib.use("Agg")
    import contourpy
    import matplotlib.pyplot as plt

    g = np.arange(2000) * 2.0
    X, Y = np.meshgrid(g, g)
    Z = terrain(X, Y)
    fig, ax = plt.subplots()
    timed("matplotlib contour, one level, 2000 x 2000",
          lambda: ax.contour(X, Y, Z, levels=[305.0]), repeat=5)
    plt.close(fig)
    gen = contourpy.contour_generator(X, Y, Z, name="mpl2014")
    timed("contourpy mpl2014 lines, one level, 2000 x 2000",
          lambda: gen.lines(305.0), repeat=5)
    gen = contourpy.contour_generator(X, Y, Z, name="serial")
    timed("contourpy serial lines, one level, 2000 x 2000",
          lambda: gen.lines(305.0), repeat=5)


if __name__ == "__main__":
    main()
