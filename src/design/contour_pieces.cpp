#include "design/contour_pieces.h"

#include <algorithm>
#include <stdexcept>

namespace rc::design {

namespace {

// The cutting polygon of a mode.
geo::Geom cutting_polygon(const geo::Geom& poly, std::string_view mode) {
  return mode == "offset" ? poly.buffer(-0.5, 16) : poly.clone();
}

bool box_meets(const numeric::Polyline& line, const geo::Envelope& box) {
  double minx = line.front().x, maxx = minx, miny = line.front().y, maxy = miny;
  for (const geo::XY& p : line) {
    minx = std::min(minx, p.x), maxx = std::max(maxx, p.x);
    miny = std::min(miny, p.y), maxy = std::max(maxy, p.y);
  }
  return minx <= box.maxx && box.minx <= maxx && miny <= box.maxy && box.miny <= maxy;
}

}  // namespace

std::vector<geo::Geom> clip_lines_to_polygon(std::span<const numeric::Polyline> lines, const geo::Geom& cutting_poly,
                                             double min_length, std::size_t skip_up_to) {
  std::vector<geo::Geom> pieces;
  if (lines.empty() || cutting_poly.is_empty()) return pieces;
  const geo::Geos& geos = cutting_poly.ctx();
  const geo::Envelope box = cutting_poly.bounds();
  for (const numeric::Polyline& s : lines) {
    if (s.size() <= skip_up_to) continue;
    // A line whose box misses the polygon's has nothing inside it.
    if (s.empty() || !box_meets(s, box)) continue;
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
  return clip_lines_to_polygon(traced, cutting_polygon(poly, mode), 10);
}

PolygonContours::PolygonContours(const numeric::TerrainGrid& grid, const geo::Geom& poly, std::string_view mode)
    : grid_(grid), cutting_(cutting_polygon(poly, mode)) {
  empty_ = cutting_.is_empty();
  if (!empty_) window_ = grid_.cells_around(cutting_.bounds());
}

const std::vector<geo::Geom>& PolygonContours::at(double z) {
  ++lookups_;
  auto it = levels_.find(z);
  if (it != levels_.end()) return it->second;
  ++traces_;
  std::vector<geo::Geom> pieces;
  if (!empty_) {
    const auto traced = numeric::trace_level_through(grid_.XI, grid_.YI, grid_.ZI, z, window_);
    pieces = clip_lines_to_polygon(traced, cutting_, 10);
  }
  return levels_.emplace(z, std::move(pieces)).first->second;
}

double length_key(const geo::Geom& piece) { return piece.length(); }

const geo::Geom& longest_piece(std::span<const geo::Geom> pieces) {
  if (pieces.empty()) throw std::invalid_argument("longest_piece: no pieces");
  const geo::Geom* best = &pieces.front();
  double best_len = length_key(*best);
  for (const geo::Geom& p : pieces.subspan(1)) {
    const double len = length_key(p);
    if (len > best_len) best = &p, best_len = len;
  }
  return *best;
}

}  // namespace rc::design
