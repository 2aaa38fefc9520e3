/*
 * Prepares a line for height work: its vertices are converted to the local frame, cut into regular
 * positions, and given heights from the build's elevation samples. The steps feed one another in
 * that order, since the samples are held in local coordinates too.
 */
#include "pipeline/line_sampling.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "numeric/line_heights.h"
#include "numeric/resample.h"
#include "pipeline/height_check.h"

namespace rc::pipeline {

std::vector<geo::XY> line_in_local_frame(const BuildContext& ctx, const geo::Geometry& g, std::string_view name) {
  if (g.kind == geo::GeomKind::Point || g.coords.size() < 2) {
    throw std::runtime_error("đối tượng \"" + std::string(name) +
                             "\" không phải là đường: cần một đường có ít nhất hai điểm.");
  }
  std::vector<geo::XY> out;
  out.reserve(g.coords.size());
  for (const geo::XY& v : g.coords) out.push_back(ctx.tr(v.x, v.y));
  return out;
}

std::vector<geo::XY> positions_every_metre(const std::vector<geo::XY>& line) {
  return numeric::resample_line(line, kLineSampleStep);
}

LineTerrain terrain_along(BuildContext& ctx, const std::vector<geo::XY>& positions) {
  std::vector<double> alts;
  alts.reserve(ctx.pts_3d_local.size());
  for (const geo::XYZ& p : ctx.pts_3d_local) alts.push_back(p.z);
  // alts[i] must be the height of p_xy_local[i], so both lists keep the sample order.
  numeric::NearestLookup nearest(ctx.p_xy_local, alts);
  // A line needs two positions, so a shorter list skips both warnings. They borrow nearest, which
  // is moved into the result afterwards.
  if (positions.size() >= 2) {
    const geo::Geom line = ctx.geos.line_string(positions);
    ctx.warn_where_heights_missing(line);
    warn_of_far_off_samples(ctx, line, &nearest);
  }
  return {std::move(nearest), numeric::linear_heights_along(ctx.p_xy_local, alts, positions).z};
}

}  // namespace rc::pipeline
