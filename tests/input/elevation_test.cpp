// Step 2's elevation loading: the service's text file and the GeoTIFF path
// (window, smoothing and up-sampling checked against SciPy, height filter,
// cells outside the raster, transformation back to WGS84).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>

#include "base/numtext.h"
#include "base/strings.h"
#include "input/elevation.h"
#include "input_test_util.h"
#include "raster_fixture.h"
#include "support/test_support.h"

namespace rc::test {
namespace {

using geo::GeomKind;
using geo::KmlFeature;
using geo::XY;
using input::load_elevation_data;

std::vector<std::string> expect_lines(std::initializer_list<std::string> l) { return l; }

const std::string kDroppedOne =
    "Cảnh báo: bỏ qua 1 điểm cao độ có tọa độ hoặc cao độ không phải số (nan, inf) hoặc cao độ ngoài khoảng -1000 "
    "đến 10000 m.";

TEST(ElevationType, ExtensionOfTheFileName) {
  struct Case {
    const char* path;
    const char* ext;
  };
  const Case cases[] = {{"/d/heights.txt", ".txt"}, {"/d/DEM.TIF", ".tif"}, {"/d/a.b.Txt", ".txt"},
                        {"/d/dem.tiff", ".tiff"},   {"/d/noext", ""},         {"/d/.txt", ""},
                        {"/d.x/noext", ""},         {"/d/x.", "."},           {"rel.TXT", ".txt"}};
  for (const Case& c : cases) EXPECT_EQ(input::lower_extension(c.path), c.ext) << c.path;
}

TEST(ElevationText, ReadsFieldsOneTwoThreeAndSkipsShortLines) {
  ScratchDir dir;
  write_text(dir / "h.txt",
             "id\tlatitude\tlongitude\televation\n"
             "1\t21.001\t105.801\t12.5\n"
             "\n"
             "short\t21.0\t105.8\n"
             "2\t21.002\t105.802\t13.25\textra\tfields\n"
             "  3\t 21.003 \t105.803\tnan\t\r\n"
             "\t21.9\t105.9\t14\t99\r"  // a leading TAB is trimmed away: fields shift by one
             "4\t2.1e1\t105.804\t-7");
  LogRecorder log;
  const auto d = load_elevation_data(u8(dir / "h.txt"), {}, log.sink());
  EXPECT_EQ(d.elevation_type, ".txt");
  // The "nan" height reads as a number but is no height: dropped and counted.
  EXPECT_EQ(d.samples.lats, (std::vector<double>{21.001, 21.002, 105.9, 21.0}));
  EXPECT_EQ(d.samples.lons, (std::vector<double>{105.801, 105.802, 14, 105.804}));
  EXPECT_EQ(d.samples.alts, (std::vector<double>{12.5, 13.25, 99, -7}));
  EXPECT_EQ(log.lines, expect_lines({"Đã nạp 4 điểm từ file TXT.", kDroppedOne, "Đã nạp dữ liệu cao độ: h.txt"}));
}

// Samples no build can use: a position or height that is not a finite
// number, or a height no land has (a no-data mark, a misread), each dropped
// with one line counting them; the others kept in order. Before the mend
// they went through ("Đã nạp 588 điểm") and the surface modes then refused
// every contour interval.
TEST(ElevationText, SamplesThatAreNoNumbersOrNoHeightsAreDroppedAndCounted) {
  struct Case {
    const char* what;
    std::string rows;              // after the header
    std::vector<double> alts;      // kept
    std::vector<std::string> log;  // the reader's lines
  };
  const std::string ok = "1\t21.0\t105.8\t12.5\n";
  const Case cases[] = {
      {"ordinary", ok + ok, {12.5, 12.5}, {"Đã nạp 2 điểm từ file TXT."}},
      {"not-a-number and infinite heights",
       ok + "2\t21\t105.8\tnan\n3\t21\t105.8\tinf\n4\t21\t105.8\t-inf\n5\t21\t105.8\t-NaN\n" + ok,
       {12.5, 12.5},
       {"Đã nạp 2 điểm từ file TXT.", "Cảnh báo: bỏ qua 4 điểm cao độ có tọa độ hoặc cao độ không phải số (nan, inf) "
                                      "hoặc cao độ ngoài khoảng -1000 đến 10000 m."}},
      {"positions that are no numbers", "1\tnan\t105.8\t10\n2\t21\tinf\t11\n" + ok, {12.5},
       {"Đã nạp 1 điểm từ file TXT.", "Cảnh báo: bỏ qua 2 điểm cao độ có tọa độ hoặc cao độ không phải số (nan, inf) "
                                      "hoặc cao độ ngoài khoảng -1000 đến 10000 m."}},
      // The bounds of the GeoTIFF path's filter, both excluded.
      {"heights no land has",
       "1\t21\t105.8\t1e17\n2\t21\t105.8\t-9999\n3\t21\t105.8\t10000\n4\t21\t105.8\t-1000\n"
       "5\t21\t105.8\t9999.5\n6\t21\t105.8\t-999.5\n",
       {9999.5, -999.5},
       {"Đã nạp 2 điểm từ file TXT.", "Cảnh báo: bỏ qua 4 điểm cao độ có tọa độ hoặc cao độ không phải số (nan, inf) "
                                      "hoặc cao độ ngoài khoảng -1000 đến 10000 m."}},
      // The lines before a failing one stay, and are checked all the same.
      {"then a line that fails", ok + "2\t21\t105.8\tnan\n3\t21\t105.8\tabc\n", {12.5},
       {"LỖI đọc file TXT: Dòng 4: 'abc' không phải là số", kDroppedOne}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    write_text(dir / "h.txt", "id\tlatitude\tlongitude\televation\n" + c.rows);
    LogRecorder log;
    const auto d = load_elevation_data(u8(dir / "h.txt"), {}, log.sink());
    EXPECT_EQ(d.samples.alts, c.alts);
    EXPECT_EQ(d.samples.lats.size(), c.alts.size());
    EXPECT_EQ(d.samples.lons.size(), c.alts.size());
    std::vector<std::string> expected = c.log;
    expected.push_back("Đã nạp dữ liệu cao độ: h.txt");
    EXPECT_EQ(log.lines, expected);
  }
}

// Only the samples from `from` on are looked at; the kept ones keep their
// order and their three values together.
TEST(ElevationSamples, DropKeepsTheOthersInOrderFromAPosition) {
  input::ElevationSamples s;
  s.lons = {1, 2, 3, 4, 5};
  s.lats = {10, NAN, 30, 40, 50};
  s.alts = {NAN, 200, 300, 1e17, 500};
  EXPECT_EQ(input::drop_unusable_samples(s, 1), 2u);
  EXPECT_EQ(s.lons, (std::vector<double>{1, 3, 5}));
  EXPECT_EQ(s.lats, (std::vector<double>{10, 30, 50}));
  ASSERT_EQ(s.alts.size(), 3u);
  EXPECT_TRUE(std::isnan(s.alts[0]));  // before `from`: not looked at
  EXPECT_EQ(s.alts[1], 300);
  EXPECT_EQ(s.alts[2], 500);
}

TEST(ElevationText, FailuresKeepTheSamplesBeforeThem) {
  struct Case {
    const char* what;
    std::string content;
    size_t samples;
    const char* line;  // the reader's line
  };
  const Case cases[] = {
      {"header only", "header\n", 0, "Đã nạp 0 điểm từ file TXT."},
      {"empty file", "", 0, "Đã nạp 0 điểm từ file TXT."},
      {"bad height mid-file", "h\n1\t21\t105\t10\n2\t21\t105\tabc\n3\t21\t105\t12\n", 1,
       "LỖI đọc file TXT: Dòng 3: 'abc' không phải là số"},
      {"decimal comma", "h\n1\t21,5\t105\t10\n", 0, "LỖI đọc file TXT: Dòng 2: '21,5' không phải là số"},
      {"not UTF-8", "h\n1\t21\t105\t10\n2\t21\t105\t1\xff\n", 0, "LỖI đọc file TXT: Tệp không phải văn bản UTF-8 hợp lệ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    write_text(dir / "h.TXT", c.content);
    LogRecorder log;
    const auto d = load_elevation_data(u8(dir / "h.TXT"), {}, log.sink());
    EXPECT_EQ(d.elevation_type, ".txt");
    EXPECT_EQ(d.samples.size(), c.samples);
    EXPECT_EQ(d.samples.lons.size(), c.samples);
    EXPECT_EQ(d.samples.lats.size(), c.samples);
    EXPECT_EQ(log.lines, expect_lines({c.line, "Đã nạp dữ liệu cao độ: h.TXT"}));
  }
  LogRecorder log;
  const auto d = load_elevation_data("/không/có/h.txt", {}, log.sink());
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_EQ(log.lines[0].rfind("LỖI đọc file TXT: ", 0), 0u);
  EXPECT_EQ(log.lines[1], "Đã nạp dữ liệu cao độ: h.txt");
}

// An error names the line as an editor numbers it, whatever the line ends:
// CR LF is one line end, not two; a lone CR is one; an empty line counts.
TEST(ElevationText, ErrorNamesTheRightLineWhateverTheLineEnds) {
  struct Case {
    const char* what;
    const char* eol;
  };
  const Case cases[] = {{"LF", "\n"}, {"CR LF", "\r\n"}, {"CR", "\r"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string e = c.eol;
    // Line 1 the header, 2 a sample, 3 empty, 4 a sample, 5 the bad height.
    const std::string text = "id\tlat\tlon\televation" + e + "1\t21.001\t105.801\t12.5" + e + e +
                             "2\t21.002\t105.802\t13" + e + "3\t21.003\t105.803\tx9" + e +
                             "4\t21.004\t105.804\t14" + e;
    ScratchDir dir;
    write_text(dir / "h.txt", text);
    LogRecorder log;
    const auto d = load_elevation_data(u8(dir / "h.txt"), {}, log.sink());
    EXPECT_EQ(d.samples.alts, (std::vector<double>{12.5, 13}));
    EXPECT_EQ(log.lines, expect_lines({"LỖI đọc file TXT: Dòng 5: 'x9' không phải là số", "Đã nạp dữ liệu cao độ: h.txt"}));
  }
}

TEST(ElevationFile, OtherExtensionsAreNotRead) {
  ScratchDir dir;
  write_text(dir / "dem.tiff", "h\n1\t21\t105\t10\n");
  write_text(dir / "dem", "h\n1\t21\t105\t10\n");
  for (const char* name : {"dem.tiff", "dem"}) {
    LogRecorder log;
    const auto d = load_elevation_data(u8(dir / name), {}, log.sink());
    EXPECT_EQ(d.elevation_type, input::lower_extension(name));
    EXPECT_EQ(d.samples.size(), 0u);
    EXPECT_EQ(log.lines, expect_lines({std::string("Đã nạp dữ liệu cao độ: ") + name}));
  }
}

TEST(ElevationFilter, BothBoundsExcludedAndNanDropped) {
  EXPECT_FALSE(input::passes_height_filter(-1000.0));
  EXPECT_TRUE(input::passes_height_filter(std::nextafter(-1000.0, 0.0)));
  EXPECT_FALSE(input::passes_height_filter(10000.0));
  EXPECT_TRUE(input::passes_height_filter(std::nextafter(10000.0, 0.0)));
  EXPECT_TRUE(input::passes_height_filter(0.0));
  EXPECT_FALSE(input::passes_height_filter(NAN));
  EXPECT_FALSE(input::passes_height_filter(-INFINITY));
}

// A WGS84 raster of 0.001° cells, 200 x 200, whose top-left corner is 105°E 22°N.
const std::array<double, 6> kGeoGt = {105.0, 0.001, 0, 22.0, 0, -0.001};
double terrain(int r, int c) { return 100 + 0.5 * r + 0.25 * c + 3 * std::sin(r * 0.3) * std::cos(c * 0.2); }

KmlFeature parcel(double lon0, double lat0, double lon1, double lat1) {
  return {"P", {GeomKind::Polygon, {{lon0, lat0}, {lon1, lat0}, {lon1, lat1}, {lon0, lat1}, {lon0, lat0}}}, ""};
}

std::vector<double> run_scipy(const std::string& op, const std::vector<double>& grid, size_t rows, size_t cols,
                              const ScratchDir& dir) {
  const auto in = dir / "in.f64", out = dir / "out.f64";
  {
    std::ofstream f(in, std::ios::binary);
    f.write(reinterpret_cast<const char*>(grid.data()), static_cast<std::streamsize>(grid.size() * sizeof(double)));
  }
  const auto r = run_python_tool("input_ndimage.py", {op, std::to_string(rows), std::to_string(cols), u8(in), u8(out)});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::string bytes = read_text(out);
  std::vector<double> v(bytes.size() / sizeof(double));
  std::memcpy(v.data(), bytes.data(), v.size() * sizeof(double));
  return v;
}

TEST(ElevationGeotiff, WindowSmoothingZoomAndPositionsMatchTheReference) {
  ScratchDir dir;
  make_geotiff(dir / "dem.tif", 200, 200, kGeoGt, "EPSG:4326", terrain);
  // Widened by 0.001° the box is columns 50..79 and rows 80..99: 20 x 30 cells.
  const std::vector<KmlFeature> features = {parcel(105.051, 21.901, 105.079, 21.919)};
  LogRecorder log;
  const auto d = load_elevation_data(u8(dir / "dem.tif"), features, log.sink());
  EXPECT_EQ(d.elevation_type, ".tif");
  EXPECT_EQ(log.lines, expect_lines({"Đang trích xuất dữ liệu từ file GeoTIFF...",
                                     "Đang trích xuất dữ liệu vùng ranh giới dự án...",
                                     "Đã nội suy làm mượt. Lưới mới: 60x90 điểm. Độ phân giải ~6m.",
                                     "Hoàn thành! Trích xuất 5400 điểm chi tiết chuẩn hóa về EPSG:4326.",
                                     "Đã nạp dữ liệu cao độ: dem.tif"}));
  ASSERT_EQ(d.samples.size(), 5400u);

  std::vector<double> window;
  for (int r = 80; r < 100; ++r) {
    for (int c = 50; c < 80; ++c) window.push_back(terrain(r, c));
  }
  const auto ref = run_scipy("both", window, 20, 30, dir);
  ASSERT_EQ(ref.size(), 5400u);
  for (size_t k = 0; k < 5400; ++k) {
    const size_t r = k / 90, c = k % 90;
    ASSERT_NEAR(d.samples.alts[k], ref[k], 1e-7) << r << "," << c;
    // Each up-sampled cell sits at its top-left corner, a third of a cell apart.
    ASSERT_NEAR(d.samples.lons[k], 105.050 + static_cast<double>(c) * 0.001 / 3, 1e-9);
    ASSERT_NEAR(d.samples.lats[k], 21.920 - static_cast<double>(r) * 0.001 / 3, 1e-9);
  }
}

TEST(ElevationGeotiff, WindowSpansEveryFeatureWithTheMargin) {
  ScratchDir dir;
  make_geotiff(dir / "dem.tif", 200, 200, kGeoGt, "EPSG:4326", terrain, GDT_Int16);
  // Columns 50..150 (101) and rows 80..150 (71).
  std::vector<KmlFeature> features = {parcel(105.051, 21.901, 105.079, 21.919)};
  features.push_back(KmlFeature{"Mốc xa", geo::Geometry{GeomKind::Point, {XY{105.150, 21.850}}}, ""});
  LogRecorder log;
  const auto d = load_elevation_data(u8(dir / "dem.tif"), features, log.sink());
  ASSERT_GE(log.lines.size(), 3u);
  EXPECT_EQ(log.lines[2], "Đã nội suy làm mượt. Lưới mới: 213x303 điểm. Độ phân giải ~6m.");
  EXPECT_EQ(d.samples.size(), 213u * 303u);
}

TEST(ElevationGeotiff, HeightFilterDropsCellsOutOfRange) {
  ScratchDir dir;
  // The western half lies far below -1000 m, the eastern half far above 10000 m, a middle band is normal.
  make_geotiff(dir / "dem.tif", 200, 200, kGeoGt, "EPSG:4326",
               [](int, int c) { return c < 60 ? -5000.0 : c < 70 ? 50.0 : 20000.0; });
  LogRecorder log;
  const auto d = load_elevation_data(u8(dir / "dem.tif"), {parcel(105.051, 21.901, 105.079, 21.919)}, log.sink());
  ASSERT_GT(d.samples.size(), 0u);
  EXPECT_LT(d.samples.size(), 5400u);
  for (size_t k = 0; k < d.samples.size(); ++k) {
    EXPECT_TRUE(d.samples.alts[k] > -1000 && d.samples.alts[k] < 10000) << d.samples.alts[k];
    EXPECT_GT(d.samples.lons[k], 105.058);  // nothing from the western half's interior
    EXPECT_LT(d.samples.lons[k], 105.071);
  }
  ASSERT_EQ(log.lines.size(), 6u);
  EXPECT_EQ(log.lines[3], "Hoàn thành! Trích xuất " + std::to_string(d.samples.size()) +
                              " điểm chi tiết chuẩn hóa về EPSG:4326.");
  // The window's 20 x 30 cells but its 20 x 10 in the middle band.
  EXPECT_EQ(log.lines[4], input::raster_gaps_line(400));
}

// Cells of the window beyond the raster's edge carry no height: no sample
// lies off the raster, and the samples near the edge are not pulled toward a
// fill value.
TEST(ElevationGeotiff, SamplesOutsideTheRasterAreDropped) {
  ScratchDir dir;
  make_geotiff(dir / "dem.tif", 200, 200, kGeoGt, "EPSG:4326", [](int, int) { return 42.0; });
  LogRecorder log;
  // The raster ends at 105.2°E; the parcel reaches to 105.23°E.
  const auto d = load_elevation_data(u8(dir / "dem.tif"), {parcel(105.190, 21.950, 105.230, 21.960)}, log.sink());
  ASSERT_GT(d.samples.size(), 0u);
  double max_lon = -INFINITY;
  for (size_t k = 0; k < d.samples.size(); ++k) {
    EXPECT_NEAR(d.samples.alts[k], 42.0, 1e-9);
    max_lon = std::max(max_lon, d.samples.lons[k]);
  }
  EXPECT_LT(max_lon, 105.2);
  EXPECT_GT(max_lon, 105.199);

  // Wholly outside: the warning and no sample.
  LogRecorder log2;
  const auto none = load_elevation_data(u8(dir / "dem.tif"), {parcel(106.5, 21.5, 106.6, 21.6)}, log2.sink());
  EXPECT_EQ(none.samples.size(), 0u);
  ASSERT_EQ(log2.lines.size(), 5u);
  EXPECT_EQ(log2.lines[3], "CẢNH BÁO: Không có dữ liệu cao độ nào được trích xuất. Kiểm tra lại ranh giới KML.");
}

// One far-off point stretches the box far beyond a small model that covers
// the site: only the model's own cells are read, so the window stays small
// instead of passing the size cap.
TEST(ElevationGeotiff, AStrayFarPointReadsOnlyTheModelsCells) {
  ScratchDir dir;
  make_geotiff(dir / "dem.tif", 200, 200, kGeoGt, "EPSG:4326", terrain, GDT_Int16);
  std::vector<KmlFeature> features = {parcel(105.051, 21.901, 105.079, 21.919)};
  features.push_back(KmlFeature{"Mốc xa", geo::Geometry{GeomKind::Point, {XY{110.0, 30.0}}}, ""});
  LogRecorder log;
  const auto d = load_elevation_data(u8(dir / "dem.tif"), features, log.sink());
  // Columns 50..199 and rows 0..99 of the model: 150 x 100 cells, 450 x 300 after the zoom.
  ASSERT_GE(log.lines.size(), 4u);
  EXPECT_EQ(log.lines[2], "Đã nội suy làm mượt. Lưới mới: 300x450 điểm. Độ phân giải ~6m.");
  EXPECT_EQ(log.lines[3], "Hoàn thành! Trích xuất 135000 điểm chi tiết chuẩn hóa về EPSG:4326.");
  EXPECT_EQ(d.samples.size(), 135000u);
}

// The up-sampled cells whose nearest source cell has a height, counted with
// the zoom's own rule: output i of m falls on input round(i (n - 1) / (m - 1)).
size_t kept_cells(size_t rows_in, size_t cols_in, const std::function<bool(size_t, size_t)>& hole) {
  const auto src = [](size_t i, size_t n) {
    return static_cast<size_t>(std::lround(static_cast<double>(i) * static_cast<double>(n - 1) /
                                           static_cast<double>(3 * n - 1)));
  };
  size_t kept = 0;
  for (size_t r = 0; r < 3 * rows_in; ++r) {
    for (size_t c = 0; c < 3 * cols_in; ++c) kept += !hole(src(r, rows_in), src(c, cols_in));
  }
  return kept;
}

// No-data cells never enter the smoothing as heights: a -9999 hole (or NaN
// cells of a float model) leaves the heights around it untouched, and no
// sample comes from the hole itself.
TEST(ElevationGeotiff, NoDataCellsAreNeitherHeightsNorSamples) {
  struct Case {
    const char* what;
    double fill;
    std::optional<double> nodata;
  };
  const Case cases[] = {{"declared -9999", -9999.0, -9999.0},
                        {"declared 0 on a model at 42", 0.0, 0.0},
                        {"NaN cells, nothing declared", std::nan(""), std::nullopt},
                        {"-32768 cells, nothing declared", -32768.0, std::nullopt},
                        {"cells above 10000 m, nothing declared", 10000.0, std::nullopt}};
  // The window is rows 80..99 and columns 50..79; the hole, rows 85..94 and
  // columns 60..69, is rows 5..14 and columns 10..19 of it.
  const auto in_hole = [](int r, int c) { return r >= 85 && r < 95 && c >= 60 && c < 70; };
  const auto window_hole = [](size_t r, size_t c) { return r >= 5 && r < 15 && c >= 10 && c < 20; };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ScratchDir dir;
    make_geotiff(dir / "dem.tif", 200, 200, kGeoGt, "EPSG:4326",
                 [&](int r, int c) { return in_hole(r, c) ? k.fill : 42.0; }, GDT_Float32, k.nodata);
    LogRecorder log;
    const auto d = load_elevation_data(u8(dir / "dem.tif"), {parcel(105.051, 21.901, 105.079, 21.919)}, log.sink());
    EXPECT_EQ(d.samples.size(), kept_cells(20, 30, window_hole)) << base::join(log.lines, "\n");
    for (size_t i = 0; i < d.samples.size(); ++i) ASSERT_NEAR(d.samples.alts[i], 42.0, 1e-9) << i;
    // The hole's 100 cells counted after the last line of the read.
    ASSERT_EQ(log.lines.size(), 6u);
    EXPECT_EQ(log.lines[4], input::raster_gaps_line(100));
  }

  // A window of no-data cells only: the warning and no sample.
  ScratchDir dir;
  make_geotiff(dir / "void.tif", 200, 200, kGeoGt, "EPSG:4326", [](int, int) { return -9999.0; }, GDT_Int16,
               -9999.0);
  LogRecorder log;
  const auto none = load_elevation_data(u8(dir / "void.tif"), {parcel(105.051, 21.901, 105.079, 21.919)}, log.sink());
  EXPECT_EQ(none.samples.size(), 0u);
  ASSERT_EQ(log.lines.size(), 6u);
  EXPECT_EQ(log.lines[3], "CẢNH BÁO: Không có dữ liệu cao độ nào được trích xuất. Kiểm tra lại ranh giới KML.");
  EXPECT_EQ(log.lines[4], input::raster_gaps_line(600));
}

// A void of -32768 cells that the file does not declare (as SRTM tiles often
// come) is a gap before the smoothing, as if it were declared: the samples,
// and so every level a build draws from them, are those of the same raster
// with the void declared no-data, to the last bit. Smoothed first, the void
// would pull its neighbours hundreds of metres down. Heights just inside the
// bounds stay heights.
TEST(ElevationGeotiff, AnUndeclaredVoidGivesTheSamplesOfADeclaredOne) {
  // A 6 x 6 void in the window (rows 80..99, columns 50..79) on sloping ground.
  const auto in_void = [](int r, int c) { return r >= 88 && r < 94 && c >= 62 && c < 68; };
  const auto dem = [&](int r, int c) { return in_void(r, c) ? -32768.0 : terrain(r, c); };
  ScratchDir dir;
  make_geotiff(dir / "untagged.tif", 200, 200, kGeoGt, "EPSG:4326", dem, GDT_Int16);
  make_geotiff(dir / "tagged.tif", 200, 200, kGeoGt, "EPSG:4326", dem, GDT_Int16, -32768.0);
  const std::vector<KmlFeature> site = {parcel(105.051, 21.901, 105.079, 21.919)};
  LogRecorder untagged_log, tagged_log;
  const auto untagged = load_elevation_data(u8(dir / "untagged.tif"), site, untagged_log.sink());
  const auto tagged = load_elevation_data(u8(dir / "tagged.tif"), site, tagged_log.sink());
  ASSERT_EQ(untagged_log.lines.size(), 6u);
  ASSERT_EQ(tagged_log.lines.size(), 6u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(untagged_log.lines[i], tagged_log.lines[i]);  // all but the file's name
  EXPECT_EQ(untagged_log.lines[4], input::raster_gaps_line(36));
  ASSERT_EQ(untagged.samples.size(), tagged.samples.size());
  EXPECT_EQ(untagged.samples.size(), kept_cells(20, 30, [](size_t r, size_t c) {
              return r >= 8 && r < 14 && c >= 12 && c < 18;
            }));
  for (size_t i = 0; i < untagged.samples.size(); ++i) {
    ASSERT_EQ(untagged.samples.alts[i], tagged.samples.alts[i]) << i;
    ASSERT_EQ(untagged.samples.lons[i], tagged.samples.lons[i]) << i;
    ASSERT_EQ(untagged.samples.lats[i], tagged.samples.lats[i]) << i;
    // Nothing below the ground around the void (its lowest cell is 100 m).
    ASSERT_GT(untagged.samples.alts[i], 95.0) << i;
  }

  // Both bounds are left out, and what lies just inside them is a height.
  for (const auto& [value, gap] : {std::pair{-1000.0, true}, {10000.0, true}, {-999.0, false}, {9999.0, false}}) {
    SCOPED_TRACE(value);
    make_geotiff(dir / "edge.tif", 200, 200, kGeoGt, "EPSG:4326",
                 [&](int r, int c) { return in_void(r, c) ? value : terrain(r, c); }, GDT_Float32);
    LogRecorder log;
    const auto d = load_elevation_data(u8(dir / "edge.tif"), site, log.sink());
    EXPECT_EQ(log.lines.size(), gap ? 6u : 5u) << base::join(log.lines, "\n");
    EXPECT_EQ(d.samples.size(), gap ? untagged.samples.size() : 5400u);
  }
}

// The cap counts the samples after the 3x zoom: 20 million at most.
TEST(ElevationGeotiff, SizeCapAfterTheZoomOnBothSides) {
  EXPECT_NO_THROW(input::check_geotiff_grid_size(4472, 4472));  // 19,998,784
  EXPECT_NO_THROW(input::check_geotiff_grid_size(20'000'000, 1));
  try {
    input::check_geotiff_grid_size(4472, 4473);  // 20,003,256
    FAIL() << "no refusal";
  } catch (const std::exception& e) {
    const std::string m = e.what();
    EXPECT_NE(m.find("4472x4473"), std::string::npos) << m;
    EXPECT_NE(m.find("20003256"), std::string::npos) << m;
    EXPECT_NE(m.find("20000000"), std::string::npos) << m;
    EXPECT_NE(m.find("thô hơn"), std::string::npos) << m;
  }
  EXPECT_THROW(input::check_geotiff_grid_size(20'000'001, 1), std::runtime_error);

  // A model of 1500 x 1500 cells read whole would give 4500 x 4500 samples:
  // refused before anything is read.
  ScratchDir dir;
  make_geotiff(dir / "fine.tif", 1500, 1500, {105.0, 0.0001, 0, 22.0, 0, -0.0001}, "EPSG:4326",
               [](int, int) { return 5.0; }, GDT_Int16);
  LogRecorder log;
  const auto d = load_elevation_data(u8(dir / "fine.tif"), {parcel(105.0, 21.85, 105.15, 22.0)}, log.sink());
  EXPECT_EQ(d.samples.size(), 0u);
  ASSERT_EQ(log.lines.size(), 4u);
  EXPECT_EQ(log.lines[2].rfind("LỖI đọc file TIF: Mô hình độ cao quá chi tiết", 0), 0u) << log.lines[2];
  EXPECT_NE(log.lines[2].find("4500x4500"), std::string::npos) << log.lines[2];
}

// A parcel over each edge of the raster in turn: the samples stop at that
// edge, whichever it is, and keep the raster's height right up to it. Each
// sample stands at the top-left corner of its up-sampled cell, so the west
// and north edges are reached exactly, the east and south ones a third of a
// cell short.
TEST(ElevationGeotiff, SamplesStopAtEveryEdgeOfTheRaster) {
  ScratchDir dir;
  // 105.0 to 105.2 E, 21.8 to 22.0 N.
  make_geotiff(dir / "dem.tif", 200, 200, kGeoGt, "EPSG:4326", [](int, int) { return 42.0; });
  const double third = 0.001 / 3;
  struct Case {
    const char* side;
    KmlFeature parcel;
    std::function<double(const input::ElevationSamples&, size_t)> coord;  // the coordinate toward the edge
    double edge;  // where the samples must stop: the extreme coordinate
    int sign;     // +1: the samples stay below the edge, -1: above it
  };
  const Case cases[] = {
      {"west", parcel(104.990, 21.900, 105.010, 21.910), [](const auto& s, size_t k) { return s.lons[k]; }, 105.0, -1},
      {"east", parcel(105.190, 21.900, 105.230, 21.910), [](const auto& s, size_t k) { return s.lons[k]; },
       105.2 - third, 1},
      {"north", parcel(105.100, 21.990, 105.110, 22.020), [](const auto& s, size_t k) { return s.lats[k]; }, 22.0, 1},
      {"south", parcel(105.100, 21.780, 105.110, 21.810), [](const auto& s, size_t k) { return s.lats[k]; },
       21.8 + third, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side);
    LogRecorder log;
    const auto d = load_elevation_data(u8(dir / "dem.tif"), {c.parcel}, log.sink());
    ASSERT_GT(d.samples.size(), 0u) << base::join(log.lines, "\n");
    double extreme = -INFINITY;
    for (size_t k = 0; k < d.samples.size(); ++k) {
      ASSERT_NEAR(d.samples.alts[k], 42.0, 1e-9) << k;
      ASSERT_GT(d.samples.lons[k], 105.0 - 1e-9) << k;
      ASSERT_LT(d.samples.lons[k], 105.2 - 1e-9) << k;
      ASSERT_GT(d.samples.lats[k], 21.8 + 1e-9) << k;
      ASSERT_LT(d.samples.lats[k], 22.0 + 1e-9) << k;
      extreme = std::max(extreme, c.sign * c.coord(d.samples, k));
    }
    EXPECT_NEAR(c.sign * extreme, c.edge, 1e-9);
  }
}

// A projected raster: samples come back as longitude/latitude, on the
// up-sampled lattice of the raster's own system.
TEST(ElevationGeotiff, ProjectedRasterComesBackInLongitudeLatitudeOrder) {
  ScratchDir dir;
  make_geotiff(dir / "utm.tif", 400, 400, {580000, 30, 0, 2330000, 0, -30}, "EPSG:32648",
               [](int r, int c) { return 200 + 0.1 * r - 0.05 * c; }, GDT_Float32);
  LogRecorder log;
  const auto d = load_elevation_data(u8(dir / "utm.tif"), {parcel(105.80, 21.00, 105.81, 21.01)}, log.sink());
  ASSERT_GT(d.samples.size(), 100u) << base::join(log.lines, "\n");
  for (size_t k = 0; k < d.samples.size(); k += 97) {
    EXPECT_GT(d.samples.lons[k], 105.79);
    EXPECT_LT(d.samples.lons[k], 105.82);
    EXPECT_GT(d.samples.lats[k], 20.99);
    EXPECT_LT(d.samples.lats[k], 21.02);
  }
  // GDAL's own command back to UTM: every sample on the 10 m lattice.
  std::string points;
  for (size_t k = 0; k < d.samples.size(); k += 131) {
    points += base::format_real(d.samples.lons[k]) + " " + base::format_real(d.samples.lats[k]) + "\n";
  }
  write_text(dir / "pts.txt", points);
  const auto r = run_command({"sh", "-c", "gdaltransform -s_srs EPSG:4326 -t_srs EPSG:32648 < '" +
                                              u8(dir / "pts.txt") + "'"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (const std::string& l : base::split(std::string(base::rstrip(r.out)), "\n")) {
    const auto f = base::split_ws(l);
    ASSERT_GE(f.size(), 2u) << l;
    const double x = std::stod(f[0]), y = std::stod(f[1]);
    EXPECT_NEAR((x - 580000) / 10, std::round((x - 580000) / 10), 1e-4) << l;
    EXPECT_NEAR((2330000 - y) / 10, std::round((2330000 - y) / 10), 1e-4) << l;
  }
}

// A feature with a vertex that is no place on the globe (not a number, a
// latitude beyond the pole) is left out of the box, as a build leaves it out:
// wherever it stands in the file, the heights are those of the other
// features, on a geographic model and on a projected one alike.
TEST(ElevationGeotiff, AFeatureOffTheGlobeDoesNotCostTheHeights) {
  ScratchDir dir;
  make_geotiff(dir / "dem.tif", 200, 200, kGeoGt, "EPSG:4326", terrain, GDT_Float32);
  make_geotiff(dir / "utm.tif", 400, 400, {580000, 30, 0, 2330000, 0, -30}, "EPSG:32648",
               [](int r, int c) { return 200 + 0.1 * r - 0.05 * c; }, GDT_Float32);
  const auto mark = [](XY p) { return KmlFeature{"Mốc hỏng", geo::Geometry{GeomKind::Point, {p}}, ""}; };
  struct Model {
    const char* file;
    KmlFeature site;
  };
  const Model models[] = {{"dem.tif", parcel(105.051, 21.901, 105.079, 21.919)},
                          {"utm.tif", parcel(105.80, 21.00, 105.81, 21.01)}};
  for (const Model& m : models) {
    SCOPED_TRACE(m.file);
    LogRecorder clean_log;
    const auto clean = load_elevation_data(u8(dir / m.file), {m.site}, clean_log.sink());
    ASSERT_GT(clean.samples.size(), 100u) << base::join(clean_log.lines, "\n");

    struct Bad {
      const char* what;
      KmlFeature feature;
    };
    const Bad bad[] = {
        {"longitude not a number", mark({NAN, 21.0})},
        {"latitude not a number", mark({105.805, NAN})},
        {"latitude beyond the pole", mark({105.805, 95.0})},
        {"infinite longitude", mark({INFINITY, 21.0})},
        {"longitude beyond 180", mark({190.0, 21.0})},
        {"one vertex of a ring", KmlFeature{"Lô hỏng",
                                            geo::Geometry{GeomKind::Polygon,
                                                          {{105.80, 21.00}, {105.81, 95.0}, {105.81, 21.01},
                                                           {105.80, 21.00}}},
                                            ""}},
    };
    for (const Bad& b : bad) {
      for (const bool first : {true, false}) {
        SCOPED_TRACE(std::string(b.what) + (first ? ", first" : ", last"));
        const KmlFeature& f = b.feature;
        const std::vector<KmlFeature> features = first ? std::vector{f, m.site} : std::vector{m.site, f};
        LogRecorder log;
        const auto d = load_elevation_data(u8(dir / m.file), features, log.sink());
        EXPECT_EQ(log.lines, clean_log.lines);
        EXPECT_EQ(d.samples.size(), clean.samples.size());
        EXPECT_EQ(d.samples.alts, clean.samples.alts);
        EXPECT_EQ(d.samples.lons, clean.samples.lons);
      }
    }
  }
}

TEST(ElevationGeotiff, FailuresAreLoggedAndTheStepGoesOn) {
  ScratchDir dir;
  write_text(dir / "fake.tif", "không phải ảnh");
  make_geotiff(dir / "nocrs.tif", 20, 20, kGeoGt, "", terrain);
  make_geotiff(dir / "dem.tif", 20, 20, kGeoGt, "EPSG:4326", terrain);
  // Without a georeference GDAL would place the cells at 0..20 degrees.
  make_geotiff(dir / "nogt.tif", 20, 20, kGeoGt, "EPSG:4326", terrain, GDT_Float64, std::nullopt, false);
  make_geotiff(dir / "flat.tif", 20, 20, {105.0, 0.001, 0, 22.0, 0, 0}, "EPSG:4326", terrain);
  struct Case {
    const char* file;
    std::vector<KmlFeature> features;
  };
  const Case cases[] = {{"fake.tif", {parcel(105.001, 21.981, 105.01, 21.99)}},
                        {"nocrs.tif", {parcel(105.001, 21.981, 105.01, 21.99)}},
                        {"nogt.tif", {parcel(5.001, 10.981, 5.01, 10.99)}},
                        {"flat.tif", {parcel(105.001, 21.981, 105.01, 21.99)}},
                        {"dem.tif", {}},
                        {"missing.tif", {parcel(105.001, 21.981, 105.01, 21.99)}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    LogRecorder log;
    const auto d = load_elevation_data(u8(dir / c.file), c.features, log.sink());
    EXPECT_EQ(d.samples.size(), 0u);
    ASSERT_EQ(log.lines.size(), 4u) << base::join(log.lines, "\n");
    EXPECT_EQ(log.lines[0], "Đang trích xuất dữ liệu từ file GeoTIFF...");
    EXPECT_EQ(log.lines[1], "Đang trích xuất dữ liệu vùng ranh giới dự án...");
    EXPECT_EQ(log.lines[2].rfind("LỖI đọc file TIF: ", 0), 0u) << log.lines[2];
    EXPECT_GT(log.lines[2].size(), std::string("LỖI đọc file TIF: ").size());
    if (std::string(c.file) == "missing.tif") {
      EXPECT_EQ(log.lines[2], "LỖI đọc file TIF: Không mở được ảnh '" + u8(dir / c.file) + "': tệp không tồn tại");
    }
    EXPECT_EQ(log.lines[3], std::string("Đã nạp dữ liệu cao độ: ") + c.file);
  }
}

}  // namespace
}  // namespace rc::test
