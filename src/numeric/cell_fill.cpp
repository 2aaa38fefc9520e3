#include "numeric/cell_fill.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace rc::numeric {

// The exact Euclidean nearest cell in two passes (Felzenszwalb and
// Huttenlocher's distance transform, keeping where each distance comes
// from): first the nearest finite cell within each column, then, along each
// row, the lower envelope of the parabolas (c - k)^2 + (column k's vertical
// distance)^2.
std::size_t fill_from_nearest_cell(Grid& g) {
  const std::size_t rows = g.rows(), cols = g.cols();
  constexpr std::int32_t kNone = -1;
  constexpr double kInf = std::numeric_limits<double>::infinity();

  // Pass 1: for each cell, the row of the nearest finite cell of its column.
  std::vector<std::int32_t> near_row(rows * cols, kNone);
  std::size_t missing = 0;
  for (std::size_t c = 0; c < cols; ++c) {
    std::int32_t last = kNone;
    for (std::size_t r = 0; r < rows; ++r) {
      if (std::isfinite(g(r, c))) {
        last = static_cast<std::int32_t>(r);
      } else {
        ++missing;
      }
      near_row[r * cols + c] = last;
    }
    std::int32_t next = kNone;
    for (std::size_t r = rows; r-- > 0;) {
      if (std::isfinite(g(r, c))) next = static_cast<std::int32_t>(r);
      std::int32_t& best = near_row[r * cols + c];
      const auto ri = static_cast<std::int32_t>(r);
      if (next != kNone && (best == kNone || next - ri < ri - best)) best = next;
    }
  }
  if (missing == 0 || missing == rows * cols) return 0;

  // Pass 2, row by row. Only cells without a value are written, and only
  // cells with one are read, so the grid is filled in place.
  std::vector<double> f(cols);
  std::vector<std::size_t> v(cols);  // columns whose parabolas form the envelope
  std::vector<double> z(cols + 1);   // where each takes over
  for (std::size_t r = 0; r < rows; ++r) {
    std::size_t k = 0;
    bool any = false;
    for (std::size_t q = 0; q < cols; ++q) {
      const std::int32_t nr = near_row[r * cols + q];
      if (nr == kNone) {
        f[q] = kInf;
        continue;
      }
      const double d = static_cast<double>(nr) - static_cast<double>(r);
      f[q] = d * d;
      const double fq = f[q] + static_cast<double>(q) * static_cast<double>(q);
      if (!any) {
        any = true;
        k = 0;
        v[0] = q;
        z[0] = -kInf;
        z[1] = kInf;
        continue;
      }
      const auto meet = [&](std::size_t col) {  // where q's parabola passes below col's
        const double p = static_cast<double>(col);
        return (fq - (f[col] + p * p)) / (2.0 * (static_cast<double>(q) - p));
      };
      double s = meet(v[k]);
      while (s <= z[k]) s = meet(v[--k]);  // z[0] is -infinity: stops at k = 0
      ++k;
      v[k] = q;
      z[k] = s;
      z[k + 1] = kInf;
    }
    if (!any) continue;
    std::size_t e = 0;
    for (std::size_t c = 0; c < cols; ++c) {
      while (z[e + 1] < static_cast<double>(c)) ++e;
      if (std::isfinite(g(r, c))) continue;
      const std::size_t from_col = v[e];
      const auto from_row = static_cast<std::size_t>(near_row[r * cols + from_col]);
      g(r, c) = g(from_row, from_col);
    }
  }
  return missing;
}

}  // namespace rc::numeric
