// Linear interpolation over the Delaunay triangulation of scattered samples.
//
// The triangulation is made once, by Qhull (the triangles of its options
// "d Qt Qbb Qc Qz Q12", the usual ones for a 2-D Delaunay triangulation, made
// as qhull_delaunay.h says, then settled as below), over the samples' plan
// positions; it is then
// queried at single points and over whole grids. A position inside a
// triangle gets the barycentric mean of the three vertex heights; a position
// outside the convex hull of the samples gets NaN. Positions on the hull's
// border, or outside it by no more than rounding (a barycentric coordinate
// down to -100 machine epsilons), count as inside.
//
// Sample clean-up before triangulating:
//  - a sample whose height or position is not a finite number is left out, so
//    that one missing height cannot spread NaN over its triangles;
//  - of samples at exactly the same position, the first in input order is
//    kept and the others are left out.
// With fewer than three distinct positions, or all of them on one line (also
// so nearly on one line that Qhull cannot make a triangle of them), there is
// no triangle: every query answers NaN (nearest-sample fill still works).
//
// Grid queries scan-convert triangle by triangle over the node lattice, so
// their cost is one pass over the triangles plus one over the nodes they
// cover. To keep that pass local in memory, the kept samples are stored in
// the order of a Hilbert curve and the triangles in the order of their lowest
// vertex.
//
// Where four samples lie on one circle Qhull's diagonal depends on every other
// sample; each such cell is cut as its own four samples decide
// (delaunay_flips.h). A triangle is stored from its vertex of lowest index,
// counterclockwise, and the triangles in the order of their vertex indexes:
// what a query answers depends on the triangles alone, not on the order in
// which Qhull made them.
// A subset of the samples triangulated with the whole set's box as its order
// box stores its samples in the whole set's order, so that a triangle the two
// triangulations share is stored alike, and every query that only meets such
// triangles gives the same number, to the last bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "geo/feature.h"
#include "geo/geos.h"
#include "numeric/grid.h"

namespace rc::numeric {

// A triangle by its vertex indexes into LinearInterpolator::points(),
// counterclockwise.
struct Triangle {
  std::uint32_t v[3];
};

// The Delaunay triangles of distinct points, not all on one line: by Qhull,
// counterclockwise, without flat ones, each cell of four points on one circle
// cut as they decide (delaunay_flips.h), in no particular order. Throws
// NumericError when Qhull fails.
std::vector<Triangle> delaunay_triangles(std::span<const geo::XY> pts);

class LinearInterpolator {
 public:
  // xy and z are parallel (same length, else NumericError). Throws
  // NumericError when Qhull fails on input that is not degenerate.
  LinearInterpolator(std::span<const geo::XY> xy, std::span<const double> z);
  // The same with the samples ordered along the Hilbert curve over order_box
  // (the whole set's box, for a subset) instead of over their own box.
  LinearInterpolator(std::span<const geo::XY> xy, std::span<const double> z,
                     const std::optional<geo::Envelope>& order_box);

  // The kept samples, in storage order, and for each its index in the input.
  std::span<const geo::XY> points() const { return pts_; }
  std::span<const double> heights() const { return z_; }
  std::span<const std::size_t> source_indexes() const { return src_; }
  std::size_t size() const { return pts_.size(); }

  // The Delaunay triangles (without zero-area ones), counterclockwise.
  std::span<const Triangle> triangles() const { return tris_; }

  // The interpolated height at p; NaN outside the hull or for a NaN p.
  double at(geo::XY p) const;
  // The triangle at() interpolates p in; nothing where at() gives NaN.
  std::optional<Triangle> triangle_at(geo::XY p) const;
  std::vector<double> at(std::span<const geo::XY> ps) const;

  // Heights at the nodes of the lattice xs x ys (both strictly ascending):
  // out(r, c) is the height at (xs[c], ys[r]), NaN outside the hull.
  Grid on_grid(std::span<const double> xs, std::span<const double> ys) const;
  // The same into an existing array of shape ys.size() x xs.size(); nodes
  // outside the hull are set to NaN.
  void on_grid(std::span<const double> xs, std::span<const double> ys, Grid& out) const;

 private:
  void build_point_index();
  // Index of the triangle containing p (barycentric test with tolerance),
  // or -1. Writes the barycentric coordinates of vertices 1 and 2.
  long locate(geo::XY p, double& l1, double& l2) const;

  std::vector<geo::XY> pts_;
  std::vector<double> z_;
  std::vector<std::size_t> src_;
  std::vector<Triangle> tris_;

  // Uniform buckets over the samples' bounding box, each listing the
  // triangles whose bounding box meets it (compressed rows).
  double bx0_ = 0, by0_ = 0, binv_w_ = 0, binv_h_ = 0;
  std::size_t bnx_ = 0, bny_ = 0;
  std::vector<std::uint32_t> bstart_;
  std::vector<std::uint32_t> btris_;
};

}  // namespace rc::numeric
