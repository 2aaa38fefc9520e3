/*
 * Links plane geometry to the terrain grid: turns a point into its nearest node, a node into its
 * 3D position, and a waypoint line into a corridor polygon. corridor_mask then marks the nodes
 * inside such a polygon, in one call when the coordinates form a lattice and otherwise node by
 * node.
 */
#include "routing/grid_index.h"

#include <cassert>

#include "geo/interior_mask.h"

namespace rc::routing {

GridNode nearest_grid_node(geo::XY pt, const numeric::TerrainGrid& grid) {
  assert(!grid.empty());
  const double* xs = grid.XI.data();
  const double* ys = grid.YI.data();
  const size_t count = grid.XI.size();
  size_t best = 0;
  double best_d = 0;
  for (size_t i = 0; i < count; ++i) {
    const double dx = xs[i] - pt.x;
    const double dy = ys[i] - pt.y;
    const double d = dx * dx + dy * dy;
    // The strict < keeps the earlier node on a tie; i == 0 seeds best_d, against whose initial 0
    // no squared distance could win.
    if (i == 0 || d < best_d) {
      best = i;
      best_d = d;
    }
  }
  const size_t cols = grid.cols();
  // Row-major index to node: with 3 columns, index 7 is row 2, column 1.
  return {static_cast<int>(best / cols), static_cast<int>(best % cols)};
}

geo::XYZ node_point(const numeric::TerrainGrid& grid, GridNode n) {
  const auto r = static_cast<size_t>(n.row);
  const auto c = static_cast<size_t>(n.col);
  return {grid.XI(r, c), grid.YI(r, c), grid.ZI(r, c)};
}

namespace {

// Whether node (r, c) lies at (xs[c], ys[r]) for every node, xs ascending:
// then the mask can be scanned row by row.
bool is_lattice(const numeric::TerrainGrid& grid, const std::vector<double>& xs, const std::vector<double>& ys) {
  // The negated > rejects equal neighbours and NaN as well.
  for (size_t c = 1; c < xs.size(); ++c) {
    if (!(xs[c] > xs[c - 1])) return false;
  }
  for (size_t r = 0; r < grid.rows(); ++r) {
    const double* xr = grid.XI.row(r);
    const double* yr = grid.YI.row(r);
    for (size_t c = 0; c < grid.cols(); ++c) {
      // The comparison is exact: one node off by a rounding sends the whole grid to the per-node
      // test.
      if (xr[c] != xs[c] || yr[c] != ys[r]) return false;
    }
  }
  return true;
}

}  // namespace

NodeMask corridor_mask(const geo::Geom& corridor, const numeric::TerrainGrid& grid) {
  NodeMask mask(grid.rows(), grid.cols(), 0);
  if (grid.empty()) return mask;
  const std::vector<double> xs = grid.xs();
  const std::vector<double> ys = grid.ys();
  if (is_lattice(grid, xs, ys)) {
    mask.values() = geo::interior_mask(corridor, xs, ys);
    return mask;
  }
  // Nodes not on a lattice: one test per node.
  if (corridor.is_empty()) return mask;
  const geo::Prepared inside(corridor);
  for (size_t r = 0; r < grid.rows(); ++r) {
    for (size_t c = 0; c < grid.cols(); ++c) mask(r, c) = inside.contains_xy(grid.XI(r, c), grid.YI(r, c)) ? 1 : 0;
  }
  return mask;
}

geo::Geom route_corridor(std::span<const geo::XY> waypoints, double half_width, const geo::Geom& working_polygon) {
  // The line is made in the polygon's own GEOS context, so both operands of the intersection share
  // one.
  const geo::Geos& geos = working_polygon.ctx();
  const geo::Geom guide_line = geos.line_string(waypoints);
  return guide_line.buffer(half_width, 16).intersection(working_polygon);
}

}  // namespace rc::routing
