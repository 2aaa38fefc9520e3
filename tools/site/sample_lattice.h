// Elevation samples as a height service gives them, for tests and
// benchmarks of the triangulation: a lattice of longitudes and latitudes projected to a metric
// system, whose cells of four samples lie on one circle to Qhull's precision.
#pragma once

#include <cstddef>
#include <vector>

#include "geo/feature.h"

namespace rc::site {

// side x side samples 0.00009 degrees (about 10 m) apart from 105.5 E,
// 21.0 N, projected to VN-2000 / UTM 48N (EPSG:3405), row by row from the
// south-west corner.
std::vector<geo::XY> projected_lattice(std::size_t side);

}  // namespace rc::site
