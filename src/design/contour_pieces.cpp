#include "design/contour_pieces.h"

#include "base/work_pool.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace rc::design {

namespace {

// The cutting polygon of a mode.
geo::Geom cutting_polygon(const geo::Geom& poly, std::string_view mode) {
  return mode == "offset" ? poly.buffer(-0.5, 16) : poly.clone();
}

geo::Envelope box_of(std::span<const geo::XY> line) {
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

namespace {

// The tracer's visited bits of the whole grid, one set per thread: each
// level leaves them clear, and a thread traces one level at a time.
numeric::TraceScratch& thread_scratch() {
  static thread_local numeric::TraceScratch scratch;
  return scratch;
}

// Tiles of the polygon for short runs: a run's box grown by the polygon's
// longest edge fits in a tile's box when it is no bigger than the margin.
constexpr double kTile = 64;
constexpr double kTileMargin = 24;

}  // namespace

LineClipper::LineClipper(const geo::Geom& cutting_poly) : poly_(cutting_poly), empty_(cutting_poly.is_empty()) {
  if (empty_) return;
  box_ = cutting_poly.bounds();
  prepared_.emplace(cutting_poly);
  for (const std::vector<geo::XY>& ring : cutting_poly.polygon_rings()) {
    for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
      longest_edge_ = std::max(longest_edge_, std::hypot(ring[i + 1].x - ring[i].x, ring[i + 1].y - ring[i].y));
    }
  }
  tile_ = kTile;
  tile_margin_ = kTileMargin + longest_edge_;
}

LineClipper::LineClipper(const geo::Geom& cutting_poly, std::span<const double> xs, std::span<const double> ys)
    : LineClipper(cutting_poly) {
  if (!empty_) cells_ = std::make_shared<const geo::CellClasses>(cutting_poly, xs, ys);
}

LineClipper::LineClipper(const geo::Geom& cutting_poly, std::shared_ptr<const geo::CellClasses> cells)
    : LineClipper(cutting_poly) {
  if (!empty_) cells_ = std::move(cells);
}

std::vector<geo::Geom> LineClipper::clip(std::span<const numeric::Polyline> lines, double min_length,
                                         std::size_t skip_up_to) const {
  std::vector<geo::Geom> pieces;
  if (empty_) return pieces;
  for (const numeric::Polyline& s : lines) {
    if (s.size() <= skip_up_to) continue;
    // A line whose box misses the polygon's has nothing inside it.
    if (s.empty() || !box_of(s).meets(box_)) continue;
    if (cells_) {
      clip_by_cells(s, min_length, pieces);
      continue;
    }
    // Nor has a segment whose box misses it: only the runs of segments near
    // the polygon are handed to GEOS, so a long line crossing a small
    // polygon costs what its stretch near the polygon costs. Each run meets
    // the polygon exactly where the whole line does (the same segments
    // against the same edges), and where a run ends inside the line, the
    // line lies outside the polygon's box. A closed line goes whole: GEOS
    // reads its first vertex as no end at all, and a run starting there
    // would end on the boundary if that vertex lay on it.
    if (s.front() == s.back()) {
      clip_run(s, min_length, pieces);
      continue;
    }
    std::size_t first = 0;
    while (first + 1 < s.size()) {
      while (first + 1 < s.size() && !segment_near(s[first], s[first + 1])) ++first;
      std::size_t last = first;
      while (last + 1 < s.size() && segment_near(s[last], s[last + 1])) ++last;
      if (last > first) clip_run(std::span<const geo::XY>(s).subspan(first, last - first + 1), min_length, pieces);
      first = last;
    }
  }
  return pieces;
}

void LineClipper::clip_by_cells(const numeric::Polyline& s, double min_length, std::vector<geo::Geom>& pieces) const {
  // Where each vertex lies, and whether the segment from it to the next lies
  // in one cell of a known class (then so does the whole segment).
  using Class = geo::CellClasses::Class;
  constexpr Class kIn = geo::CellClasses::kInside, kOut = geo::CellClasses::kOutside,
                  kUnsure = geo::CellClasses::kUnsure;
  const std::size_t n = s.size();
  std::vector<Class>& vertex = vertex_;
  std::vector<Class>& segment = segment_;
  std::vector<geo::CellClasses::Cells>& cells = cells_of_;
  std::vector<char>& on_lattice = on_lattice_;
  vertex.resize(n);
  segment.assign(n > 0 ? n - 1 : 0, kUnsure);
  cells.resize(n);
  on_lattice.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    on_lattice[i] = cells_->cells_of(s[i], cells[i]);
    vertex[i] = cells_->at(s[i], on_lattice[i] ? &cells[i] : nullptr);
  }
  bool all_in = true, all_out = true;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const geo::CellClasses::Cells &a = cells[i], &b = cells[i + 1];
    const bool share = on_lattice[i] && on_lattice[i + 1] && std::max(a.r0, b.r0) <= std::min(a.r1, b.r1) &&
                       std::max(a.c0, b.c0) <= std::min(a.c1, b.c1);
    if (vertex[i] == vertex[i + 1] && vertex[i] != kUnsure &&
        (share || (vertex[i] == kOut && !segment_near(s[i], s[i + 1])))) {
      segment[i] = vertex[i];
    }
    all_in = all_in && segment[i] == kIn;
    all_out = all_out && segment[i] == kOut;
  }
  if (all_out) return;
  if (all_in) {
    geo::Geom line = poly_.ctx().line_string(s);
    if (line.length() > min_length) pieces.push_back(std::move(line));
    return;
  }
  // A closed line starting near the boundary goes whole: GEOS reads its
  // first vertex as no end, and a stretch starting there could end on it.
  if (s.front() == s.back() && vertex.front() == kUnsure) {
    clip_run(s, min_length, pieces);
    return;
  }

  // The line cut at its vertices that lie surely inside or outside: a
  // segment between two in one cell of their class is settled here, and
  // each stretch of vertices near the boundary goes to GEOS with the
  // polygon's tile around it. A piece passing a vertex surely inside is
  // joined again there, as GEOS gives it whole for the whole line (and it
  // splits a closed line's pieces at its first vertex, as the line's end).
  const std::size_t kept = pieces.size();
  std::vector<geo::XY> current;
  const auto flush = [&] {
    if (current.size() >= 2) {
      geo::Geom g = poly_.ctx().line_string(current);
      if (g.length() > min_length) pieces.push_back(std::move(g));
    }
    current.clear();
  };
  for (std::size_t i = 0; i + 1 < n;) {
    std::size_t j = i + 1;
    while (j + 1 < n && vertex[j] == kUnsure) ++j;
    if (j == i + 1 && segment[i] != kUnsure) {
      if (segment[i] == kIn) {
        if (current.empty()) current.push_back(s[i]);
        current.push_back(s[j]);
      }
    } else {
      const std::span<const geo::XY> run = std::span<const geo::XY>(s).subspan(i, j - i + 1);
      const geo::Geom result = poly_.ctx().line_string(run).intersection(polygon_near(box_of(run)));
      if (!result.is_empty()) {
        const int type = result.type_id();
        // Points beside the lines (the line touching the boundary without
        // entering) make the whole line's result a mixed collection, which
        // gives no piece.
        if (type != GEOS_LINESTRING && type != GEOS_MULTILINESTRING) {
          pieces.resize(kept);
          return;
        }
        const int parts = type == GEOS_LINESTRING ? 1 : result.num_geometries();
        for (int k = 0; k < parts; ++k) {
          const std::vector<geo::XY> part = type == GEOS_LINESTRING ? result.coords() : result.part(k).coords();
          if (k == 0 && vertex[i] == kIn && !current.empty() && part.front() == s[i]) {
            current.insert(current.end(), part.begin() + 1, part.end());
          } else {
            flush();
            current = part;
          }
        }
      }
      if (vertex[j] != kIn) flush();
    }
    i = j;
  }
  flush();
}

bool LineClipper::segment_near(geo::XY a, geo::XY b) const {
  return std::min(a.x, b.x) <= box_.maxx && box_.minx <= std::max(a.x, b.x) && std::min(a.y, b.y) <= box_.maxy &&
         box_.miny <= std::max(a.y, b.y);
}

// GEOS's overlay walks every vertex of the polygon on every call, however
// short the line. It nodes the line only with the polygon's edges that meet
// the line's box, whole (it widens its clipping box to hold them), and reads
// the polygon's sides from them: the polygon cut to a box that holds those
// edges whole gives the same pieces. A tile's box holds them when it holds
// the run's box grown by the polygon's longest edge.
const geo::Geom& LineClipper::polygon_near(const geo::Envelope& run_box) const {
  const double grow = longest_edge_ + 1.0;
  const geo::Envelope need{run_box.minx - grow, run_box.miny - grow, run_box.maxx + grow, run_box.maxy + grow};
  const double tx = std::floor((need.minx + need.maxx) / 2 / tile_), ty = std::floor((need.miny + need.maxy) / 2 / tile_);
  const geo::Envelope tile{tx * tile_ - tile_margin_, ty * tile_ - tile_margin_, (tx + 1) * tile_ + tile_margin_,
                           (ty + 1) * tile_ + tile_margin_};
  if (!(need.minx >= tile.minx && need.maxx <= tile.maxx && need.miny >= tile.miny && need.maxy <= tile.maxy) ||
      std::abs(tx) > 1e6 || std::abs(ty) > 1e6) {
    return poly_;
  }
  const std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::int64_t>(tx) + (1 << 30)) << 32) |
                            static_cast<std::uint64_t>(static_cast<std::int64_t>(ty) + (1 << 30));
  auto it = tiles_.find(key);
  if (it == tiles_.end()) {
    std::optional<geo::Geom> cut;
    geo::Geom g = geo::polygonal_part(poly_.clip_by_rect(tile));
    if (g.is_valid()) cut = std::move(g);  // else the whole polygon serves
    it = tiles_.emplace(key, std::move(cut)).first;
  }
  return it->second ? *it->second : poly_;
}

void LineClipper::clip_run(std::span<const geo::XY> run, double min_length, std::vector<geo::Geom>& pieces) const {
  const auto keep = [&](geo::Geom g) {
    if (g.length() > min_length) pieces.push_back(std::move(g));
  };
  geo::Geom line = poly_.ctx().line_string(run);
  if (prepared_->contains_properly(line)) {
    keep(std::move(line));
    return;
  }
  if (!prepared_->intersects(line)) return;
  geo::Geom intersect = line.intersection(polygon_near(box_of(run)));
  const int type = intersect.type_id();
  if (type == GEOS_LINESTRING) {
    if (!intersect.is_empty()) keep(std::move(intersect));
  } else if (type == GEOS_MULTILINESTRING) {
    const int n = intersect.num_geometries();
    for (int i = 0; i < n; ++i) keep(intersect.part(i));
  }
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
  if (cutting_.is_empty()) return;
  const numeric::CellWindow w = grid_.cells_around(cutting_.bounds());
  if (w.r0 >= w.r1 || w.c0 >= w.c1) return;
  cells_.emplace(grid_.ZI, w);
  const std::vector<double> xs = grid_.xs(), ys = grid_.ys();
  clipper_.emplace(cutting_, std::span<const double>(xs).subspan(w.c0, w.c1 - w.c0 + 1),
                   std::span<const double>(ys).subspan(w.r0, w.r1 - w.r0 + 1));
}

void PolygonContours::share_levels_on(double origin, double step) { lattice_ = {origin, step}; }

const std::vector<geo::Geom>& PolygonContours::at(double z) { return level(z).pieces; }

const std::vector<geo::Geom>& PolygonContours::at(double z, double step) {
  base::WorkPool& pool = base::WorkPool::shared();
  const std::size_t ahead = std::min(kAhead, pool.threads());
  if (ahead > 1 && clipper_ && !levels_.contains(key_of(z)) && !ahead_.contains(z)) {
    // The levels the search reaches from z, by its own additions.
    std::vector<double> zs;
    double next = z;
    for (std::size_t k = 0; k < ahead; ++k, next += step) {
      if (!levels_.contains(key_of(next)) && !ahead_.contains(next)) zs.push_back(next);
    }
    if (cutting_wkb_.empty()) cutting_wkb_ = cutting_.wkb();
    lanes_.resize(std::max(lanes_.size(), pool.lanes()));
    std::vector<std::vector<std::vector<geo::XY>>> traced(zs.size());
    pool.run(zs.size(), [&](std::size_t i, std::size_t lane) { traced[i] = pieces_on_lane(lane, zs[i]); });
    const geo::Geos& geos = cutting_.ctx();
    for (std::size_t i = 0; i < zs.size(); ++i) {
      Level l;
      for (const std::vector<geo::XY>& piece : traced[i]) l.pieces.push_back(geos.line_string(piece));
      ++traces_;
      ahead_.emplace(zs[i], std::move(l));
    }
  }
  return at(z);
}

std::vector<std::vector<geo::XY>> PolygonContours::pieces_on_lane(std::size_t lane, double z) {
  std::unique_ptr<Lane>& own = lanes_[lane];
  if (!own) {
    own = std::make_unique<Lane>();
    own->cutting = own->geos.from_wkb(cutting_wkb_);
    own->clipper.emplace(own->cutting, clipper_->cells());
  }
  std::vector<std::vector<geo::XY>> out;
  for (const geo::Geom& piece :
       own->clipper->clip(numeric::trace_level_through(grid_.XI, grid_.YI, grid_.ZI, z, *cells_, thread_scratch()), 10)) {
    out.push_back(piece.coords());
  }
  return out;
}

const geo::Geom& PolygonContours::united(double z) {
  Level& l = level(z);
  if (!l.united) l.united = cutting_.ctx().union_of(l.pieces);
  return *l.united;
}

const geo::Prepared& PolygonContours::prepared_united(double z) {
  Level& l = level(z);
  if (!l.prepared) l.prepared = std::make_unique<geo::Prepared>(united(z));
  return *l.prepared;
}

void PolygonContours::forget_above(double z) {
  std::erase_if(levels_, [z](const auto& level) { return level.first > z; });
  std::erase_if(ahead_, [z](const auto& level) { return level.first > z; });
}

double PolygonContours::key_of(double z) const {
  if (!lattice_) return z;
  const auto [origin, step] = *lattice_;
  const double point = origin + static_cast<double>(std::llround((z - origin) / step)) * step;
  return std::abs(z - point) <= 1e-6 ? point : z;
}

PolygonContours::Level& PolygonContours::level(double z) {
  ++lookups_;
  const double key = key_of(z);
  auto it = levels_.find(key);
  if (it != levels_.end()) return it->second;
  if (auto traced = ahead_.extract(z)) return levels_.emplace(key, std::move(traced.mapped())).first->second;
  ++traces_;
  Level l;
  l.pieces = take(z);
  return levels_.emplace(key, std::move(l)).first->second;
}

std::vector<geo::Geom> PolygonContours::take(double z) const {
  if (!cells_) return {};
  return clipper_->clip(numeric::trace_level_through(grid_.XI, grid_.YI, grid_.ZI, z, *cells_, thread_scratch()), 10);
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
