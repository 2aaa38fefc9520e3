// Which nodes of an axis-aligned lattice lie inside an area.
//
// The answer is GEOS's Contains predicate for every node (a node on the
// area's boundary is outside), found by scanning each lattice row across the
// area's rings and counting crossings. Only the nodes that lie too close to a
// crossing or a vertex for the count to be trusted are tested with GEOS
// itself, so a lattice of a quarter of a million nodes takes milliseconds
// instead of a quarter of a million predicate calls.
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

}  // namespace rc::geo
