// Settling a Delaunay triangulation that Qhull made into the one the points
// themselves decide.
//
// Qhull tells whether four points lie on one circle within a tolerance of its
// own, and which diagonal it gives such a cell depends on the order in which
// it added every other point. A lattice of samples is full of such cells, so
// the triangulation of a subset of the samples and that of all of them could
// cut one cell along different diagonals. Here every edge is tested on its
// own four points: the in-circle test decides wherever its rounding allows
// (almost always), and a cell whose four points lie on one circle (or within
// rounding of it) is cut along the diagonal through its vertex of lowest
// index. The result depends only on the points and their order, not on the
// triangulation it starts from; edges are flipped (Lawson's flips) until
// every edge is settled.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "geo/feature.h"
#include "numeric/delaunay.h"

namespace rc::numeric {

// Sign of the in-circle determinant of d against the circle through a, b, c
// (counterclockwise): 1 when d lies inside, -1 outside, 0 when the rounded
// computation cannot tell (on the circle, or within rounding of it).
int in_circle(geo::XY a, geo::XY b, geo::XY c, geo::XY d);

// Sign of the orientation of a, b, c: 1 counterclockwise, -1 clockwise, 0 when
// the rounded computation cannot tell.
int orientation(geo::XY a, geo::XY b, geo::XY c);

// Flips the edges of tris (counterclockwise triangles over pts, each
// starting anywhere) until each edge between two triangles that form a
// convex cell is the diagonal the cell's four points choose: the Delaunay
// one, or for points on one circle the one through the lowest index. A flip
// is made only where both new triangles pass `keeps` (the caller's test of a
// usable triangle, given counterclockwise).
void settle_diagonals(std::span<const geo::XY> pts, std::vector<Triangle>& tris,
                      const std::function<bool(const Triangle&)>& keeps);

}  // namespace rc::numeric
