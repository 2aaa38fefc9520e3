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

}  // namespace

bool passes_height_filter(double z) { return z > kHeightMin && z < kHeightMax; }

std::string lower_extension(std::string_view path) {
  const std::string_view name = base_name(path);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  const size_t first = name.find_first_not_of('.');
  if (first == std::string_view::npos || first > dot) return {};
  return base::ascii_lower(name.substr(dot));
}

void read_elevation_text(const std::string& path, ElevationSamples& out, const LogSink& log) {
  try {
    const std::string bytes = base::read_file(base::path_from_utf8(path));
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
    log("Đã nạp " + std::to_string(count) + " điểm từ file TXT.");
  } catch (const std::exception& e) {
    log(std::string("LỖI đọc file TXT: ") + e.what());
  }
}

void read_elevation_geotiff(const std::string& path, const std::vector<geo::KmlFeature>& features,
                            ElevationSamples& out, const LogSink& log) {
  std::optional<geo::Raster> src;
  try {
    // The box around every coordinate of every feature, widened by the margin.
    bool any = false;
    double min_lon = 0, max_lon = 0, min_lat = 0, max_lat = 0;
    for (const geo::KmlFeature& f : features) {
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
    const geo::WholeWindow w = geo::cover_whole_cells(geo::window_from_bounds(gt, lb.x, lb.y, rt.x, rt.y));

    const size_t rows_in = static_cast<size_t>(w.height), cols_in = static_cast<size_t>(w.width);
    const size_t rows = rows_in * kGeotiffZoom, cols = cols_in * kGeotiffZoom;
    const double cells = static_cast<double>(rows) * static_cast<double>(cols);
    if (cells > kGeotiffMaxCells) {
      throw std::runtime_error("Vùng cần đọc quá lớn: lưới " + std::to_string(rows) + "x" + std::to_string(cols) +
                               " điểm vượt giới hạn " + base::format_fixed(kGeotiffMaxCells, 0) + " điểm");
    }

    // The part of the window that lies on the raster: columns [c0, c1) and
    // rows [r0, r1) of the window.
    const long c0 = std::clamp(-w.col_off, 0L, w.width), c1 = std::clamp(src->width() - w.col_off, 0L, w.width);
    const long r0 = std::clamp(-w.row_off, 0L, w.height), r1 = std::clamp(src->height() - w.row_off, 0L, w.height);
    const bool overlaps = c1 > c0 && r1 > r0;

    numeric::Grid smooth;
    std::vector<char> row_on(rows, 0), col_on(cols, 0);
    if (overlaps) {
      const std::vector<double> raw = src->read_band1(w);
      // Cells off the raster take the value of the nearest raster cell while
      // filtering, so that the raster's edge is smoothed like its inside; the
      // up-sampled cells that fall on them get no height below.
      numeric::Grid elev(rows_in, cols_in);
      for (long r = 0; r < w.height; ++r) {
        const long rr = std::clamp(r, r0, r1 - 1);
        for (long c = 0; c < w.width; ++c) {
          const long cc = std::clamp(c, c0, c1 - 1);
          elev(static_cast<size_t>(r), static_cast<size_t>(c)) = raw[static_cast<size_t>(rr * w.width + cc)];
        }
      }
      const numeric::Grid filtered = numeric::gaussian_filter(elev, kGeotiffSigma, 4.0);
      smooth = numeric::zoom_cubic(filtered, rows, cols);
      for (size_t i = 0; i < rows; ++i) {
        const long src_row = std::lround(numeric::zoom_source_position(i, rows_in, rows));
        row_on[i] = src_row >= r0 && src_row < r1;
      }
      for (size_t j = 0; j < cols; ++j) {
        const long src_col = std::lround(numeric::zoom_source_position(j, cols_in, cols));
        col_on[j] = src_col >= c0 && src_col < c1;
      }
    }
    log("Đã nội suy làm mượt. Lưới mới: " + std::to_string(rows) + "x" + std::to_string(cols) +
        " điểm. Độ phân giải ~6m.");

    // Each up-sampled cell is placed at its top-left corner: window position
    // (c / 3, r / 3).
    const geo::GeoTransform nt = gt.shifted(static_cast<double>(w.col_off), static_cast<double>(w.row_off))
                                     .scaled(static_cast<double>(kGeotiffZoom));
    const size_t before = out.size();
    if (overlaps) {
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
        if (!row_on[r]) continue;
        xs.clear();
        ys.clear();
        zs.clear();
        const double* line = smooth.row(r);
        for (size_t c = 0; c < cols; ++c) {
          const double z = line[c];
          if (!col_on[c] || !passes_height_filter(z)) continue;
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
