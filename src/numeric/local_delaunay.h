// The Delaunay triangulation of the samples near what is asked about, in
// place of the triangulation of all of them, where it answers the same.
//
// A triangle whose circumcircle holds no sample is a Delaunay triangle of any
// set of samples that holds its corners. So the samples within a band around
// the places asked about (positions along a line, the boxes of features), and
// the corners of the samples' convex hull (so that both triangulations cover
// the same ground), are triangulated, and the result is used once every
// triangle it has at those places is shown to have no sample outside the
// band in its circumcircle: each is then a triangle of the whole
// triangulation, the whole triangulation has no other there, and every
// answer there is the same, to the last bit (the triangles are stored in the
// whole set's order, see delaunay.h). Where that cannot be shown (uneven
// samples, a sliver along the hull's edge with a huge circle), a wider band
// is tried, then the caller triangulates all the samples. Where four samples
// lie on one circle within Qhull's precision, either diagonal of their cell
// is a Delaunay triangulation; a cell that Qhull merges is cut the same way
// in both (qhull_delaunay.h), one it decides differently in the two may be
// cut along the other diagonal.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "geo/feature.h"
#include "geo/geos.h"
#include "numeric/delaunay.h"

namespace rc::numeric {

// Where answers are wanted: at positions, and anywhere within boxes.
struct Reach {
  std::span<const geo::XY> positions;
  std::span<const geo::Envelope> boxes;
};

// The triangulation of the samples that can reach `reach`, or nothing when
// the whole set must be triangulated: too few samples to gain anything
// (fewer than 4000), a band that would hold most of them, or no band that
// passes the check. Its answers at the positions and within the boxes are
// those of LinearInterpolator(xy, z). xy and z are parallel.
std::optional<LinearInterpolator> local_delaunay(std::span<const geo::XY> xy, std::span<const double> z,
                                                 const Reach& reach);

// The Delaunay triangles of a big set of distinct points (as
// delaunay_triangles gives them, each stored from its vertex of lowest index,
// in the order of their vertices), made by tiles side by side on the pool's
// threads: each tile's band of samples is triangulated, and its triangles
// over the tile are taken once each is shown to have no other point of the
// whole set in its circle, as local_delaunay does. Nothing when the set is
// too small to gain from it (fewer than 100,000 points), the pool has one
// thread, or some tile cannot be shown right: the caller triangulates the
// whole set then.
std::optional<std::vector<Triangle>> tiled_delaunay(std::span<const geo::XY> pts);

}  // namespace rc::numeric
