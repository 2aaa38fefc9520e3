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

// The smoothing of the scenario routes, which never fails: a path the fit
// cannot take comes back as it was.
inline constexpr double kScenarioSmoothing = 3.0;  // square metres, whatever the route's length

// What became of a path given to smooth_path.
enum class PathSmoothing {
  smoothed,       // the curve met its bound; 5n points
  stopped_short,  // the fit ended short of its bound; the curve it reached, 5n points
  too_short,      // fewer than four points: the path as it was
  fit_failed,     // the fit refused the path (two consecutive points at one place,
                  // a point not finite): the path as it was
};

struct SmoothedPath {
  std::vector<geo::XYZ> path;
  PathSmoothing how = PathSmoothing::smoothed;
};

// The smoothed path of a scenario route: smooth_track with the factor
// kScenarioSmoothing, or the path unchanged when it has fewer than four
// points or the fit fails. A fit that stops short of its bound still gives
// its curve.
SmoothedPath smooth_path(std::span<const geo::XYZ> path_pts);

}  // namespace rc::routing
