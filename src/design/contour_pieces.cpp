#include "design/contour_pieces.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace rc::design {

namespace {

// The cutting polygon of a mode.
geo::Geom cutting_polygon(const geo::Geom& poly, std::string_view mode) {
  return mode == "offset" ? poly.buffer(-0.5, 16) : poly.clone();
}

geo::Envelope box_of(const numeric::Polyline& line) {
  geo::Envelope b{line.front().x, line.front().y, line.front().x, line.front().y};
  for (const geo::XY& p : line) {
    b.minx = std::min(b.minx, p.x), b.maxx = std::max(b.maxx, p.x);
    b.miny = std::min(b.miny, p.y), b.maxy = std::max(b.maxy, p.y);
  }
  return b;
}

}  // namespace

std::vector<geo::Geom> clip_lines_to_polygon(std::span<const numeric::Polyline> lines, const geo::Geom& cutting_poly,
                                             double min_length, std::size_t skip_up_to) {
  if (lines.empty()) return {};
  return LineClipper(cutting_poly).clip(lines, min_length, skip_up_to);
}

LineClipper::LineClipper(const geo::Geom& cutting_poly) : poly_(cutting_poly), empty_(cutting_poly.is_empty()) {
  if (!empty_) {
    box_ = cutting_poly.bounds();
    prepared_.emplace(cutting_poly);
  }
}

std::vector<geo::Geom> LineClipper::clip(std::span<const numeric::Polyline> lines, double min_length,
                                         std::size_t skip_up_to) const {
  std::vector<geo::Geom> pieces;
  if (empty_) return pieces;
  const geo::Geos& geos = poly_.ctx();
  const auto keep = [&](geo::Geom g) {
    if (g.length() > min_length) pieces.push_back(std::move(g));
  };
  for (const numeric::Polyline& s : lines) {
    if (s.size() <= skip_up_to) continue;
    // A line whose box misses the polygon's has nothing inside it.
    if (s.empty() || !box_of(s).meets(box_)) continue;
    geo::Geom line = geos.line_string(s);
    if (prepared_->contains_properly(line)) {
      keep(std::move(line));
      continue;
    }
    if (!prepared_->intersects(line)) continue;
    geo::Geom intersect = line.intersection(poly_);
    const int type = intersect.type_id();
    if (type == GEOS_LINESTRING) {
      if (!intersect.is_empty()) keep(std::move(intersect));
    } else if (type == GEOS_MULTILINESTRING) {
      const int n = intersect.num_geometries();
      for (int i = 0; i < n; ++i) keep(intersect.part(i));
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
    : grid_(grid), cutting_(cutting_polygon(poly, mode)), clipper_(cutting_) {
  if (!cutting_.is_empty()) cells_.emplace(grid_.ZI, grid_.cells_around(cutting_.bounds()));
}

void PolygonContours::share_levels_on(double origin, double step) { lattice_ = {origin, step}; }

const std::vector<geo::Geom>& PolygonContours::at(double z) { return level(z).pieces; }

const geo::Geom& PolygonContours::united(double z) {
  Level& l = level(z);
  if (!l.united) l.united = cutting_.ctx().union_of(l.pieces);
  return *l.united;
}

PolygonContours::Level& PolygonContours::level(double z) {
  ++lookups_;
  double key = z;
  if (lattice_) {
    const auto [origin, step] = *lattice_;
    const double point = origin + static_cast<double>(std::llround((z - origin) / step)) * step;
    if (std::abs(z - point) <= 1e-6) key = point;
  }
  auto it = levels_.find(key);
  if (it != levels_.end()) return it->second;
  ++traces_;
  Level l;
  if (cells_) {
    const auto traced = numeric::trace_level_through(grid_.XI, grid_.YI, grid_.ZI, z, *cells_);
    l.pieces = clipper_.clip(traced, 10);
  }
  return levels_.emplace(key, std::move(l)).first->second;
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
