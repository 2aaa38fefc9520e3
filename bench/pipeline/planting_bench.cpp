// The planting mode on a 100 ha parcel (1000 m x 1000 m) with the dialog's
// bed layout (3 rows per bed, a bed every 3 m: about 330 beds, 1,000 rows,
// 1,000 km of rows) at 30 degrees: the whole build with its drawings and
// reports, and the layout of the parcel alone.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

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

void BM_PlantingBuild100ha(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / "ridgecraft-planting-bench";
  fs::create_directories(folder);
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

}  // namespace
