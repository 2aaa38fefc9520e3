// Heights between scattered samples: linear interpolation over their Delaunay
// triangulation where a triangle joins neighbouring samples, and a fill from
// the nearest samples elsewhere.
//
// The triangulation is made once, by Qhull (the triangles of its options
// "d Qt Qbb Qc Qz Q12", the usual ones for a 2-D Delaunay triangulation, made
// as qhull_delaunay.h says, then settled as below), over the samples' plan
// positions; it is then
// queried at single points and over whole grids.
//
// Which triangles give heights. The spacing of a sample is the distance to its
// kSpacingRank-th nearest other sample: about the distance between
// neighbouring samples there, which one close pair does not shrink. A triangle
// gives heights when its samples are neighbours: none of its edges is longer
// than kFarEdge times the smaller spacing of that edge's two samples (a sample
// standing alone, such as a parcel's corner beside a lattice, does not stretch
// the reach of its denser neighbours), and it is no sliver (its least altitude
// is at least kSliver times its longest edge). A position inside such a
// triangle gets the barycentric mean of the three vertex heights. On a lattice
// every triangle gives heights; of a lattice jittered by a third of its step,
// about one in a hundred does not, along the hull's border; of samples
// scattered uniformly at random, whose spacings vary threefold, about one in
// twenty, a tenth of the area (the fill there keeps a plane, with twice the
// linear error on curved ground). The Delaunay triangulation also joins
// samples that are not neighbours: between the samples a user gets for a line
// (a point every few metres along it, nearly on one line) it cuts slivers
// hundreds of metres long, and between a parcel's corners and the lattice of
// samples inside it, slivers along every edge; a linear mean inside them mixes
// heights from far apart (a profile off by hundreds of metres, false terrace
// lines packed along the parcel's edges).
//
// The fill, where no triangle gives a height. The samples' fill edges are the
// Delaunay edges no longer than kFillEdge times the larger of their two
// samples' distances to their nearest other sample (so a sample's edge to its
// nearest other sample is always one): the edges between consecutive samples
// along a line (not those that skip one), the sides and diagonals of a
// lattice's cells. A position takes the height of the nearest point of the
// nearest fill edge (among the edges of its kFillCandidates nearest samples),
// linear along the edge; the slope of a triangle that gives heights beside
// that edge (else at one of its ends) carries the height on from the edge for
// at most one spacing (the larger of the edge's length and its samples'
// spacings), so that a plane is kept there. So a line sampled along itself
// gets its heights interpolated along the line; the strip between a lattice
// and the parcel's edge continues the lattice's slope; a place far beyond the
// samples gets the height at the samples' edge, with the slope of one spacing
// beyond it.
//
// at() and on_grid() give NaN outside the convex hull of the samples; the
// filled queries give a height everywhere. Positions on the hull's border,
// or outside it by no more than rounding (a barycentric coordinate down to
// -100 machine epsilons), count as inside.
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
#include "numeric/nearest.h"

namespace rc::numeric {

// A triangle by its vertex indexes into LinearInterpolator::points(),
// counterclockwise.
struct Triangle {
  std::uint32_t v[3];
};

// What makes samples neighbours (see above).
inline constexpr std::size_t kSpacingRank = 4;
inline constexpr double kFarEdge = 2.5;
inline constexpr double kSliver = 0.01;
inline constexpr double kFillEdge = 1.5;
inline constexpr std::size_t kFillCandidates = 8;

// A fill edge by its samples' indexes into LinearInterpolator::points().
struct SampleEdge {
  std::uint32_t a, b;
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

  // Whether triangle i of triangles() gives heights (its samples are
  // neighbours, it is no sliver).
  bool gives_height(std::size_t i) const { return gives_height_[i] != 0; }
  // Each sample's spacing, in storage order: the distance to its
  // kSpacingRank-th nearest other sample (infinite with fewer others).
  std::span<const double> spacing() const { return spacing_; }
  bool is_fill_edge(std::uint32_t a, std::uint32_t b) const;

  // The height at p: linear in a triangle that gives heights, the fill in
  // one that does not; NaN outside the hull or for a NaN p.
  double at(geo::XY p) const;
  // The triangle that holds p (one that gives heights, where p lies on the
  // border of such a triangle and of another); nothing outside the hull.
  std::optional<Triangle> triangle_at(geo::XY p) const;
  std::vector<double> at(std::span<const geo::XY> ps) const;

  // The height at p everywhere: at(), and the fill outside the hull (the
  // nearest sample's height, for samples that make no triangle). NaN only
  // for a NaN p or without samples.
  double filled_at(geo::XY p) const;
  std::vector<double> filled_at(std::span<const geo::XY> ps) const;
  // The fill at p, whether or not a triangle there gives a height.
  double fill_at(geo::XY p) const;

  // Heights at the nodes of the lattice xs x ys (both strictly ascending):
  // out(r, c) is at() at (xs[c], ys[r]), NaN outside the hull.
  Grid on_grid(std::span<const double> xs, std::span<const double> ys) const;
  // The same into an existing array of shape ys.size() x xs.size(); nodes
  // outside the hull are set to NaN.
  void on_grid(std::span<const double> xs, std::span<const double> ys, Grid& out) const;
  // Gives every NaN node of out (shaped as on_grid's) the fill at it, on the
  // pool's threads. Returns the number of nodes filled.
  std::size_t fill_missing(std::span<const double> xs, std::span<const double> ys, Grid& out) const;

  // For measuring where heights rest on no samples: the triangles that give
  // no height and whose boxes meet box, and the rim edges whose boxes, grown
  // by their own length, meet box: the edges of exactly one triangle that
  // gives heights (the border of the ground they cover), and the fill edges
  // of none (a line's samples). Indexes into triangles(), and edges by
  // points().
  std::vector<std::uint32_t> triangles_without_height(const geo::Envelope& box) const;
  std::vector<SampleEdge> rim_edges(const geo::Envelope& box) const;

  // The ground within box whose heights rest on near samples: the samples'
  // convex hull (given, as made from the same samples) less the triangles
  // that give no height, and the ground within one edge's length (at most
  // the smaller spacing of its samples) of each rim edge. About one sample
  // spacing beyond the last samples is the tolerance: a parcel sampled by a lattice inside it plus its corners, or
  // a line sampled along itself, lies wholly within.
  geo::Geom area_with_heights(const geo::Geom& hull, const geo::Envelope& box) const;

 private:
  void build_point_index();
  // Which triangles give heights, and each sample's spacing.
  void judge_triangles();
  // Index of the triangle containing p (barycentric test with tolerance), one
  // that gives heights first, or -1. Writes the barycentric coordinates of
  // vertices 1 and 2.
  long locate(geo::XY p, double& l1, double& l2) const;
  // The triangles whose bucket cells cover box, each once, in index order.
  std::vector<std::uint32_t> triangles_meeting(const geo::Envelope& box) const;
  // Calls f(node index, p) for every node of the lattice xs x ys that lies in
  // triangle t (the barycentric test with its tolerance).
  template <class F>
  void scan_triangle(const Triangle& t, std::span<const double> xs, std::span<const double> ys, F&& f) const;
  // Sets each of the nodes (indexes into out, row by row) to the fill at it,
  // on the pool's threads.
  void fill_nodes(std::span<const double> xs, std::span<const std::size_t> nodes, Grid& out,
                  std::span<const double> ys) const;

  std::vector<geo::XY> pts_;
  std::vector<double> z_;
  std::vector<std::size_t> src_;
  std::vector<Triangle> tris_;
  std::vector<std::uint8_t> gives_height_;  // per triangle
  std::vector<double> spacing_;             // per sample
  std::vector<double> nearest_other_;       // per sample: the distance to its nearest other sample
  double longest_fill_edge_ = 0;
  // The triangles around each sample: around_[around_start_[i]] ..
  // around_[around_start_[i + 1]].
  std::vector<std::uint32_t> around_start_;
  std::vector<std::uint32_t> around_;
  std::optional<NearestLookup> nearest_;  // over the samples in storage order

  // Uniform buckets over the samples' bounding box, each listing the
  // triangles whose bounding box meets it (compressed rows).
  double bx0_ = 0, by0_ = 0, binv_w_ = 0, binv_h_ = 0;
  std::size_t bnx_ = 0, bny_ = 0;
  std::vector<std::uint32_t> bstart_;
  std::vector<std::uint32_t> btris_;
};

}  // namespace rc::numeric
