// Contour pieces of the terrain grid inside a polygon.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "geo/cell_classes.h"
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

// clip_lines_to_polygon for many sets of lines against one polygon: the
// polygon is prepared once, and a line that lies wholly in its interior (it is
// then its own piece, as the intersection gives it) or that misses it is
// settled by the prepared polygon's index instead of an overlay. Only lines
// that cross the boundary are intersected. cutting_poly must outlive it.
//
// Given the lattice the lines were traced on (contour lines: each segment
// lies within one cell), the cells are sorted once into those wholly inside
// the polygon, wholly outside and on its boundary: a line whose segments all
// lie in inside cells is its own piece, one whose segments lie in outside
// cells has none, and of any other only the stretches between its vertices
// that lie strictly outside are handed to GEOS, so that it nodes each
// crossing of the boundary with the few segments near it.
class LineClipper {
 public:
  explicit LineClipper(const geo::Geom& cutting_poly);
  LineClipper(const geo::Geom& cutting_poly, std::span<const double> xs, std::span<const double> ys);
  // With the cells sorted already (of cutting_poly on the lines' lattice).
  LineClipper(const geo::Geom& cutting_poly, std::shared_ptr<const geo::CellClasses> cells);

  const std::shared_ptr<const geo::CellClasses>& cells() const { return cells_; }
  std::vector<geo::Geom> clip(std::span<const numeric::Polyline> lines, double min_length,
                              std::size_t skip_up_to = 0) const;

 private:
  bool segment_near(geo::XY a, geo::XY b) const;
  void clip_run(std::span<const geo::XY> run, double min_length, std::vector<geo::Geom>& pieces) const;
  const geo::Geom& polygon_near(const geo::Envelope& run_box) const;
  void clip_by_cells(const numeric::Polyline& s, double min_length, std::vector<geo::Geom>& pieces) const;

  const geo::Geom& poly_;
  bool empty_;
  geo::Envelope box_;
  std::optional<geo::Prepared> prepared_;
  std::shared_ptr<const geo::CellClasses> cells_;
  // The polygon cut to square tiles with a margin, made as runs need them.
  double longest_edge_ = 0;
  double tile_ = 0, tile_margin_ = 0;
  mutable std::unordered_map<std::uint64_t, std::optional<geo::Geom>> tiles_;
  // Working lists of clip_by_cells, kept between lines.
  mutable std::vector<geo::CellClasses::Class> vertex_, segment_;
  mutable std::vector<geo::CellClasses::Cells> cells_of_;
  mutable std::vector<char> on_lattice_;
};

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

// The contour pieces of one polygon at level after level, for a search that
// asks for many levels of the same polygon and for some levels again: what
// get_all_contour_segments(grid, z, ax, poly, mode) returns, exactly (the same
// pieces, points and order), at a fraction of the cost. The cutting polygon is
// made once; only the lines that pass through the grid cells under it are
// traced (each line still whole, in the whole grid's order); a line whose box
// misses the cutting polygon's box is not intersected; and the pieces of each
// level are kept, so a level asked for again is not traced again. The kept
// levels are the tracing surface of the search: they live as long as the
// object. grid and poly must outlive it.
class PolygonContours {
 public:
  PolygonContours(const numeric::TerrainGrid& grid, const geo::Geom& poly, std::string_view mode);

  // Levels asked for by steps from one height (each step added or taken
  // away in turn) come out a little off the multiples of the step, so that
  // the same level is asked for as several nearby doubles. With a lattice,
  // levels that lie within 1e-6 m of one point origin + k * step share the
  // pieces traced at the first of them asked for; the others are not traced
  // again. Set it before the first at().
  void share_levels_on(double origin, double step);

  // The pieces at level z.
  const std::vector<geo::Geom>& at(double z);
  // The same, for a search that goes on by steps of `step` (added in turn):
  // when z is not traced yet, it and the levels that follow it are traced
  // together, on the build's share of the cores (each thread with its own
  // GEOS context and copy of the cutting polygon), as many as can run at
  // once (at most kAhead). The pieces at every z are those at() gives
  // without tracing ahead.
  static constexpr std::size_t kAhead = 8;
  const std::vector<geo::Geom>& at(double z, double step);
  // The same pieces traced now and handed over, not kept (for a scan that
  // asks for each level once).
  std::vector<geo::Geom> take(double z) const;
  // Their union (GEOS unary union), made once per level, and the same
  // prepared for many distance and intersection tests.
  const geo::Geom& united(double z);
  const geo::Prepared& prepared_united(double z);

  // Lets go of the levels above z, which a search that only goes down from
  // z and looks at most `reach` above it never asks for again.
  void forget_above(double z);

  std::size_t traces() const { return traces_; }    // levels traced
  std::size_t lookups() const { return lookups_; }  // calls of at()

 private:
  struct Level {
    std::vector<geo::Geom> pieces;
    std::optional<geo::Geom> united;
    std::unique_ptr<geo::Prepared> prepared;  // of united, which stays in place
  };
  Level& level(double z);
  double key_of(double z) const;
  std::vector<std::vector<geo::XY>> pieces_on_lane(std::size_t lane, double z);

  // What a thread needs to trace and clip levels for this polygon.
  struct Lane {
    geo::Geos geos;
    geo::Geom cutting;
    std::optional<LineClipper> clipper;
  };

  const numeric::TerrainGrid& grid_;
  geo::Geom cutting_;
  std::optional<LineClipper> clipper_;  // knows the window's cells
  std::optional<numeric::LevelIndex> cells_;  // of the cutting polygon's window
  std::optional<std::pair<double, double>> lattice_;  // origin, step
  std::unordered_map<double, Level> levels_;         // by lattice point, or by z off the lattice
  // Levels traced ahead and not yet asked for, by their very z: one joins
  // levels_ when at() asks for that z, so that a lattice point keeps the
  // pieces of the first z asked for there, however far the search traced
  // ahead (and so on however many threads).
  std::unordered_map<double, Level> ahead_;
  std::size_t traces_ = 0;
  std::size_t lookups_ = 0;
  std::string cutting_wkb_;                   // for the lanes' copies
  std::vector<std::unique_ptr<Lane>> lanes_;  // by the pool's lane
};

// The length key of a line piece: its planar length in metres, the sum of its
// segments' lengths in x and y.
double length_key(const geo::Geom& piece);

// The longest piece by length_key; of pieces of equal length, the first in
// list order. The list is read once, front to back. pieces must not be empty
// (std::invalid_argument).
const geo::Geom& longest_piece(std::span<const geo::Geom> pieces);

}  // namespace rc::design
