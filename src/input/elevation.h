// Step 2's elevation loading: samples (longitude, latitude, height) from the
// elevation service's tab-separated answer or from a GeoTIFF model.
//
// The window asks for the file (open-file dialog); when the user picks one,
// load_elevation_data reads it, logs every step and returns the samples. A
// failed read is only logged: the build starts with the samples read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "geo/feature.h"
#include "input/messages.h"

namespace rc::input {

// Texts of the elevation file dialog; the first filter is shown first.
inline constexpr std::string_view kElevationOpenTitle =
    "Chọn dữ liệu cao độ (Dữ liệu phải bao phủ đối tượng muốn vẽ)";
struct FileFilter {
  std::string_view label;
  std::string_view patterns;
};
inline constexpr FileFilter kElevationFilters[] = {
    {"Elevation files", "*.txt *.tif"}, {"Text files", "*.txt"}, {"GeoTIFF files", "*.tif"}};

// Three lists of one length: a sample is the entries at one position.
struct ElevationSamples {
  std::vector<double> lons, lats, alts;
  size_t size() const { return alts.size(); }
};

struct ElevationData {
  std::string elevation_type;  // lower-case extension with its dot, "" when none
  ElevationSamples samples;
};

// The extension of a path's file name from its last dot, in lower case; ""
// when the name has no dot after its first character.
std::string lower_extension(std::string_view path);

// The service's text file: first line skipped; each further line trimmed and
// split at TABs; lines of fewer than four fields skipped; fields 1, 2, 3 are
// latitude, longitude, height. Logs "Đã nạp N điểm từ file TXT." or, on the
// first failure, "LỖI đọc file TXT: " + error (the samples before it stay).
// Samples that no build can use are then dropped (drop_unusable_samples),
// with one line counting them.
void read_elevation_text(const std::string& path, ElevationSamples& out, const LogSink& log);
// The same rules on the file's bytes: appends the samples and returns their
// number; throws std::runtime_error at the first line that fails (or for
// bytes that are not UTF-8), the samples of the lines before it kept.
size_t parse_elevation_text(std::string_view bytes, ElevationSamples& out);

// The GeoTIFF path: the cells of band 1 that the box around every feature
// (widened by kGeotiffMargin degrees) covers on the raster, Gaussian-smoothed
// (1 cell), up-sampled three times with cubic B-splines, and each cell that
// passes the height filter turned back into WGS84. A feature with a vertex
// that is no place on the globe (not a number, beyond 180 or 90 degrees) is
// left out of the box. Gaps (cells equal to the declared no-data value, not
// a number, or failing passes_height_filter, declared or not) carry no
// height: they borrow the nearest cell's while filtering, give no sample,
// and are counted in one log line (raster_gaps_line) after the last.
// A raster without a usable georeference or coordinate system, or a window
// whose up-sampled grid would pass kGeotiffMaxCells, is refused. Logs its
// progress, its warning or "LỖI đọc file TIF: " + error.
void read_elevation_geotiff(const std::string& path, const std::vector<geo::KmlFeature>& features,
                            ElevationSamples& out, const LogSink& log);

inline constexpr double kGeotiffMargin = 0.001;
inline constexpr double kGeotiffSigma = 1.0;
inline constexpr int kGeotiffZoom = 3;
inline constexpr double kHeightMin = -1000.0;  // both bounds excluded
inline constexpr double kHeightMax = 10000.0;
// kHeightMin < z < kHeightMax; not-a-number fails.
bool passes_height_filter(double z);
// Most cells the up-sampled grid may hold (samples after the 3x zoom); a
// larger window is refused, with a message that names its size and asks for
// a coarser model, before anything is read.
inline constexpr double kGeotiffMaxCells = 20'000'000;
// Throws, naming the size and asking for a coarser model, when an up-sampled
// grid of rows x cols would pass kGeotiffMaxCells.
void check_geotiff_grid_size(size_t rows, size_t cols);

// Drops, from position `from` on, every sample whose longitude, latitude or
// height is not a finite number ("nan", "inf" in the service's file, a
// position the raster's system could not take back to WGS84), or whose
// height fails passes_height_filter: no land lies below -1000 m or above
// 10000 m, so such a height is a no-data mark (-9999, -32768) or a misread
// (1e17) that would pull the terrain to it and leave no usable contour
// interval. Keeps the others in order and returns how many were dropped.
size_t drop_unusable_samples(ElevationSamples& samples, size_t from = 0);
// The log line for n dropped samples.
std::string unusable_samples_line(size_t n);
// The log line for n raster cells without a height (gaps).
std::string raster_gaps_line(size_t n);

// The elevation step for a chosen file: reads ".txt" or ".tif" (any case),
// nothing for another extension, then logs "Đã nạp dữ liệu cao độ: " + the
// file's name. Never throws.
ElevationData load_elevation_data(const std::string& gps_file_path, const std::vector<geo::KmlFeature>& features,
                                  const LogSink& log);

}  // namespace rc::input
