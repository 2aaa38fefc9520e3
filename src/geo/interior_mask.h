// Which nodes of an axis-aligned lattice lie inside an area, row by row: each
// lattice row is scanned once across the edges that reach it, and the nodes
// between two crossings share one answer. The edges are sorted out by rows
// first, so a row looks only at the few edges that reach it, and the cost
// follows the nodes and the edges, not their product.
//
// Two rules of inside:
//  - interior_mask: GEOS's Contains predicate (a node on the area's boundary
//    is outside). Only the nodes that lie too close to a crossing or a vertex
//    for the count to be trusted are tested with GEOS itself, so a lattice of
//    a quarter of a million nodes takes milliseconds instead of a quarter of
//    a million predicate calls.
//  - path_mask: inside_path for every node, exactly, nodes on the path
//    included: the crossing test of a node against an edge only changes once
//    along a row, so each edge's change is found among the row's nodes by
//    the test itself.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "geo/geos.h"

namespace rc::geo {

// Node (r, c) lies at (xs[c], ys[r]); the result holds rows of xs.size()
// flags, 1 for a node in the interior of the area's polygons (parts of the
// area that are not polygons count as nothing). xs must ascend.
std::vector<std::uint8_t> interior_mask(const Geom& area, std::span<const double> xs, std::span<const double> ys);

// Whether p lies inside the closed path through ring (closed implicitly: the
// last vertex joins the first), by the crossings rule: a ray from p towards
// +x crosses the path's edges an odd number of times. A vertex counts as
// above p when its y is at least p's, so points on the path's edges fall on
// one side or the other consistently; matplotlib's Path.contains_points
// decides the same way. Fewer than three vertices enclose nothing.
bool inside_path(std::span<const XY> ring, XY p);

// inside_path(ring, (xs[c], ys[r])) for every node, as rows of xs.size()
// flags (1 inside). xs must ascend; the rows are shared out over the cores.
std::vector<std::uint8_t> path_mask(std::span<const XY> ring, std::span<const double> xs, std::span<const double> ys);

}  // namespace rc::geo
