// Contour pieces of the terrain grid inside a polygon.
#pragma once

#include <string_view>
#include <vector>

#include "geo/geos.h"
#include "numeric/contour.h"
#include "numeric/terrain.h"

namespace rc::design {

// Traces the level z of grid (the 2 m terrain grid) on ax, which keeps the
// traced set, and returns the traced lines' pieces inside a cutting polygon
// as GEOS line strings (single-part, in the grid's plane frame) longer than
// 10 m, strictly. The cutting polygon is poly shrunk by 0.5 m (buffer -0.5,
// round joins, 16 segments per quarter circle) when mode is "offset", else
// poly itself ("snap", the default, and any other text). Each traced line is
// intersected with it: a line string result is one candidate piece, a
// multi-line string gives its parts in stored order, any other kind (points,
// a mixed collection) nothing. The list follows the traced lines' order; a
// closed loop wholly inside stays closed. No line, or an empty cutting
// polygon, gives an empty list. Geometry failures (an invalid polygon) throw
// geo::GeosError. The result lives in poly's GEOS context.
std::vector<geo::Geom> get_all_contour_segments(const numeric::TerrainGrid& grid, double z, numeric::ContourAxes& ax,
                                                const geo::Geom& poly, std::string_view mode = "snap");

}  // namespace rc::design
