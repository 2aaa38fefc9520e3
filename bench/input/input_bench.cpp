// Speed of the input steps. Each case reports the process's peak resident
// memory (peak_rss_MB); run one case per process for a clean figure:
//   input_bench --benchmark_filter=BM_GeotiffWindow1000
#include <benchmark/benchmark.h>
#include <cpl_conv.h>
#include <gdal.h>
#include <ogr_srs_api.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>

#include "base/numtext.h"
#include "geo/gdal_raster.h"
#include "input/elevation.h"
#include "input/kml_reader.h"
#include "input/step1.h"
#include "numeric/gaussian.h"
#include "numeric/zoom.h"

namespace {

namespace fs = std::filesystem;
using rc::geo::XY;

// Given to the timed calls as their log callback, so that printing messages does not enter the
// times.
void quiet(const std::string&) {}

// Linux reports ru_maxrss in KiB, so this is in MiB. The figure is a high-water mark that never
// falls: a case run after a hungrier one shows the earlier peak.
double peak_rss_mb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// A scratch folder for the generated inputs, removed at exit.
struct BenchDir {
  // The process id keeps the folders of two benchmark processes running at once apart.
  fs::path path = fs::temp_directory_path() / ("rc-input-bench-" + std::to_string(::getpid()));
  BenchDir() { fs::create_directories(path); }
  ~BenchDir() {
    // The error_code overload reports a failed removal here instead of throwing out of a
    // destructor at exit.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
} bench_folder;

const fs::path& bench_dir() { return bench_folder.path; }

// ------------------------------------------------------------ KML read

fs::path kml_10k() {
  const fs::path p = bench_dir() / "10k.kml";
  // The library may call a benchmark function several times while it settles the iteration count;
  // the file is written on the first call and reused after that.
  if (fs::exists(p)) return p;
  std::ofstream out(p);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>\n";
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0, 0.01);
  for (int i = 0; i < 10000; ++i) {
    const double x0 = 105.0 + u(rng), y0 = 21.0 + u(rng);
    out << "<Placemark><name>Lô " << i << "</name><description>Thửa số " << i << "</description>";
    // Every third placemark is a point (i = 2, 5, ..., 9998), which makes 3,333 points and 6,667
    // polygons.
    if (i % 3 == 2) {
      out << "<Point><coordinates>" << rc::base::format_real(x0) << "," << rc::base::format_real(y0)
          << ",0</coordinates></Point>";
    } else {
      out << "<Polygon><outerBoundaryIs><LinearRing><coordinates>";
      for (int k = 0; k < 20; ++k) {
        const double a = 2 * std::numbers::pi * k / 20;
        out << rc::base::format_real(x0 + 0.001 * std::cos(a)) << "," << rc::base::format_real(y0 + 0.001 * std::sin(a))
            << ",0 ";
      }
      out << "</coordinates></LinearRing></outerBoundaryIs></Polygon>";
    }
    out << "</Placemark>\n";
  }
  out << "</Document></kml>\n";
  // The stream is closed as the function returns, so the text is on file before the caller opens
  // it.
  return p;
}

void BM_ReadKml10kPlacemarks(benchmark::State& state) {
  // The input is made before the loop, so writing it is not timed.
  const std::string path = kml_10k().string();
  size_t n = 0;
  for (auto _ : state) n = rc::input::load_kml_features(path, quiet).features.size();
  state.counters["features"] = static_cast<double>(n);
  state.counters["peak_rss_MB"] = peak_rss_mb();
}
BENCHMARK(BM_ReadKml10kPlacemarks)->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------ step 1 grid

// A 100 ha parcel (an irregular 1 km x 1 km octagon-ish ring) near 21° N.
rc::geo::Geometry parcel_100ha() {
  const double lat0 = 21.0, lon0 = 105.8;
  // Degrees that span 1,000 m at this latitude. A degree of longitude shrinks with the cosine: cos
  // 21° is about 0.934, so dlon is about 0.00962 against 0.00900 for dlat.
  const double dlat = 1000.0 / 111132.0, dlon = 1000.0 / (111320.0 * std::cos(lat0 * std::numbers::pi / 180));
  // Corners as fractions of the 1 km square, x first. The middle of each side is pushed out by 20
  // m, which adds four triangles of 1 ha, so the area is 104 ha. The first point is repeated to
  // close the ring.
  const double f[][2] = {{0, 0}, {0.5, -0.02}, {1, 0}, {1.02, 0.5}, {1, 1}, {0.5, 1.02}, {0, 1}, {-0.02, 0.5}, {0, 0}};
  rc::geo::Geometry g{rc::geo::GeomKind::Polygon, {}};
  for (const auto& p : f) g.coords.push_back({lon0 + p[0] * dlon, lat0 + p[1] * dlat});
  return g;
}

void BM_Step1Grid100haAt1m(benchmark::State& state) {
  const rc::geo::Geometry g = parcel_100ha();
  const std::string kml = (bench_dir() / "parcel.kml").string();
  size_t points = 0;
  for (auto _ : state) {
    if (!rc::input::execute_step1_batch(kml, "Lô 100ha", g, "grid", 1.0, quiet)) state.SkipWithError("batch failed");
  }
  // The batch returns only success or failure, so the points are counted by a separate scatter
  // after the loop, outside the timing.
  points = rc::input::scatter_grid(g, 1.0).size();
  state.counters["candidates"] = rc::input::grid_candidate_count(g, 1.0);
  state.counters["points"] = static_cast<double>(points);
  state.counters["peak_rss_MB"] = peak_rss_mb();
}
BENCHMARK(BM_Step1Grid100haAt1m)->Unit(benchmark::kMillisecond)->Iterations(3);

// Where step 1's time goes: the scatter alone, and the document alone.
void BM_Step1Grid100haScatterOnly(benchmark::State& state) {
  const rc::geo::Geometry g = parcel_100ha();
  for (auto _ : state) benchmark::DoNotOptimize(rc::input::scatter_grid(g, 1.0));
}
BENCHMARK(BM_Step1Grid100haScatterOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Step1Grid100haDocumentOnly(benchmark::State& state) {
  // The scatter is done once before the loop, leaving only the making of the text to be timed.
  const auto pts = rc::input::scatter_grid(parcel_100ha(), 1.0);
  size_t bytes = 0;
  for (auto _ : state) bytes = rc::input::sample_points_kml("Lô 100ha_GRID_1m", pts).size();
  // Millions of bytes, whereas peak_rss_mb divides by 1024.
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_Step1Grid100haDocumentOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

// ------------------------------------------------------------ step 1 line

// A track of 100,000 vertices and about 52 km (a winding road near 21° N),
// scattered every 5 m: about 10,400 points.
rc::geo::Geometry track_100k() {
  rc::geo::Geometry g{rc::geo::GeomKind::LineString, {}};
  const double step_deg = 0.52 / 111132.0;  // about 0.52 m between vertices
  double lon = 105.8, lat = 21.0;
  for (int i = 0; i < 100000; ++i) {
    // The heading in radians, measured from north. It stays within 1.1 either way, below a quarter
    // turn, so the latitude rises at each step and the track cannot cross itself.
    const double a = 0.8 * std::sin(i * 0.0007) + 0.3 * std::sin(i * 0.013);
    lon += step_deg * std::sin(a);
    lat += step_deg * std::cos(a);
    g.coords.push_back({lon, lat});
  }
  return g;
}

void BM_Step1LineTrack(benchmark::State& state) {
  const rc::geo::Geometry g = track_100k();
  size_t points = 0;
  for (auto _ : state) {
    // The points are local to the iteration, so freeing them is timed as well.
    const auto pts = rc::input::scatter_line(g, 5.0);
    points = pts.size();
    benchmark::DoNotOptimize(pts.data());
  }
  state.counters["vertices"] = static_cast<double>(g.coords.size());
  state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_Step1LineTrack)->Unit(benchmark::kMillisecond);

// The whole of step 1 for the track: scatter, document and file.
void BM_Step1LineTrackWithFile(benchmark::State& state) {
  const rc::geo::Geometry g = track_100k();
  const std::string kml = (bench_dir() / "track.kml").string();
  for (auto _ : state) {
    // A failed batch marks the whole benchmark as failed, so that its time is not taken for a
    // result.
    if (!rc::input::execute_step1_batch(kml, "Tuyến 52 km", g, "line", 5.0, quiet)) state.SkipWithError("batch failed");
  }
}
BENCHMARK(BM_Step1LineTrackWithFile)->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------ elevation text

fs::path text_1m() {
  const fs::path p = bench_dir() / "heights.txt";
  if (fs::exists(p)) return p;
  std::ofstream out(p);
  out << "id\tlatitude\tlongitude\televation\n";
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(0, 0.01);
  for (int i = 0; i < 1000000; ++i) {
    // The draws happen from left to right, so the fixed seed gives the same rows each time. As u
    // stays below 0.01, the heights run only from 100.00 to 100.50.
    out << i << '\t' << rc::base::format_real(21.0 + u(rng)) << '\t' << rc::base::format_real(105.8 + u(rng)) << '\t'
        << rc::base::format_fixed(100 + 50 * u(rng), 2) << '\n';
  }
  return p;
}

void BM_ElevationText1MRows(benchmark::State& state) {
  const std::string path = text_1m().string();
  size_t n = 0;
  // The feature list is empty: the table is loaded without any polygon to go with it.
  for (auto _ : state) n = rc::input::load_elevation_data(path, {}, quiet).samples.size();
  state.counters["samples"] = static_cast<double>(n);
  state.counters["peak_rss_MB"] = peak_rss_mb();
}
BENCHMARK(BM_ElevationText1MRows)->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------ GeoTIFF

// A 1200 x 1200 UTM 48N raster of 30 m cells, and a feature whose box (with
// the reader's margin) covers a 1000 x 1000 cell window of it.
struct Geotiff {
  fs::path path;
  std::vector<rc::geo::KmlFeature> features;
};

const Geotiff& geotiff_fixture() {
  // Built on the first call and then shared by the benchmarks that need it. If the lambda throws,
  // the static stays uninitialised and the next call tries again.
  static const Geotiff fx = [] {
    Geotiff g;
    g.path = bench_dir() / "dem_utm.tif";
    // Drivers must be registered before GDALGetDriverByName can find GTiff.
    GDALAllRegister();
    const double x0 = 560000, y0 = 2340000, cell = 30;
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), g.path.c_str(), 1200, 1200, 1, GDT_Float32, nullptr);
    // Top left corner and cell size; the negative height makes rows run south. The corner of
    // column 100, row 100 is at 560000 + 3000 = 563000 and 2340000 - 3000 = 2337000.
    double gt[6] = {x0, cell, 0, y0, 0, -cell};
    GDALSetGeoTransform(ds, gt);
    const rc::geo::CoordTransform probe("EPSG:32648", "EPSG:4326");
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(srs, 32648);
    char* wkt = nullptr;
    OSRExportToWkt(srs, &wkt);
    GDALSetProjection(ds, wkt);
    // OSRExportToWkt allocates the string and leaves it to the caller, who must release it with
    // CPLFree.
    CPLFree(wkt);
    OSRDestroySpatialReference(srs);
    std::vector<float> row(1200);
    for (int r = 0; r < 1200; ++r) {
      for (int c = 0; c < 1200; ++c) row[static_cast<size_t>(c)] = static_cast<float>(300 + 80 * std::sin(r * 0.01) * std::cos(c * 0.013) + 0.05 * r);
      if (GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Write, 0, r, 1200, 1, row.data(), 1200, 1, GDT_Float32, 0, 0) !=
          CE_None) {
        throw std::runtime_error("cannot write the benchmark raster");
      }
    }
    // Closing writes out what GDAL still holds in its cache, so it must come before a reader opens
    // the file.
    GDALClose(ds);
    // Window cells 100..1100 on both axes.
    const XY lb = probe.transform({x0 + 100 * cell + 1, y0 - 1100 * cell + 1});
    // The corners sit 1 m inside the window's edge, so that rounding in the projection does not
    // tip the box into the next cell: 560000 + 33000 - 1 = 592999.
    const XY rt = probe.transform({x0 + 1100 * cell - 1, y0 - 100 * cell - 1});
    // The reader widens the feature's box by this margin. Taking it off here brings the widened
    // box back to the corners computed above; a feature drawn at those corners would select a
    // larger window.
    const double m = rc::input::kGeotiffMargin;
    g.features.push_back({"Vùng", {rc::geo::GeomKind::Polygon, {{lb.x + m, lb.y + m}, {rt.x - m, lb.y + m},
                                                                {rt.x - m, rt.y - m}, {lb.x + m, rt.y - m},
                                                                {lb.x + m, lb.y + m}}}, ""});
    return g;
  }();
  return fx;
}

void BM_GeotiffWindow1000(benchmark::State& state) {
  const Geotiff& fx = geotiff_fixture();
  size_t n = 0;
  std::string grid_line;
  for (auto _ : state) {
    const auto d = rc::input::load_elevation_data(fx.path.string(), fx.features, [&](const std::string& l) {
      // Comparing with position 0 tests for the prefix without searching the rest of the line. The
      // last match is kept and becomes the benchmark's label.
      if (l.rfind("Đã nội suy", 0) == 0) grid_line = l;
    });
    n = d.samples.size();
  }
  state.SetLabel(grid_line);
  state.counters["samples"] = static_cast<double>(n);
  state.counters["peak_rss_MB"] = peak_rss_mb();
}
BENCHMARK(BM_GeotiffWindow1000)->Unit(benchmark::kMillisecond)->Iterations(2);

// Where the GeoTIFF time goes, stage by stage on the same sizes.
void BM_GeotiffStageRead(benchmark::State& state) {
  const Geotiff& fx = geotiff_fixture();
  for (auto _ : state) {
    // Opening the file is inside the loop, so its cost is part of this stage.
    rc::geo::Raster r(fx.path);
    benchmark::DoNotOptimize(r.read_band1({100, 100, 1000, 1000}));
  }
}
BENCHMARK(BM_GeotiffStageRead)->Unit(benchmark::kMillisecond);

// The raster's waves without its slope of 0.05 per row, in memory, so that the stages using it
// need no file.
rc::numeric::Grid stage_grid() {
  rc::numeric::Grid g(1000, 1000);
  for (size_t r = 0; r < 1000; ++r) {
    for (size_t c = 0; c < 1000; ++c) g(r, c) = 300 + 80 * std::sin(static_cast<double>(r) * 0.01) * std::cos(static_cast<double>(c) * 0.013);
  }
  return g;
}

void BM_GeotiffStageGaussian(benchmark::State& state) {
  const auto g = stage_grid();
  for (auto _ : state) benchmark::DoNotOptimize(rc::numeric::gaussian_filter(g, 1.0, 4.0));
}
BENCHMARK(BM_GeotiffStageGaussian)->Unit(benchmark::kMillisecond);

void BM_GeotiffStageZoom(benchmark::State& state) {
  const auto g = stage_grid();
  for (auto _ : state) benchmark::DoNotOptimize(rc::numeric::zoom_cubic(g, 3));
}
BENCHMARK(BM_GeotiffStageZoom)->Unit(benchmark::kMillisecond);

void BM_GeotiffStageToWgs84(benchmark::State& state) {
  const rc::geo::CoordTransform t("EPSG:32648", "EPSG:4326");
  // One output row: 1000 cells refined three times, as in the zoom stage.
  std::vector<double> xs(3000), ys(3000);
  for (auto _ : state) {
    for (int r = 0; r < 3000; ++r) {
      for (int c = 0; c < 3000; ++c) {
        // Starts at column 100 of the raster, 560000 + 100 * 30, and steps by a third of a 30 m
        // cell. Both buffers are filled again for each row, because transform is handed them
        // directly and xs cannot be relied on to hold metres afterwards.
        xs[static_cast<size_t>(c)] = 563000 + c * 10.0;
        ys[static_cast<size_t>(c)] = 2337000 - r * 10.0;
      }
      t.transform(xs, ys);
    }
  }
}
// One iteration already converts 9 million points.
BENCHMARK(BM_GeotiffStageToWgs84)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
