// Heights on the plane through three points (used for the vertices that the
// parcel boundary cuts into the terrain mesh's triangles).
#pragma once

#include <span>

#include "geo/feature.h"

namespace rc::design {

// The height at (x, y) of the plane through the three points of tri_pts:
// with (a, b, c) = (p2 - p1) x (p3 - p1) and d = -(a*x1 + b*y1 + c*z1), the
// result is -(a*x + b*y + d) / c when c is not exactly 0, else z1 (a triangle
// that is vertical, or a line, in plan). Any number of points other than three
// throws std::invalid_argument.
double get_z_on_plane(double x, double y, std::span<const geo::XYZ> tri_pts);

}  // namespace rc::design
