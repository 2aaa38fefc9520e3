// The gradient of a grid of heights with a fixed node spacing: a central
// difference over twice the spacing inside, a one-sided first difference on
// the border rows and columns.
#pragma once

#include "numeric/grid.h"

namespace rc::numeric {

struct GridGradient {
  Grid d_row;  // change per metre from row to row (along y on a terrain grid)
  Grid d_col;  // change per metre from column to column (along x)
};

// Throws NumericError for a grid of fewer than two rows or two columns, on
// which no difference can be formed, or a spacing that is not positive.
GridGradient gradient(const Grid& z, double spacing);

}  // namespace rc::numeric
