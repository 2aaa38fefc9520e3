// A routed chain of grid nodes turned into a smooth, densely sampled 3D
// track: one parametric cubic smoothing spline through all nodes (x, y and
// height together), sampled at five times as many parameters as there are
// nodes, evenly spaced over [0, 1].
#pragma once

#include <span>
#include <vector>

#include "geo/feature.h"

namespace rc::routing {

// How many track points each node of the chain gives.
inline constexpr int kTrackPointsPerNode = 5;

// The smoothed track of `nodes` with smoothing factor s (the bound on the sum
// of squared distances from the nodes to the curve, in square metres).
// Throws numeric::NumericError when the fit cannot take the chain (fewer
// than four nodes, two consecutive nodes at one place).
std::vector<geo::XYZ> smooth_track(std::span<const geo::XYZ> nodes, double s);

}  // namespace rc::routing
