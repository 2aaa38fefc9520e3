#include "input/elevation.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "base/files.h"
#include "base/numtext.h"
#include "base/strings.h"
#include "base/unicode.h"
#include "geo/gdal_raster.h"
#include "numeric/cell_fill.h"
#include "numeric/gaussian.h"
#include "numeric/grid.h"
#include "numeric/zoom.h"

namespace rc::input {

namespace {

std::string_view base_name(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Splits text into lines at LF, CR LF and CR; a final line break ends the
// last line without starting an empty one.
template <class F>
void for_each_line(std::string_view text, F&& f) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    size_t j = i;
    while (j < n && text[j] != '\n' && text[j] != '\r') ++j;
    f(text.substr(i, j - i));
    if (j < n && text[j] == '\r' && j + 1 < n && text[j + 1] == '\n') ++j;
    i = j + 1;
  }
}

double field_number(std::string_view field, size_t line_no) {
  const auto v = base::parse_real(field);
  if (!v) {
    throw std::runtime_error("Dòng " + std::to_string(line_no) + ": '" + std::string(field) +
                             "' không phải là số");
  }
  return *v;
}

// Whether a vertex is a place on the globe: a longitude within 180 and a
// latitude within 90 degrees of zero, both numbers (the range KML allows).
bool on_the_globe(const geo::XY& p) { return std::abs(p.x) <= 180.0 && std::abs(p.y) <= 90.0; }

// The input cell nearest to output index i of m samples on an axis of n cells.
size_t nearest_source_cell(size_t i, size_t n, size_t m) {
  const long k = std::lround(numeric::zoom_source_position(i, n, m));
  return static_cast<size_t>(std::clamp(k, 0L, static_cast<long>(n) - 1));
}

}  // namespace

bool passes_height_filter(double z) { return z > kHeightMin && z < kHeightMax; }

size_t drop_unusable_samples(ElevationSamples& s, size_t from) {
  size_t kept = from;
  for (size_t i = from; i < s.size(); ++i) {
    if (!std::isfinite(s.lons[i]) || !std::isfinite(s.lats[i]) || !passes_height_filter(s.alts[i])) continue;
    s.lons[kept] = s.lons[i];
    s.lats[kept] = s.lats[i];
    s.alts[kept] = s.alts[i];
    ++kept;
  }
  const size_t dropped = s.size() - kept;
  s.lons.resize(kept);
  s.lats.resize(kept);
  s.alts.resize(kept);
  return dropped;
}

std::string unusable_samples_line(size_t n) {
  return "Cảnh báo: bỏ qua " + std::to_string(n) +
         " điểm cao độ có tọa độ hoặc cao độ không phải số (nan, inf) hoặc cao độ ngoài khoảng -1000 đến 10000 m.";
}

std::string raster_gaps_line(size_t n) {
  return "Cảnh báo: bỏ qua " + std::to_string(n) +
         " ô của ảnh GeoTIFF không có cao độ (giá trị no-data, không phải số hoặc ngoài khoảng -1000 đến 10000 m).";
}

// A window whose up-sampled grid would pass the cap is refused before
// anything is read: such a model is far finer than a site needs and would
// cost minutes and gigabytes before the build starts.
void check_geotiff_grid_size(size_t rows, size_t cols) {
  const double cells = static_cast<double>(rows) * static_cast<double>(cols);
  if (cells <= kGeotiffMaxCells) return;
  throw std::runtime_error("Mô hình độ cao quá chi tiết cho vùng dự án: lưới sau nội suy " + std::to_string(rows) +
                           "x" + std::to_string(cols) + " = " + base::format_fixed(cells, 0) +
                           " điểm, vượt giới hạn " + base::format_fixed(kGeotiffMaxCells, 0) +
                           " điểm. Vui lòng dùng mô hình độ cao thô hơn (ô lưới lớn hơn).");
}

std::string lower_extension(std::string_view path) {
  const std::string_view name = base_name(path);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  const size_t first = name.find_first_not_of('.');
  if (first == std::string_view::npos || first > dot) return {};
  return base::ascii_lower(name.substr(dot));
}

size_t parse_elevation_text(std::string_view bytes, ElevationSamples& out) {
  if (!base::is_valid_utf8(bytes)) throw std::runtime_error("Tệp không phải văn bản UTF-8 hợp lệ");
  size_t line_no = 0;
  size_t count = 0;
  for_each_line(bytes, [&](std::string_view raw) {
    if (++line_no == 1) return;  // the header
    const std::string_view line = base::strip(raw);
    std::string_view field[4];
    size_t start = 0;
    for (int k = 0; k < 4; ++k) {
      if (start > line.size()) return;  // fewer than four fields
      const size_t tab = line.find('\t', start);
      const size_t end = tab == std::string_view::npos ? line.size() : tab;
      field[k] = line.substr(start, end - start);
      start = tab == std::string_view::npos ? line.size() + 1 : tab + 1;
    }
    const double lat = field_number(field[1], line_no);
    const double lon = field_number(field[2], line_no);
    const double alt = field_number(field[3], line_no);
    out.lats.push_back(lat);
    out.lons.push_back(lon);
    out.alts.push_back(alt);
    ++count;
  });
  return count;
}

void read_elevation_text(const std::string& path, ElevationSamples& out, const LogSink& log) {
  const size_t before = out.size();
  size_t dropped = 0;
  try {
    const size_t count = parse_elevation_text(base::read_file(base::path_from_utf8(path)), out);
    dropped = drop_unusable_samples(out, before);
    log("Đã nạp " + std::to_string(count - dropped) + " điểm từ file TXT.");
  } catch (const std::exception& e) {
    dropped = drop_unusable_samples(out, before);  // of the lines read before the failing one
    log(std::string("LỖI đọc file TXT: ") + e.what());
  }
  if (dropped > 0) log(unusable_samples_line(dropped));
}

void read_elevation_geotiff(const std::string& path, const std::vector<geo::KmlFeature>& features,
                            ElevationSamples& out, const LogSink& log) {
  std::optional<geo::Raster> src;
  try {
    // The box around every coordinate of every feature, widened by the margin.
    // A feature with a vertex that is no place on the globe (not a number,
    // beyond a pole) is left out, as a build leaves it out: it would stretch
    // the box to where no model reaches and cost the site all its heights.
    bool any = false;
    double min_lon = 0, max_lon = 0, min_lat = 0, max_lat = 0;
    for (const geo::KmlFeature& f : features) {
      if (!std::all_of(f.geometry.coords.begin(), f.geometry.coords.end(), on_the_globe)) continue;
      for (const geo::XY& p : f.geometry.coords) {
        if (!any) {
          min_lon = max_lon = p.x;
          min_lat = max_lat = p.y;
          any = true;
        }
        min_lon = std::min(min_lon, p.x);
        max_lon = std::max(max_lon, p.x);
        min_lat = std::min(min_lat, p.y);
        max_lat = std::max(max_lat, p.y);
      }
    }
    min_lon -= kGeotiffMargin;
    max_lon += kGeotiffMargin;
    min_lat -= kGeotiffMargin;
    max_lat += kGeotiffMargin;

    log("Đang trích xuất dữ liệu từ file GeoTIFF...");
    log("Đang trích xuất dữ liệu vùng ranh giới dự án...");
    src.emplace(base::path_from_utf8(path));
    if (!any) throw std::runtime_error("KML không có tọa độ nào để xác định vùng cần đọc");
    const std::string crs = src->crs_wkt();
    if (crs.empty()) throw std::runtime_error("Ảnh GeoTIFF không có hệ tọa độ");

    const geo::CoordTransform to_raster("EPSG:4326", crs);
    const geo::XY lb = to_raster.transform({min_lon, min_lat});
    const geo::XY rt = to_raster.transform({max_lon, max_lat});
    const geo::GeoTransform gt = src->geotransform();
    // Only the cells of the raster that the box covers are read: a far-off
    // point that stretches the box beyond a small model costs nothing.
    const std::optional<geo::WholeWindow> w = geo::clip_to_raster(
        geo::cover_whole_cells(geo::window_from_bounds(gt, lb.x, lb.y, rt.x, rt.y)), src->width(), src->height());

    const size_t rows_in = w ? static_cast<size_t>(w->height) : 0, cols_in = w ? static_cast<size_t>(w->width) : 0;
    const size_t rows = rows_in * kGeotiffZoom, cols = cols_in * kGeotiffZoom;
    check_geotiff_grid_size(rows, cols);

    numeric::Grid smooth;
    std::vector<char> valid;  // by window cell: a height the raster gives, not its no-data value
    size_t gaps = 0;          // window cells without one
    if (w) {
      const std::vector<double> raw = src->read_band1(*w);
      const std::optional<double> nodata = src->nodata();
      numeric::Grid elev(rows_in, cols_in);
      valid.assign(raw.size(), 0);
      bool any = false;
      for (size_t k = 0; k < raw.size(); ++k) {
        const double z = raw[k];
        // A value no land has (the -32768 of a void that the file does not
        // declare, a -9999) is a gap like a declared no-data cell: were it
        // smoothed first, it would drag its neighbours hundreds of metres
        // down into values that pass the height filter.
        valid[k] = passes_height_filter(z) && !(nodata && z == *nodata);
        elev.values()[k] = valid[k] ? z : std::nan("");
        any = any || valid[k];
        gaps += !valid[k];
      }
      if (any) {
        // Gaps take the height of the nearest cell with one while
        // filtering, so they never reach their neighbours; the up-sampled
        // cells that fall on them get no height below.
        numeric::fill_from_nearest_cell(elev);
        smooth = numeric::zoom_cubic(numeric::gaussian_filter(elev, kGeotiffSigma, 4.0), rows, cols);
      } else {
        valid.clear();
      }
    }
    log("Đã nội suy làm mượt. Lưới mới: " + std::to_string(rows) + "x" + std::to_string(cols) +
        " điểm. Độ phân giải ~6m.");

    const size_t before = out.size();
    if (!valid.empty()) {
      // The window cell on which each up-sampled row and column falls.
      std::vector<size_t> src_row(rows), src_col(cols);
      for (size_t i = 0; i < rows; ++i) src_row[i] = nearest_source_cell(i, rows_in, rows);
      for (size_t j = 0; j < cols; ++j) src_col[j] = nearest_source_cell(j, cols_in, cols);

      // Each up-sampled cell is placed at its top-left corner: window
      // position (c / 3, r / 3).
      const geo::GeoTransform nt = gt.shifted(static_cast<double>(w->col_off), static_cast<double>(w->row_off))
                                       .scaled(static_cast<double>(kGeotiffZoom));
      const geo::CoordTransform to_wgs84(crs, "EPSG:4326");
      // At most every cell becomes a sample: reserving once avoids copying
      // the lists as they grow (the bound is capped by kGeotiffMaxCells).
      out.lons.reserve(out.size() + rows * cols);
      out.lats.reserve(out.size() + rows * cols);
      out.alts.reserve(out.size() + rows * cols);
      std::vector<double> xs, ys, zs;
      xs.reserve(cols);
      ys.reserve(cols);
      zs.reserve(cols);
      for (size_t r = 0; r < rows; ++r) {
        xs.clear();
        ys.clear();
        zs.clear();
        const double* line = smooth.row(r);
        const char* valid_row = valid.data() + src_row[r] * cols_in;
        for (size_t c = 0; c < cols; ++c) {
          const double z = line[c];
          if (!valid_row[src_col[c]] || !passes_height_filter(z)) continue;
          const geo::XY p = nt.apply(static_cast<double>(c), static_cast<double>(r));
          xs.push_back(p.x);
          ys.push_back(p.y);
          zs.push_back(z);
        }
        if (xs.empty()) continue;
        to_wgs84.transform(xs, ys);
        out.lons.insert(out.lons.end(), xs.begin(), xs.end());
        out.lats.insert(out.lats.end(), ys.begin(), ys.end());
        out.alts.insert(out.alts.end(), zs.begin(), zs.end());
      }
    }
    src.reset();
    const size_t dropped = drop_unusable_samples(out, before);  // cells the transformation could not take back
    if (dropped > 0) log(unusable_samples_line(dropped));
    if (out.size() < out.lons.capacity() / 2) {  // most cells were dropped: give the spare room back
      out.lons.shrink_to_fit();
      out.lats.shrink_to_fit();
      out.alts.shrink_to_fit();
    }
    const size_t n = out.size() - before;
    if (n == 0) {
      log("CẢNH BÁO: Không có dữ liệu cao độ nào được trích xuất. Kiểm tra lại ranh giới KML.");
    } else {
      log("Hoàn thành! Trích xuất " + std::to_string(n) + " điểm chi tiết chuẩn hóa về EPSG:4326.");
    }
    if (gaps > 0) log(raster_gaps_line(gaps));
  } catch (const std::exception& e) {
    src.reset();
    log(std::string("LỖI đọc file TIF: ") + e.what());
  }
}

ElevationData load_elevation_data(const std::string& gps_file_path, const std::vector<geo::KmlFeature>& features,
                                  const LogSink& log) {
  ElevationData d;
  d.elevation_type = lower_extension(gps_file_path);
  if (d.elevation_type == ".txt") {
    read_elevation_text(gps_file_path, d.samples, log);
  } else if (d.elevation_type == ".tif") {
    read_elevation_geotiff(gps_file_path, features, d.samples, log);
  }
  log("Đã nạp dữ liệu cao độ: " + std::string(base_name(gps_file_path)));
  return d;
}

}  // namespace rc::input
