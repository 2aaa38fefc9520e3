// The convex hull of a set of points, and the least-area rectangle that
// encloses it (any orientation).
#pragma once

#include <array>
#include <span>
#include <vector>

#include "geo/feature.h"

namespace rc::geo {

// The convex hull of pts, counter-clockwise from its lowest-left point (least
// x, then least y), without repeated or collinear points: one point for a
// single distinct point, two for points on one line.
std::vector<XY> convex_hull_ccw(std::span<const XY> pts);

// The convex hull of many points (a build's elevation samples, up to tens of
// millions), in the same form: the points clearly inside the polygon of
// their extremes are left out before the sort. The polygon is the same as
// convex_hull_ccw's; a point that lies within rounding of a hull edge may be
// a vertex of one list and not of the other.
std::vector<XY> convex_hull_of_many(std::span<const XY> pts);

// The corners c0, c1, c2, c3 of the least-area rectangle that encloses pts,
// found by rotating calipers over the convex hull (such a rectangle lies
// flush with an edge of the hull).
//
// Corner order: the hull is walked counter-clockwise from its lowest-left
// point, and the first hull edge whose rectangle has the least area is used
// (a later edge must be strictly smaller to win). c0 -> c1 lies on that edge's
// line and runs in its direction, from the points' least to their greatest
// extent along it; c2 and c3 are the far side, so that c0 c1 c2 c3 runs
// counter-clockwise and c1 -> c2 points into the points. So the sides are:
// first c0 c1 (on the hull edge), second c1 c2, third c2 c3, fourth c3 c0.
//
// Points on one line give a rectangle of no width (c3 = c0, c2 = c1) along
// it; a single distinct point gives four equal corners. No points throws
// std::invalid_argument.
std::array<XY, 4> minimum_area_rectangle(std::span<const XY> pts);

}  // namespace rc::geo
