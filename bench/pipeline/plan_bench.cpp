// The 2D plan of a large KML: 5,000 parcels, every one tagged, names with
// diacritics; the plan drawn and both drawings saved, as a build does.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "pipeline/build_params.h"
#include "pipeline/scripted_ui.h"
#include "pipeline/worker.h"

namespace {

namespace fs = std::filesystem;

rc::pipeline::BuildParams plan_params(const fs::path& folder, int parcels) {
  rc::pipeline::BuildParams p;
  p.mode = "none";
  p.kml_path = (folder / "Khu đồi.kml").string();
  p.output_folder = folder.string();
  p.namemask = "Khu_đồi_bench";
  p.timemask = "2024-05-01-101500";
  const int per_row = 100;
  for (int i = 0; i < parcels; ++i) {
    // Parcel 250 is column 50 of row 2, at 105.83, 21.0012. The 0.0006 pitch leaves 0.0001 between
    // parcels 0.0005 wide and high.
    const double lon = 105.80 + (i % per_row) * 0.0006;
    const double lat = 21.00 + (i / per_row) * 0.0006;
    rc::geo::Geometry g{rc::geo::GeomKind::Polygon,
                        {{lon, lat}, {lon + 0.0005, lat}, {lon + 0.0005, lat + 0.0004}, {lon + 0.0001, lat + 0.0005},
                         {lon, lat + 0.0003}, {lon, lat}}};
    p.features.push_back({"Lô đất số " + std::to_string(i + 1) + " Đồi Chè", std::move(g), "Ghi chú " + std::to_string(i)});
  }
  // This reads the first feature, so it must follow the loop and needs `parcels` to be at least 1.
  p.selected_name = p.features.front().name;
  p.selected_indices = {0};
  return p;
}

void BM_Plan5000Parcels(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / "ridgecraft-plan-bench";
  fs::create_directories(folder);
  // The parameters are made once, outside the timed loop, and every build reads the same const
  // object.
  const auto params = plan_params(folder, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // A new ui for each build supplies both answers again and starts an empty log, so the check
    // below sees this build's last item alone.
    rc::pipeline::ScriptedBuildUi ui({"3405", "V1"});
    rc::pipeline::worker_build_3d(params, ui);
    if (ui.log_items().back().first != "done") state.SkipWithError("the build did not end normally");
  }
  // Sizes are in bytes, keyed by the first two bytes of the file name; they must be read before
  // the folder is removed.
  for (const auto& e : fs::directory_iterator(folder)) state.counters[e.path().filename().string().substr(0, 2)] = static_cast<double>(fs::file_size(e.path()));
  fs::remove_all(folder);
}
BENCHMARK(BM_Plan5000Parcels)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
