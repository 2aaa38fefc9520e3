// The planting mode on a 100 ha parcel (1000 m x 1000 m) with the dialog's
// bed layout (3 rows per bed, a bed every 3 m: about 330 beds, 1,000 rows,
// 1,000 km of rows) at 30 degrees: the whole build with its drawings and
// reports, and the layout of the parcel alone. Then the same parcel at the
// most work one parcel may take (kMaxParcelWork), with the peak memory of
// the process, and a spacing far too fine for it, which is refused.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "base/files.h"
#include "design/local_frame.h"
#include "design/planting_layout.h"
#include "geo/proj.h"
#include "pipeline/build_params.h"
#include "pipeline/scripted_ui.h"
#include "pipeline/worker.h"

namespace {

namespace fs = std::filesystem;

// A 1000 m square in VN-2000 / UTM 48N (EPSG:3405) as WGS84 corners, with
// the point MOC_00 at its south-west corner.
std::vector<rc::geo::KmlFeature> hundred_hectares() {
  rc::geo::ProjContext proj;
  rc::design::LocalFrame frame(proj, "3405");
  frame.set_anchor(105.80, 21.00);
  std::vector<rc::geo::XY> ring;
  for (const rc::geo::XY local : {rc::geo::XY{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}}) {
    ring.push_back(frame.to_geo(local.x, local.y));
  }
  return {{"MOC_00", {rc::geo::GeomKind::Point, {{105.80, 21.00}}}, ""},
          {"Lô 100 ha", {rc::geo::GeomKind::Polygon, ring}, ""}};
}

// The build's KML beside its project folder, so that the build also writes
// the merged copy of it with the rows, as a user's build does.
void write_site_kml(const fs::path& path, const std::vector<rc::geo::KmlFeature>& features) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>";
  for (const auto& f : features) {
    std::string coords;
    for (const auto& c : f.geometry.coords) coords += std::to_string(c.x) + "," + std::to_string(c.y) + ",0 ";
    text += "<Placemark><name>" + f.name + "</name>";
    text += f.geometry.kind == rc::geo::GeomKind::Point
                ? "<Point><coordinates>" + coords + "</coordinates></Point>"
                : "<Polygon><outerBoundaryIs><LinearRing><coordinates>" + coords +
                      "</coordinates></LinearRing></outerBoundaryIs></Polygon>";
    text += "</Placemark>";
  }
  rc::base::write_file_atomic(path, text + "</Document></kml>\n");
}

rc::pipeline::BuildParams build_params(const fs::path& folder) {
  rc::pipeline::BuildParams p;
  p.mode = "generate_straight_rows";
  p.kml_path = (folder / "Nông trại.kml").string();
  p.output_folder = folder.string();
  p.namemask = "Nông_trại_bench";
  p.timemask = "2024-05-01-101500";
  p.features = hundred_hectares();
  p.idx = 1;
  p.selected_indices = {1};
  p.selected_name = p.features[1].name;
  write_site_kml(folder / "Nông trại.kml", p.features);
  return p;
}

void BM_PlantingBuild100ha(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / "ridgecraft-planting-bench";
  fs::create_directories(folder);
  const rc::pipeline::BuildParams p = build_params(folder);
  for (auto _ : state) {
    rc::pipeline::ScriptedBuildUi ui({"3405", "V1", "angle=30"});
    rc::pipeline::worker_build_3d(p, ui);
    if (ui.log_items().back().first != "done") state.SkipWithError("the build did not end normally");
  }
  fs::remove_all(folder);
}
BENCHMARK(BM_PlantingBuild100ha)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_PlantingLayout100ha(benchmark::State& state) {
  rc::geo::Geos geos;
  const rc::geo::Geom parcel = geos.from_wkt("POLYGON ((0 0, 1000 0, 1000 1000, 0 1000, 0 0))");
  rc::design::RowPlantingParams p;
  p.angle = 30;
  const rc::design::SweepLayout sweep = rc::design::sweep_layout(p);
  size_t rows = 0;
  double length = 0;
  for (auto _ : state) {
    const auto layout = rc::design::layout_parcel_rows(geos, parcel, p, sweep);
    rows = layout.rows.size();
    length = layout.total_len;
    state.counters["beds"] = layout.bed_count();
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["km"] = length / 1000;
}
BENCHMARK(BM_PlantingLayout100ha)->Unit(benchmark::kMillisecond);

// The whole build at the cap. Argument 0: rows 5.5 cm apart without beds,
// 18,092 rows each with its label (work 99,506). Argument 1: the dialog's
// beds of 295 rows (row spacing 2/294 m), 333 beds and about 98,000 rows
// with few labels. Run one at a time (--benchmark_filter) for a peak memory
// of the build alone.
void BM_PlantingBuildAtTheCap(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / "ridgecraft-planting-cap-bench";
  fs::create_directories(folder);
  const rc::pipeline::BuildParams p = build_params(folder);
  const std::string answer = state.range(0) == 0 ? "bed_width=0;row_spacing=0.055" : "row_spacing=" + std::to_string(2 / 294.0);
  for (auto _ : state) {
    rc::pipeline::ScriptedBuildUi ui({"3405", "V1", answer});
    rc::pipeline::worker_build_3d(p, ui);
    for (const auto& [kind, text] : ui.log_items()) {
      if (kind == "error") state.SkipWithError(text.c_str());
    }
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024;
  fs::remove_all(folder);
}
BENCHMARK(BM_PlantingBuildAtTheCap)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Rows 0.1 mm apart on the 100 ha parcel: 9,950,001 rows, refused by their
// estimate before any row is laid.
void BM_PlantingRefusedSpacing(benchmark::State& state) {
  rc::geo::Geos geos;
  const rc::geo::Geom parcel = geos.from_wkt("POLYGON ((0 0, 1000 0, 1000 1000, 0 1000, 0 0))");
  rc::design::RowPlantingParams p;
  p.bed_width = 0;
  p.row_spacing = p.center_dist = 0.0001;
  p.edge_margin = 0;
  const rc::design::SweepLayout sweep = rc::design::sweep_layout(p);
  for (auto _ : state) {
    try {
      rc::design::layout_parcel_rows(geos, parcel, p, sweep);
      state.SkipWithError("laid out");
    } catch (const rc::design::SweepTooLarge& e) {
      state.counters["rows"] = e.estimate.rows;
    }
  }
}
BENCHMARK(BM_PlantingRefusedSpacing)->Unit(benchmark::kMicrosecond);

}  // namespace
