// Terrain grids and heights at points.
//
// Grid layout: over a bounding box (minx, miny, maxx, maxy) with node spacing
// s, the node x values are minx + c*s for c = 0, 1, ... while below maxx + s,
// and the node y values miny + r*s likewise while below maxy + s. A grid is
// three arrays of one shape (node x, node y, height); rows follow y and
// columns follow x, so node (r, c) lies at (minx + c*s, miny + r*s). A height
// is a real number of metres or NaN (missing).
//
// Two kinds of grid are made from the elevation samples: the linear one
// (NaN outside the samples' convex hull, the 5 m contour grid before its
// mask) and the filled one (every node outside the hull takes the height of
// the nearest sample, the 2 m grid).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "geo/feature.h"
#include "geo/geos.h"
#include "numeric/contour.h"
#include "numeric/delaunay.h"
#include "numeric/grid.h"
#include "numeric/nearest.h"

namespace rc::numeric {

// Largest number of nodes a grid may have (three arrays of doubles: 4.8 GB);
// a larger one is refused with a message instead of exhausting memory.
inline constexpr std::size_t kMaxGridNodes = 200'000'000;

// lo + k*spacing for k = 0, 1, ... while below hi + spacing. A spacing that is
// not a positive finite number, a bound that is not finite, or more than
// kMaxGridNodes values throws NumericError.
std::vector<double> grid_axis(double lo, double hi, double spacing);

struct TerrainGrid {
  Grid XI;  // node x
  Grid YI;  // node y
  Grid ZI;  // height, NaN where missing

  std::size_t rows() const { return ZI.rows(); }
  std::size_t cols() const { return ZI.cols(); }
  bool empty() const { return ZI.empty(); }
  // The node x values (a row of XI) and y values (a column of YI).
  std::vector<double> xs() const;
  std::vector<double> ys() const;
  // The cells under box with one more cell on every side, cut to the grid: a
  // contour line that meets box passes through one of them. Empty only for a
  // grid without cells or a box that is not a box (NaN, min above max).
  CellWindow cells_around(const geo::Envelope& box) const;
};

// The nodes of the grid over box with this spacing; every height NaN.
TerrainGrid grid_layout(const geo::Envelope& box, double spacing);

// Sets every height of g to the linear interpolation at its node (NaN outside
// the hull).
void interpolate_linear(TerrainGrid& g, const LinearInterpolator& lin);

// Gives every node whose height is NaN the height of the nearest sample.
// Returns the number of nodes filled.
std::size_t fill_nearest(TerrainGrid& g, const NearestLookup& nearest);

// Whether p lies inside the closed path through ring (closed implicitly: the
// last vertex joins the first), by the crossings rule: a ray from p towards
// +x crosses the path's edges an odd number of times. A vertex counts as
// above p when its y is at least p's, so points on the path's edges fall on
// one side or the other consistently; matplotlib's Path.contains_points
// decides the same way.
bool inside_path(std::span<const geo::XY> ring, geo::XY p);

// Sets the height of every node outside the closed path through ring to NaN.
void mask_outside_path(TerrainGrid& g, std::span<const geo::XY> ring);

// The steepest step between two neighbouring nodes of a grid (along a row or
// a column), both with a height, one of them marked in `mask` (one flag per
// node, row by row): its slope (height difference over plan distance) and,
// of its two nodes, the one that stands further from the mean height of its
// other neighbours (a spike or a pit rather than the ground beside it).
// Nothing when no such pair exists.
struct SteepestStep {
  double slope = 0;
  double dz = 0;        // the height difference
  std::size_t r = 0;    // the node that stands out
  std::size_t c = 0;
};
std::optional<SteepestStep> steepest_step(const TerrainGrid& g, std::span<const std::uint8_t> mask);

// Heights at points: linear within the Delaunay triangulation of the samples,
// and the nearest sample's height where that gives nothing (outside the hull).
// Built once over a build's samples; both parts stay available.
class SampleHeights final : public HeightLookup {
 public:
  SampleHeights(std::span<const geo::XY> xy, std::span<const double> z);

  const LinearInterpolator& linear() const { return linear_; }
  const NearestLookup& nearest() const { return nearest_; }

  double height_at(geo::XY p) const override;
  std::vector<double> heights_at(std::span<const geo::XY> ps) const;

  // The grid over box: linear heights, NaN outside the hull.
  TerrainGrid linear_grid(const geo::Envelope& box, double spacing) const;
  // The same with every missing node filled from the nearest sample.
  TerrainGrid filled_grid(const geo::Envelope& box, double spacing) const;

 private:
  LinearInterpolator linear_;
  NearestLookup nearest_;
};

}  // namespace rc::numeric
