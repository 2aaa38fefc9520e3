#include "design/contour_pieces.h"

namespace rc::design {

std::vector<geo::Geom> clip_lines_to_polygon(std::span<const numeric::Polyline> lines, const geo::Geom& cutting_poly,
                                             double min_length, std::size_t skip_up_to) {
  std::vector<geo::Geom> pieces;
  if (lines.empty() || cutting_poly.is_empty()) return pieces;
  const geo::Geos& geos = cutting_poly.ctx();
  for (const numeric::Polyline& s : lines) {
    if (s.size() <= skip_up_to) continue;
    const geo::Geom line = geos.line_string(s);
    geo::Geom intersect = line.intersection(cutting_poly);
    if (intersect.is_empty()) continue;
    const int type = intersect.type_id();
    if (type == GEOS_LINESTRING) {
      if (intersect.length() > min_length) pieces.push_back(std::move(intersect));
    } else if (type == GEOS_MULTILINESTRING) {
      const int n = intersect.num_geometries();
      for (int i = 0; i < n; ++i) {
        geo::Geom g = intersect.part(i);
        if (g.length() > min_length) pieces.push_back(std::move(g));
      }
    }
  }
  return pieces;
}

std::vector<geo::Geom> get_all_contour_segments(const numeric::TerrainGrid& grid, double z, numeric::ContourAxes& ax,
                                                const geo::Geom& poly, std::string_view mode) {
  const double levels[] = {z};
  const numeric::ContourSet& cs = ax.contour(grid.XI, grid.YI, grid.ZI, levels);
  const std::vector<numeric::Polyline>& traced = cs.allsegs.front();
  if (traced.empty()) return {};
  const geo::Geom cutting_poly = mode == "offset" ? poly.buffer(-0.5, 16) : poly.clone();
  return clip_lines_to_polygon(traced, cutting_poly, 10);
}

}  // namespace rc::design
