// The road's numeric helpers: smoothing of design heights and of daylight
// lines, and the daylight search from a pavement edge.
#pragma once

#include <span>
#include <vector>

#include "geo/feature.h"
#include "numeric/nearest.h"

namespace rc::design {

// Centred moving average: element i of the result is the plain mean of
// data[j] for j from max(0, i - weight/2) to min(n - 1, i + weight/2) (weight/2
// rounded down), summed in list order. Windows are cut short at both ends, so
// an even weight averages weight + 1 values; weights 0 and 1 give the values
// unchanged. A negative weight throws std::invalid_argument.
std::vector<double> smooth_func(std::span<const double> data, int weight = 9);

// The daylight point of a side slope rising from `start` (a pavement edge
// point) outward along `vec` (a unit plan direction) with ratio 1:m. For
// d = 1.0, 2.5, 4.0, ..., 38.5 the candidate is start + vec*d in plan, with the
// terrain height zt that `terrain` gives there; the first candidate with
// start.z + d/m >= zt is returned as (candidate x, candidate y, zt). When none
// qualifies, (start + 2*vec in plan, start.z). m = 0 makes the rise infinite
// (the first candidate is returned); a NaN terrain height fails its test.
geo::XYZ find_daylight(geo::XYZ start, geo::XY vec, double m, const numeric::HeightLookup& terrain);

// The points unchanged when there are fewer than win of them; otherwise the
// centred moving average of x, y and z with windows of win/2 points on each
// side, cut short at the ends. A negative win throws std::invalid_argument.
std::vector<geo::XYZ> final_smooth_3d(std::span<const geo::XYZ> pts, int win = 11);

}  // namespace rc::design
