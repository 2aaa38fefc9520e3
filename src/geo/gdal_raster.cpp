/*
 * Reads elevation cells and transforms coordinates through GDAL. A box in map units goes through
 * window_from_bounds to a fractional window, cover_whole_cells rounds that outward, and read_band1
 * fills it, leaving NaN beyond the raster; clip_to_raster trims a window to the cells that exist.
 * Raster and CoordTransform register GDAL's drivers before their first use of it. A QuietGdal
 * guard clears the thread's last error when made, so that fail() quotes only what was raised
 * since.
 */
#include "geo/gdal_raster.h"

#include <cpl_error.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>

namespace rc::geo {

namespace {

// Threads may open rasters at the same moment: call_once lets one register and holds the others
// until it has finished.
void register_drivers() {
  static std::once_flag once;
  std::call_once(once, [] { GDALAllRegister(); });
}

// Keeps GDAL's messages off the terminal for the life of the guard (the
// handler stack is per thread) and turns the last one into an exception.
class QuietGdal {
 public:
  QuietGdal() {
    CPLPushErrorHandler(CPLQuietErrorHandler);
    CPLErrorReset();
  }
  ~QuietGdal() { CPLPopErrorHandler(); }
  QuietGdal(const QuietGdal&) = delete;
  QuietGdal& operator=(const QuietGdal&) = delete;

  // The message is copied before the reset, because msg points into GDAL's own buffer.
  [[noreturn]] static void fail(const std::string& what) {
    const char* msg = CPLGetLastErrorMsg();
    std::string text = what;
    if (msg && *msg) text += " (" + std::string(msg) + ")";
    CPLErrorReset();
    throw GdalError(text);
  }
};

GDALDataset* dataset(void* ds) { return static_cast<GDALDataset*>(ds); }

}  // namespace

// ---------------------------------------------------------------- GeoTransform

XY GeoTransform::apply(double col, double row) const {
  return {c[0] + col * c[1] + row * c[2], c[3] + col * c[4] + row * c[5]};
}

// Inverts the 2 x 2 part by its determinant. With c = {100, 2, 0, 50, 0, -2} the determinant is
// -4, and the point (104, 46) gives dx = 4, dy = -4, hence column -8 / -4 = 2 and row -8 / -4 = 2.
XY GeoTransform::cell_of(double x, double y) const {
  const double det = c[1] * c[5] - c[2] * c[4];
  if (det == 0 || !std::isfinite(det)) throw GdalError("Ma trận địa chiếu của ảnh không khả nghịch");
  const double dx = x - c[0], dy = y - c[3];
  return {(c[5] * dx - c[2] * dy) / det, (-c[4] * dx + c[1] * dy) / det};
}

// Only the origin moves; cell size and rotation stay, so cell (0, 0) of the result is cell (col,
// row) here.
GeoTransform GeoTransform::shifted(double col, double row) const {
  GeoTransform g = *this;
  const XY o = apply(col, row);
  g.c[0] = o.x;
  g.c[3] = o.y;
  return g;
}

// A factor of 4 turns cells of 2 units into cells of 0.5. The factor must not be zero.
GeoTransform GeoTransform::scaled(double factor) const {
  GeoTransform g = *this;
  const double s = 1.0 / factor;
  g.c[1] = c[1] * s;
  g.c[2] = c[2] * s;
  g.c[4] = c[4] * s;
  g.c[5] = c[5] * s;
  return g;
}

// All four corners are needed: under a rotated transform the extreme column or row can fall on any
// of them, and with rows running south the top edge gives the least row.
CellWindow window_from_bounds(const GeoTransform& gt, double left, double bottom, double right, double top) {
  const XY corners[4] = {gt.cell_of(left, top), gt.cell_of(right, top), gt.cell_of(right, bottom),
                         gt.cell_of(left, bottom)};
  double c0 = corners[0].x, c1 = corners[0].x, r0 = corners[0].y, r1 = corners[0].y;
  for (const XY& p : corners) {
    c0 = std::min(c0, p.x);
    c1 = std::max(c1, p.x);
    r0 = std::min(r0, p.y);
    r1 = std::max(r1, p.y);
  }
  return {c0, r0, c1 - c0, r1 - r0};
}

// A start of 2.9999999 with width 4.0000002 gives columns 3 to 7, so width 4; plain floor and ceil
// would give 2 to 8.
WholeWindow cover_whole_cells(const CellWindow& w) {
  constexpr double kTol = 1e-6;
  const double vals[4] = {w.col_off, w.row_off, w.width, w.height};
  for (double v : vals) {
    // Converting NaN or a value outside long's range is undefined, so such windows are refused
    // before the casts below.
    if (!std::isfinite(v) || std::abs(v) > 1e15) throw GdalError("Cửa sổ đọc ảnh không hợp lệ");
  }
  const auto lo = [](double v) { return static_cast<long>(std::floor(v + kTol)); };
  const auto hi = [](double v) { return static_cast<long>(std::ceil(v - kTol)); };
  WholeWindow out;
  out.col_off = lo(w.col_off);
  out.row_off = lo(w.row_off);
  // An empty window at column 3 has start and end 3, a difference of 0, and is widened to one
  // cell.
  out.width = std::max(1L, hi(w.col_off + w.width) - out.col_off);
  out.height = std::max(1L, hi(w.row_off + w.height) - out.row_off);
  return out;
}

std::optional<WholeWindow> clip_to_raster(const WholeWindow& w, long width, long height) {
  const long c0 = std::max(0L, w.col_off), c1 = std::min(width, w.col_off + w.width);
  const long r0 = std::max(0L, w.row_off), r1 = std::min(height, w.row_off + w.height);
  // Ends are exclusive, so a window that starts at column 100 of a raster 100 wide misses it.
  if (c1 <= c0 || r1 <= r0) return std::nullopt;
  return WholeWindow{c0, r0, c1 - c0, r1 - r0};
}

// ---------------------------------------------------------------- Raster

Raster::Raster(const std::filesystem::path& path) {
  register_drivers();
  QuietGdal quiet;
  GDALDataset* ds = GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY);
  if (!ds) {
    std::error_code ec;
    // Tells a missing file from one that GDAL cannot read. For a missing file GDAL's message is
    // dropped, as our text already says it all.
    if (!std::filesystem::exists(path, ec)) {
      CPLErrorReset();
      throw GdalError("Không mở được ảnh '" + path.string() + "': tệp không tồn tại");
    }
    QuietGdal::fail("Không mở được ảnh '" + path.string() + "': không phải ảnh GDAL đọc được");
  }
  ds_ = ds;
  width_ = ds->GetRasterXSize();
  height_ = ds->GetRasterYSize();
  if (ds->GetRasterCount() < 1) {
    // The destructor does not run when a constructor throws, so the dataset has to be closed here.
    GDALClose(ds);
    ds_ = nullptr;
    throw GdalError("Ảnh '" + path.string() + "' không có kênh dữ liệu nào");
  }
}

Raster::~Raster() {
  if (ds_) {
    QuietGdal quiet;
    GDALClose(static_cast<GDALDatasetH>(ds_));
  }
}

GeoTransform Raster::geotransform() const {
  GeoTransform g;
  QuietGdal quiet;
  // Without one GDAL answers the identity transform and an error: the cells
  // would land at longitude 0 .. width, which is no place on the site.
  if (dataset(ds_)->GetGeoTransform(g.c.data()) != CE_None) {
    throw GdalError("Ảnh không có thông tin định vị (geotransform): không biết các ô nằm ở đâu trên bản đồ");
  }
  const double det = g.c[1] * g.c[5] - g.c[2] * g.c[4];
  bool finite = std::isfinite(det) && det != 0;
  // The determinant leaves out the origin c[0] and c[3], so each term is tested as well.
  for (double v : g.c) finite = finite && std::isfinite(v);
  if (!finite) throw GdalError("Thông tin định vị (geotransform) của ảnh không dùng được");
  return g;
}

// GDAL returns a number even when no value is declared; only the flag tells the two apart.
std::optional<double> Raster::nodata() const {
  int has = 0;
  const double v = dataset(ds_)->GetRasterBand(1)->GetNoDataValue(&has);
  if (!has) return std::nullopt;
  return v;
}

std::string Raster::crs_wkt() const {
  const OGRSpatialReference* srs = dataset(ds_)->GetSpatialRef();
  if (!srs) return {};
  char* wkt = nullptr;
  QuietGdal quiet;
  if (srs->exportToWkt(&wkt) != OGRERR_NONE || !wkt) {
    // GDAL allocates the text, so both paths release it with CPLFree, which accepts null.
    CPLFree(wkt);
    QuietGdal::fail("Không đọc được hệ tọa độ của ảnh");
  }
  std::string out(wkt);
  CPLFree(wkt);
  return out;
}

// The window needs at least one row, as the overflow test divides by the row count;
// cover_whole_cells ensures that.
std::vector<double> Raster::read_band1(const WholeWindow& w) const {
  const size_t cols = static_cast<size_t>(w.width), rows = static_cast<size_t>(w.height);
  if (cols > std::numeric_limits<size_t>::max() / rows) throw std::bad_alloc();
  std::vector<double> out(rows * cols, std::numeric_limits<double>::quiet_NaN());
  const long c0 = std::max(0L, w.col_off), c1 = std::min(width_, w.col_off + w.width);
  const long r0 = std::max(0L, w.row_off), r1 = std::min(height_, w.row_off + w.height);
  if (c1 <= c0 || r1 <= r0) return out;  // the window misses the raster
  // Where the first real cell lands in out. A window 5 wide starting at column -2, row -1 gives 1
  // * 5 + 2 = 7.
  double* first = out.data() + static_cast<size_t>(r0 - w.row_off) * cols + static_cast<size_t>(c0 - w.col_off);
  QuietGdal quiet;
  GDALRasterBand* band = dataset(ds_)->GetRasterBand(1);
  // The line spacing is a full window row, not the columns read, so cells left and right of the
  // raster are skipped and keep their NaN. Source and buffer sizes are equal, so nothing is
  // resampled.
  const CPLErr err = band->RasterIO(GF_Read, static_cast<int>(c0), static_cast<int>(r0), static_cast<int>(c1 - c0),
                                    static_cast<int>(r1 - r0), first, static_cast<int>(c1 - c0),
                                    static_cast<int>(r1 - r0), GDT_Float64, sizeof(double),
                                    static_cast<GSpacing>(cols * sizeof(double)), nullptr);
  if (err != CE_None) QuietGdal::fail("Không đọc được kênh 1 của ảnh");
  return out;
}

// ---------------------------------------------------------------- CoordTransform

namespace {

// The caller owns the result and must hold a QuietGdal, whose reset keeps older errors out of the
// message.
OGRSpatialReference* make_srs(const std::string& text) {
  auto srs = std::make_unique<OGRSpatialReference>();
  // No network and no file access while reading the definition.
  if (srs->SetFromUserInput(text.c_str(), OGRSpatialReference::SET_FROM_USER_INPUT_LIMITATIONS_get()) !=
      OGRERR_NONE) {
    const std::string shown = text.size() > 80 ? text.substr(0, 80) + "..." : text;
    QuietGdal::fail("Hệ tọa độ không hợp lệ '" + shown + "'");
  }
  // Without this GDAL follows the authority's axis order, and EPSG:4326 would take latitude first.
  srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  return srs.release();
}

}  // namespace

CoordTransform::CoordTransform(const std::string& from, const std::string& to) {
  register_drivers();
  QuietGdal quiet;
  // Local owners free both systems if a later step throws; the members take over only once all
  // three objects exist.
  std::unique_ptr<OGRSpatialReference> a(make_srs(from));
  std::unique_ptr<OGRSpatialReference> b(make_srs(to));
  OGRCoordinateTransformation* ct = OGRCreateCoordinateTransformation(a.get(), b.get());
  if (!ct) QuietGdal::fail("Không tạo được phép chuyển tọa độ");
  from_ = a.release();
  to_ = b.release();
  ct_ = ct;
}

CoordTransform::~CoordTransform() {
  delete static_cast<OGRCoordinateTransformation*>(ct_);
  delete static_cast<OGRSpatialReference*>(from_);
  delete static_cast<OGRSpatialReference*>(to_);
}

// The work is done in place, so after a throw the spans may already hold changed values.
void CoordTransform::transform(std::span<double> xs, std::span<double> ys) const {
  if (xs.size() != ys.size()) throw GdalError("CoordTransform: x and y lists differ in length");
  if (xs.empty()) return;
  std::vector<int> ok(xs.size(), 0);
  QuietGdal quiet;
  auto* ct = static_cast<OGRCoordinateTransformation*>(ct_);
  const int all = ct->Transform(xs.size(), xs.data(), ys.data(), nullptr, ok.data());
  // Both the overall result and the flag of each point are tested, so a single failed point fails
  // the batch.
  if (!all || std::find(ok.begin(), ok.end(), 0) != ok.end()) QuietGdal::fail("Không chuyển được tọa độ");
}

XY CoordTransform::transform(XY p) const {
  double x = p.x, y = p.y;
  transform(std::span<double>(&x, 1), std::span<double>(&y, 1));
  return {x, y};
}

}  // namespace rc::geo
