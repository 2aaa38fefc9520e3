// What the road and the longitudinal profile both start from: the working
// feature as a line in the local frame, positions along it every metre, and
// the terrain heights at those positions.
#pragma once

#include <string_view>
#include <vector>

#include "geo/feature.h"
#include "numeric/nearest.h"
#include "pipeline/build_context.h"

namespace rc::pipeline {

// The nominal spacing of positions along a line, metres.
inline constexpr double kLineSampleStep = 1.0;

// The feature's vertices in order, each through tr: a line's points, or a
// polygon's outer ring with its closing vertex (so the positions end on the
// start). A point throws std::runtime_error naming the feature: a line needs
// at least two points.
std::vector<geo::XY> line_in_local_frame(const BuildContext& ctx, const geo::Geometry& g, std::string_view name);

// Positions along the line about every metre (numeric::resample_line): each
// segment cut into max(1, floor(length)) equal pieces, the start of each
// piece, then the line's last vertex.
std::vector<geo::XY> positions_every_metre(const std::vector<geo::XY>& line);

// The terrain under the positions, from the build's elevation samples: the
// nearest-sample lookup over all of them (the road's daylight search), and
// the height at each position, linear within the Delaunay triangles that join
// neighbouring samples and the fill from the nearest samples elsewhere
// (numeric/delaunay.h). A line more than 1 % of whose length lies where its
// heights rest on no near sample gets the build's warning
// (warn_where_heights_missing).
struct LineTerrain {
  numeric::NearestLookup nearest;
  std::vector<double> z;
};

// Throws numeric::NumericError when the samples cannot be triangulated
// (fewer than three usable samples, or all on one line).
LineTerrain terrain_along(BuildContext& ctx, const std::vector<geo::XY>& positions);

}  // namespace rc::pipeline
