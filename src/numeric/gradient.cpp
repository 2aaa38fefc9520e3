/*
 * Fills two grids of the input's shape with slopes, first the differences between rows, then those
 * along each row, once the shape and spacing are known to allow them.
 */
#include "numeric/gradient.h"

#include <cmath>
#include <string>

#include "numeric/numeric_error.h"

namespace rc::numeric {

GridGradient gradient(const Grid& z, double spacing) {
  const size_t rows = z.rows();
  const size_t cols = z.cols();
  if (rows < 2 || cols < 2) {
    throw NumericError("Lưới cao độ quá nhỏ để tính độ dốc: cần ít nhất 2 hàng và 2 cột (lưới có " +
                       std::to_string(rows) + " hàng, " + std::to_string(cols) + " cột).");
  }
  // Written as a negation so that NaN is refused too.
  if (!(spacing > 0) || !std::isfinite(spacing)) throw NumericError("Bước lưới phải là số dương.");
  const double twice = 2.0 * spacing;
  GridGradient g{Grid(rows, cols), Grid(rows, cols)};
  for (size_t c = 0; c < cols; ++c) {
    g.d_row(0, c) = (z(1, c) - z(0, c)) / spacing;
    g.d_row(rows - 1, c) = (z(rows - 1, c) - z(rows - 2, c)) / spacing;
  }
  // With two rows this loop is empty and both borders hold the same difference. Heights 10, 12, 18
  // down a column at spacing 2 give 1, 2, 3; the middle one, (18 - 10) / 4, never reads its own
  // node, so a NaN there spoils only its neighbours.
  for (size_t r = 1; r + 1 < rows; ++r) {
    const double* below = z.row(r - 1);
    const double* above = z.row(r + 1);
    double* out = g.d_row.row(r);
    for (size_t c = 0; c < cols; ++c) out[c] = (above[c] - below[c]) / twice;
  }
  for (size_t r = 0; r < rows; ++r) {
    const double* zr = z.row(r);
    double* out = g.d_col.row(r);
    out[0] = (zr[1] - zr[0]) / spacing;
    out[cols - 1] = (zr[cols - 1] - zr[cols - 2]) / spacing;
    for (size_t c = 1; c + 1 < cols; ++c) out[c] = (zr[c + 1] - zr[c - 1]) / twice;
  }
  return g;
}

}  // namespace rc::numeric
