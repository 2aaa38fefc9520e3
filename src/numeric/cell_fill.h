// Filling the cells of a grid that hold no value from the nearest cell that
// does.
//
// A raster's no-data cells must not enter a filter as heights: before
// smoothing, each takes the value of the nearest cell that has one, as cells
// beyond a raster's edge do, so the filter sees the terrain continue instead
// of a sentinel such as -9999.
#pragma once

#include <cstddef>

#include "numeric/grid.h"

namespace rc::numeric {

// Every cell of g that is not a finite number takes the value of the finite
// cell nearest to it (Euclidean distance between cell centres; of equally
// near cells, one of them). Returns the number of
// cells filled; a grid without any finite cell is left as it is and gives 0.
// Linear in the number of cells.
std::size_t fill_from_nearest_cell(Grid& g);

}  // namespace rc::numeric
