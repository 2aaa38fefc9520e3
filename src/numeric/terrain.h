// Terrain grids and heights at points.
//
// Grid layout: over a bounding box (minx, miny, maxx, maxy) with node spacing
// s, the node x values are minx + c*s for c = 0, 1, ... while below maxx + s,
// and the node y values miny + r*s likewise while below maxy + s. A grid is
// three arrays of one shape (node x, node y, height); rows follow y and
// columns follow x, so node (r, c) lies at (minx + c*s, miny + r*s). A height
// is a real number of metres or NaN (missing).
//
// Two kinds of grid are made from the elevation samples (delaunay.h says how
// heights come between them): the linear one (NaN outside the samples'
// convex hull, the 5 m contour grid before its mask) and the filled one
// (every node outside the hull takes the fill from the nearest samples, the
// 2 m grid).
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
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

// Sets the height of every node outside the closed path through ring to NaN
// (geo::inside_path decides, node by node; the rows are scanned once each).
void mask_outside_path(TerrainGrid& g, std::span<const geo::XY> ring);

// Heights at points: linear within the Delaunay triangles of the samples that
// join neighbouring samples, and the fill from the nearest samples elsewhere
// (delaunay.h). Built once over a build's samples.
//
// Made for boxes (the selected features' surroundings), it triangulates only
// the samples that can reach them where that gives the same triangles there
// (local_delaunay.h), so that a small parcel in a big height file costs what
// the parcel needs: every query within one of the boxes answers as the
// triangulation of all the samples does, to the last bit. A query elsewhere
// is answered from the triangulation of all the samples, made on its first
// need. Queries may come from several threads at once.
class SampleHeights final : public HeightLookup {
 public:
  // Every sample triangulated.
  SampleHeights(std::span<const geo::XY> xy, std::span<const double> z);
  // Only the samples that can reach the boxes, where that serves.
  SampleHeights(std::span<const geo::XY> xy, std::span<const double> z, std::span<const geo::Envelope> boxes);

  // The triangulation of all the samples.
  const LinearInterpolator& linear() const;
  // A triangulation whose triangles that meet box are those of linear()
  // that meet it, in the same order, each stored alike: the local one when
  // box lies within one of the boxes, else linear() itself.
  const LinearInterpolator& linear_over(const geo::Envelope& box) const;
  // The nearest-sample lookup over all the samples, made on first use.
  const NearestLookup& nearest() const;
  // The number of samples the triangulation for the boxes holds (all of them
  // when it is linear()'s).
  std::size_t triangulated() const;

  double height_at(geo::XY p) const override;
  std::vector<double> heights_at(std::span<const geo::XY> ps) const;

  // The grid over box: heights as LinearInterpolator::at gives them, NaN
  // outside the hull.
  TerrainGrid linear_grid(const geo::Envelope& box, double spacing) const;
  // The same with every node outside the hull filled from the nearest
  // samples.
  TerrainGrid filled_grid(const geo::Envelope& box, double spacing) const;

 private:
  bool within_boxes(const geo::Envelope& box) const;
  const LinearInterpolator& linear_at(geo::XY p) const;

  std::vector<geo::XY> xy_;
  std::vector<double> z_;
  std::vector<geo::Envelope> boxes_;
  std::optional<LinearInterpolator> local_;  // for the boxes
  mutable std::once_flag whole_made_;
  mutable std::optional<LinearInterpolator> whole_;
  mutable std::once_flag nearest_made_;
  mutable std::optional<NearestLookup> nearest_;
};

}  // namespace rc::numeric
