#include "design/contour_pieces.h"

namespace rc::design {

std::vector<geo::Geom> get_all_contour_segments(const numeric::TerrainGrid& grid, double z, numeric::ContourAxes& ax,
                                                const geo::Geom& poly, std::string_view mode) {
  const double levels[] = {z};
  const numeric::ContourSet& cs = ax.contour(grid.XI, grid.YI, grid.ZI, levels);
  std::vector<geo::Geom> all_segs;
  const std::vector<numeric::Polyline>& traced = cs.allsegs.front();
  if (traced.empty()) return all_segs;

  const geo::Geos& geos = poly.ctx();
  const geo::Geom cutting_poly = mode == "offset" ? poly.buffer(-0.5, 16) : poly.clone();
  if (cutting_poly.is_empty()) return all_segs;

  for (const numeric::Polyline& s : traced) {
    const geo::Geom line = geos.line_string(s);
    geo::Geom intersect = line.intersection(cutting_poly);
    if (intersect.is_empty()) continue;
    const int type = intersect.type_id();
    if (type == GEOS_LINESTRING) {
      if (intersect.length() > 10) all_segs.push_back(std::move(intersect));
    } else if (type == GEOS_MULTILINESTRING) {
      const int n = intersect.num_geometries();
      for (int i = 0; i < n; ++i) {
        geo::Geom g = intersect.part(i);
        if (g.length() > 10) all_segs.push_back(std::move(g));
      }
    }
  }
  return all_segs;
}

}  // namespace rc::design
