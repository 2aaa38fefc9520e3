// The road and the profile on a 5 km line over 40,000 elevation samples:
// each mode step alone, on a context set up as a build sets it up (the
// context itself is made outside the timing).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "pipeline/build_context.h"
#include "pipeline/line_profile.h"
#include "pipeline/road3d.h"
#include "pipeline/scripted_ui.h"

namespace {

namespace fs = std::filesystem;
using rc::geo::XY;

// Rolling hills, metres.
double hills(double x, double y) { return 300 + 40 * std::sin(x / 700) * std::cos(y / 450) + 0.01 * x; }

// A build context in EPSG:4326 anchored at (100, 10), so that one unit of
// the frame stands for one metre; 200 x 200 samples, 30 m apart, a little
// off the lattice as real survey points are.
struct LineModeRun {
  rc::pipeline::ScriptedBuildUi ui;
  std::unique_ptr<rc::pipeline::BuildContext> ctx;

  // shift_north moves the line north: by 4,000 m its last 800 m leave the
  // samples' hull.
  LineModeRun(const fs::path& folder, const std::string& mode, const std::vector<std::string>& answers,
              double shift_north = 0)
      : ui(answers) {
    rc::pipeline::BuildParams p;
    p.mode = mode;
    p.output_folder = folder.string();
    p.namemask = "bench";
    // A 5 km line with a bend every kilometre.
    std::vector<XY> line;
    for (int k = 0; k <= 5; ++k) {
      line.push_back({100 + 200.0 + 1000.0 * k * 0.96, 10 + 2500.0 + (k % 2 ? 280 : 0) + shift_north * k / 5});
    }
    p.features.push_back({"Tuyến 5 km", {rc::geo::GeomKind::LineString, line}, ""});
    p.selected_name = p.features[0].name;
    p.selected_indices = {0};
    for (int r = 0; r < 200; ++r) {
      for (int c = 0; c < 200; ++c) {
        const double x = 30.0 * c + 7 * std::sin(r * 1.3 + c), y = 30.0 * r + 7 * std::cos(c * 0.7 + r);
        p.lons.push_back(100 + x);
        p.lats.push_back(10 + y);
        p.alts.push_back(hills(x, y));
      }
    }
    ctx = std::make_unique<rc::pipeline::BuildContext>(std::move(p), ui);
    auto& c = *ctx;
    c.name_b = c.p.features[0].name;
    c.geom_b = c.p.features[0].geometry;
    c.frame.emplace(c.proj_ctx, "4326");
    c.frame->set_anchor(100, 10);
    for (size_t i = 0; i < c.p.lons.size(); ++i) {
      const XY xy = c.tr(c.p.lons[i], c.p.lats[i]);
      c.pts_3d_local.push_back({xy.x, xy.y, c.p.alts[i]});
      c.p_xy_local.push_back(xy);
    }
  }
};

void BM_Road5km_40kSamples(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / "ridgecraft-road-bench";
  fs::create_directories(folder);
  for (auto _ : state) {
    state.PauseTiming();
    LineModeRun run(folder, "3dRoad", {state.range(0) ? "6,1.5,center,optimize" : "6,1.5,edge,follow"},
                    state.range(1));
    state.ResumeTiming();
    rc::pipeline::build_road_3d(*run.ctx);
    state.PauseTiming();
    if (!run.ui.log_items().back().second.starts_with("--- Đã hoàn thành")) state.SkipWithError("the road failed");
    state.counters["entities"] = static_cast<double>(run.ctx->doc.modelspace().entity_count());
    state.ResumeTiming();
  }
  fs::remove_all(folder);
}
// Arguments: centre line and optimised heights (1) or edge line following
// the terrain (0); the line inside the samples (0) or leaving them (4000),
// where every sample must be triangulated.
BENCHMARK(BM_Road5km_40kSamples)
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 4000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_Profile5km_ReportAndChart(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / "ridgecraft-profile-bench";
  fs::create_directories(folder);
  for (auto _ : state) {
    state.PauseTiming();
    LineModeRun run(folder, "line", {});
    state.ResumeTiming();
    rc::pipeline::build_line_profile(*run.ctx);
    state.PauseTiming();
    if (!fs::exists(folder / "_PROFILE_bench.png")) state.SkipWithError("no chart");
    state.counters["report_bytes"] = static_cast<double>(fs::file_size(folder / "_LINE_REPORT_bench.txt"));
    state.counters["png_bytes"] = static_cast<double>(fs::file_size(folder / "_PROFILE_bench.png"));
    state.ResumeTiming();
  }
  fs::remove_all(folder);
}
BENCHMARK(BM_Profile5km_ReportAndChart)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

