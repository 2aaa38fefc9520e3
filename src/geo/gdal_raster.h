// GDAL services for elevation rasters: an opened dataset, its geotransform,
// the window of cells that a box covers, a read of band 1 that may reach
// beyond the raster, and coordinate transformations between spatial
// reference systems in traditional GIS order (x = longitude or easting,
// y = latitude or northing) whatever the authority's axis order says.
//
// Every failure throws GdalError with GDAL's own message when it gave one.
// GDAL's messages are kept off the terminal while these calls run.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "geo/feature.h"

namespace rc::geo {

class GdalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An affine geotransform as GDAL writes it: x = c[0] + col c[1] + row c[2],
// y = c[3] + col c[4] + row c[5], positions counted in cells from the
// top-left corner of the top-left cell.
struct GeoTransform {
  std::array<double, 6> c{0, 1, 0, 0, 0, 1};

  XY apply(double col, double row) const;
  // The cell position (col, row) of a point; throws when not invertible.
  XY cell_of(double x, double y) const;
  // The transform of a window whose top-left corner is at (col, row).
  GeoTransform shifted(double col, double row) const;
  // The transform of cells 1/factor the size (the same corner).
  GeoTransform scaled(double factor) const;
};

// A window of cells, possibly fractional and reaching beyond the raster.
struct CellWindow {
  double col_off = 0, row_off = 0, width = 0, height = 0;
};

// The window that the box (left, bottom, right, top) covers: its four
// corners mapped to cell positions, from the least column and row to the
// greatest.
CellWindow window_from_bounds(const GeoTransform& gt, double left, double bottom, double right, double top);

// Whole cells covering a fractional window: the start rounded down and the end
// rounded up, each within a millionth of a cell of a whole number taken as
// that number; at least one cell on each axis.
struct WholeWindow {
  long col_off = 0, row_off = 0, width = 1, height = 1;
};
WholeWindow cover_whole_cells(const CellWindow& w);

// The part of a window that lies on a raster of width x height cells;
// nothing when the window misses the raster.
std::optional<WholeWindow> clip_to_raster(const WholeWindow& w, long width, long height);

// An opened raster, read-only; closed when the object dies.
class Raster {
 public:
  explicit Raster(const std::filesystem::path& path);
  ~Raster();
  Raster(const Raster&) = delete;
  Raster& operator=(const Raster&) = delete;

  long width() const { return width_; }
  long height() const { return height_; }
  // The raster's georeference. A raster that has none, or one that cannot
  // place its cells (not invertible, not finite), throws GdalError: its
  // cells cannot be put on the map.
  GeoTransform geotransform() const;
  // Band 1's no-data value, when the raster declares one.
  std::optional<double> nodata() const;
  // The raster's spatial reference as WKT; empty when it has none.
  std::string crs_wkt() const;

  // Band 1 over a window of whole cells, row by row, as doubles. Cells of the
  // window outside the raster are NaN; the part inside is read in one call.
  std::vector<double> read_band1(const WholeWindow& w) const;

 private:
  void* ds_ = nullptr;  // GDALDatasetH
  long width_ = 0, height_ = 0;
};

// A transformation between two spatial reference systems, each given as
// anything GDAL's SetFromUserInput reads ("EPSG:4326", WKT...).
class CoordTransform {
 public:
  CoordTransform(const std::string& from, const std::string& to);
  ~CoordTransform();
  CoordTransform(const CoordTransform&) = delete;
  CoordTransform& operator=(const CoordTransform&) = delete;

  // Transforms the points (xs[i], ys[i]) in place; throws when any fails.
  void transform(std::span<double> xs, std::span<double> ys) const;
  XY transform(XY p) const;

 private:
  void* from_ = nullptr;  // OGRSpatialReferenceH
  void* to_ = nullptr;
  void* ct_ = nullptr;    // OGRCoordinateTransformationH
};

}  // namespace rc::geo
