// The benchmark data, made by a formula that num_reference.py repeats
// exactly, so that SciPy and matplotlib are timed on the same numbers.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "geo/feature.h"
#include "numeric/grid.h"

namespace rc::numeric::bench {

// splitmix64 of i, as a double in [0, 1).
inline double unit(std::uint64_t i) {
  std::uint64_t z = (i + 1) * 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return static_cast<double>(z >> 11) * 0x1.0p-53;
}

inline double terrain(double x, double y) {
  return 300 + 40 * std::sin(x / 730.0) * std::cos(y / 910.0) + 0.004 * x + 12 * std::sin((x + 2 * y) / 157.0);
}

// n samples scattered over [0, side]^2.
struct Samples {
  std::vector<geo::XY> xy;
  std::vector<double> z;
};
inline Samples samples(std::size_t n, double side) {
  Samples s;
  s.xy.reserve(n);
  s.z.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const geo::XY p{unit(2 * i) * side, unit(2 * i + 1) * side};
    s.xy.push_back(p);
    s.z.push_back(terrain(p.x, p.y));
  }
  return s;
}

inline std::vector<double> axis(double lo, double step, std::size_t n) {
  std::vector<double> a(n);
  for (std::size_t i = 0; i < n; ++i) a[i] = lo + static_cast<double>(i) * step;
  return a;
}

// An n x n grid at 2 m spacing with the terrain's heights.
struct ContourGrid {
  Grid X, Y, Z;
};
inline ContourGrid contour_grid(std::size_t n) {
  ContourGrid g{Grid(n, n), Grid(n, n), Grid(n, n)};
  for (std::size_t r = 0; r < n; ++r)
    for (std::size_t c = 0; c < n; ++c) {
      g.X(r, c) = 2.0 * static_cast<double>(c);
      g.Y(r, c) = 2.0 * static_cast<double>(r);
      g.Z(r, c) = terrain(g.X(r, c), g.Y(r, c));
    }
  return g;
}

}  // namespace rc::numeric::bench
