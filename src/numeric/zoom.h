// Cubic B-spline up-sampling of a grid.
//
// The grid is turned into cubic B-spline coefficients with the exact
// recursive prefilter (mirror boundary: d c b | a b c d, the edge cell not
// repeated), then evaluated on the output lattice. Along an axis of n input
// cells and m output cells, output index i samples the input at position
// i (n - 1) / (m - 1), so the first and last outputs fall on the first and
// last input cells. These are the values of scipy.ndimage.zoom with order 3
// and its defaults (grid_mode False, mode "constant", prefilter on): inside
// the input's extent that mode interpolates with mirrored coefficients.
#pragma once

#include <cstddef>
#include <vector>

#include "numeric/grid.h"

namespace rc::numeric {

// Cubic B-spline interpolation coefficients of a line, in place.
void cubic_spline_prefilter(std::vector<double>& line);

// The grid resampled to out_rows x out_cols (both at least 1).
Grid zoom_cubic(const Grid& in, size_t out_rows, size_t out_cols);

// The grid up-sampled by a whole factor on both axes.
Grid zoom_cubic(const Grid& in, int factor);

// The input position that output index i of m samples on an axis of n cells.
double zoom_source_position(size_t i, size_t n, size_t m);

}  // namespace rc::numeric
