// Grid nodes of a terrain grid, the node nearest to a point, and the nodes
// that lie inside a routing corridor. Shared by the routers.
#pragma once

#include <compare>
#include <cstdint>
#include <span>
#include <vector>

#include "geo/feature.h"
#include "geo/geos.h"
#include "numeric/grid.h"
#include "numeric/terrain.h"

namespace rc::routing {

// A node of the terrain grid by its row (along y) and column (along x).
struct GridNode {
  int row = 0;
  int col = 0;
  auto operator<=>(const GridNode&) const = default;
};

// The node whose squared planar distance (XI - x)^2 + (YI - y)^2 to pt is
// the least over the whole grid; among equal distances the first in
// row-major order. The grid must not be empty.
GridNode nearest_grid_node(geo::XY pt, const numeric::TerrainGrid& grid);

// The node's position and height.
geo::XYZ node_point(const numeric::TerrainGrid& grid, GridNode n);

// 1 for each node that lies in the interior of the corridor (GEOS's Contains:
// a node on the corridor's boundary is outside).
using NodeMask = numeric::Array2D<std::uint8_t>;
NodeMask corridor_mask(const geo::Geom& corridor, const numeric::TerrainGrid& grid);

// The corridor of a route: the buffer of the polyline through the waypoints
// at `half_width` on both sides (round caps and joins, 16 segments per
// quarter circle), cut to the working polygon.
geo::Geom route_corridor(std::span<const geo::XY> waypoints, double half_width, const geo::Geom& working_polygon);

}  // namespace rc::routing
