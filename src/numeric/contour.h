// Contour lines of a height grid: marching squares with linear interpolation
// on the cell edges.
//
// The grid is three arrays of one shape (node x, node y, height), rows
// following y and columns following x; the node coordinates may be any
// quadrilateral mesh, since crossings are interpolated between the two nodes
// of their edge. A NaN height is a missing node: no line crosses it.
//
// What a traced level gives:
//  - a list of polylines of (x, y) points; each runs with the higher ground on
//    its left;
//  - a line that leaves the grid, or meets missing nodes, ends on that edge;
//  - a closed loop repeats its first point exactly as its last;
//  - a node counts as above the level when its height is greater than the
//    level, so a line through a node whose height equals the level passes
//    through that node;
//  - a level outside the grid's height range gives nothing, and no other
//    level is ever substituted for it;
//  - repeated consecutive points are dropped, and a polyline left with fewer
//    than two distinct points (a loop shrunk onto one node) is left out;
//  - saddle cells are resolved by the mean of their four corners: when it is
//    above the level, the two higher corners are joined through the cell;
//  - a cell with exactly one missing corner is contoured over the triangle of
//    its other three corners (with ContourOptions::corner_mask, the default);
//    a cell with more missing corners is a hole;
//  - order: lines in the order in which a row-by-row scan of the cells (from
//    the lowest row, left to right) first meets them; an open line starts at
//    its entry on the grid's edge or a hole's, a closed loop at the first
//    crossing found. The same grid and level always give the same lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "geo/feature.h"
#include "numeric/grid.h"

namespace rc::numeric {

using Polyline = std::vector<geo::XY>;

// The lines of several levels: allsegs[i] holds the lines of levels[i] (an
// empty list for a level without lines).
struct ContourSet {
  std::vector<double> levels;
  std::vector<std::vector<Polyline>> allsegs;
};

struct ContourOptions {
  // Contour the three valid corners of a cell with one missing corner.
  bool corner_mask = true;
};

// Throws NumericError unless X, Y and Z have one shape.
void check_shapes(const Grid& X, const Grid& Y, const Grid& Z);

// The lines of one level. X, Y and Z must have one shape (else NumericError).
std::vector<Polyline> trace_level(const Grid& X, const Grid& Y, const Grid& Z, double level,
                                  const ContourOptions& options = {});

// A block of cells: cell (r, c), whose lower-left corner is node (r, c), for
// r0 <= r < r1 and c0 <= c < c1.
struct CellWindow {
  std::size_t r0 = 0, r1 = 0, c0 = 0, c1 = 0;
  bool operator==(const CellWindow&) const = default;
};

// The lines of one level that pass through a cell of the window, exactly as
// trace_level gives them for the whole grid: each line whole (it may run far
// outside the window), with the same points, a loop starting where it starts
// there, and the lines in the same relative order. The work is the window's
// cells plus the length of those lines, not the whole grid. A window reaching
// past the grid is cut to it.
std::vector<Polyline> trace_level_through(const Grid& X, const Grid& Y, const Grid& Z, double level,
                                          const CellWindow& window, const ContourOptions& options = {});

// The cells of a window sorted by the heights they span, for tracing many
// levels through one window: a level looks only at the cells whose corner
// heights reach it, instead of at every cell of the window. A cell with one
// missing corner spans the heights of the other three; one with more is a
// hole and is never looked at. Z must outlive it and keep its heights.
class LevelIndex {
 public:
  LevelIndex(const Grid& Z, const CellWindow& window);

  // Every cell of the window that level crosses (cells as
  // r * (columns - 1) + c), and maybe others.
  std::span<const std::uint32_t> cells_near(double level) const;
  // The cells spanning too many heights to list under each: looked at for
  // every level.
  std::span<const std::uint32_t> cells_always() const { return always_; }

 private:
  double z0_ = 0, width_ = 1;
  std::vector<std::size_t> starts_;  // bucket k holds cells_[starts_[k] .. starts_[k + 1])
  std::vector<std::uint32_t> cells_;
  std::vector<std::uint32_t> always_;
};

// The tracer's working memory, kept from one level to the next so that a
// level costs what its lines cost rather than the size of the grid (the
// visited bits of every cell, cleared where a level set them). One scratch
// serves one thread at a time.
struct TraceScratch {
  std::vector<std::uint64_t> bits;  // two per cell, one per segment
  std::vector<std::size_t> dirty;   // words of bits a level set
};

// trace_level_through with the window of index, looking only at the cells
// the index gives for the level: the same lines.
std::vector<Polyline> trace_level_through(const Grid& X, const Grid& Y, const Grid& Z, double level,
                                          const LevelIndex& index, TraceScratch& scratch,
                                          const ContourOptions& options = {});

// The lines of every level, in the order given (the levels are traced side
// by side on the cores).
ContourSet trace_contours(const Grid& X, const Grid& Y, const Grid& Z, std::span<const double> levels,
                          const ContourOptions& options = {});

// A tracing surface that keeps every contour set traced on it, one per call,
// until its owner drops it. Nothing traced later depends on what it holds.
class ContourAxes {
 public:
  // Traces the levels and keeps the set; the reference stays valid for the
  // life of the axes.
  const ContourSet& contour(const Grid& X, const Grid& Y, const Grid& Z, std::span<const double> levels,
                            const ContourOptions& options = {});

  std::size_t size() const { return sets_.size(); }
  const ContourSet& operator[](std::size_t i) const { return sets_.at(i); }
  void clear() { sets_.clear(); }

 private:
  std::deque<ContourSet> sets_;
};

}  // namespace rc::numeric
