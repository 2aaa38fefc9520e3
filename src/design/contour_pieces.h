// Contour pieces of the terrain grid inside a polygon.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "geo/geos.h"
#include "numeric/contour.h"
#include "numeric/terrain.h"

namespace rc::design {

// The pieces inside cutting_poly of traced lines: each line with more than
// skip_up_to points is intersected with it; a line string result is one
// candidate piece, a multi-line string gives its parts in stored order, any
// other kind (points, a mixed collection) nothing. A candidate goes into the
// list when it is longer than min_length, strictly. The list follows the
// lines' order; a closed loop wholly inside stays closed. An empty cutting
// polygon gives an empty list. Geometry failures (an invalid polygon) throw
// geo::GeosError. The pieces live in cutting_poly's GEOS context.
std::vector<geo::Geom> clip_lines_to_polygon(std::span<const numeric::Polyline> lines, const geo::Geom& cutting_poly,
                                             double min_length, std::size_t skip_up_to = 0);

// Traces the level z of grid (the 2 m terrain grid) on ax, which keeps the
// traced set, and returns the traced lines' pieces inside a cutting polygon
// as GEOS line strings (single-part, in the grid's plane frame) longer than
// 10 m, strictly (clip_lines_to_polygon). The cutting polygon is poly shrunk
// by 0.5 m (buffer -0.5, round joins, 16 segments per quarter circle) when
// mode is "offset", else poly itself ("snap", the default, and any other
// text). No line, or an empty cutting polygon, gives an empty list. The
// result lives in poly's GEOS context.
std::vector<geo::Geom> get_all_contour_segments(const numeric::TerrainGrid& grid, double z, numeric::ContourAxes& ax,
                                                const geo::Geom& poly, std::string_view mode = "snap");

}  // namespace rc::design
