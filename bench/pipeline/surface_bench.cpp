// A contour-mode build of a 100 ha parcel with 40,000 elevation samples (a
// 200 x 200 jittered lattice, 5 m apart, over a hill and a valley on a
// tilted plane, about 95 m of relief): interval 1 m, mesh, fixed terraces
// every 2 m. The same site is also built with the plan alone and with parts
// of the surface left out, so that the differences show where the time goes.
// Peak memory is the process's high-water mark (run one benchmark per
// process with --benchmark_filter for a figure of its own).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "pipeline/build_params.h"
#include "pipeline/scripted_ui.h"
#include "pipeline/worker.h"

namespace {

namespace fs = std::filesystem;

constexpr double kLon0 = 105.80;
constexpr double kLat0 = 21.00;
constexpr double kDegLon = 1.0 / 103900;  // about 1 m at 21 degrees north
constexpr double kDegLat = 1.0 / 110700;

rc::pipeline::BuildParams site_params(const fs::path& folder, const std::string& mode) {
  rc::pipeline::BuildParams p;
  p.mode = mode;
  p.kml_path = (folder / "Khu đồi.kml").string();
  p.output_folder = folder.string();
  p.namemask = "Khu_đồi_bench";
  p.timemask = "2024-05-01-101500";
  // A 100 ha parcel: an octagon about 1,100 m across, inside the samples.
  std::vector<rc::geo::XY> ring;
  const double r = 560;  // metres from the centre to a corner: area 2 * sqrt(2) * r^2 = 0.887 km^2... scaled below
  const double scale = std::sqrt(1'000'000 / (2 * std::sqrt(2.0) * r * r));
  for (int k = 0; k <= 8; ++k) {
    const double a = (k % 8) * M_PI / 4 + M_PI / 8;
    ring.push_back({kLon0 + (500 + scale * r * std::cos(a)) * kDegLon, kLat0 + (500 + scale * r * std::sin(a)) * kDegLat});
  }
  p.features.push_back({"MOC_00", {rc::geo::GeomKind::Point, {{kLon0 - 20 * kDegLon, kLat0 - 20 * kDegLat}}}, ""});
  p.features.push_back({"Đồi chè lớn", {rc::geo::GeomKind::Polygon, ring}, ""});
  p.idx = 1;
  p.selected_indices = {1};
  p.selected_name = p.features[1].name;

  std::uint32_t seed = 2024;
  auto jitter = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return (static_cast<double>(seed >> 8) / 16777216.0 - 0.5) * 2.0;
  };
  for (int j = 0; j < 200; ++j) {
    for (int i = 0; i < 200; ++i) {
      const double x = -100 + i * 6.0 + jitter();
      const double y = -100 + j * 6.0 + jitter();
      const double hill = 60 * std::exp(-(std::pow((x - 650) / 260, 2) + std::pow((y - 550) / 320, 2)));
      const double valley = -25 * std::exp(-std::pow((x - 250 + 0.3 * y) / 120, 2));
      p.lons.push_back(kLon0 + x * kDegLon);
      p.lats.push_back(kLat0 + y * kDegLat);
      p.alts.push_back(120 + 0.03 * x + 0.02 * y + hill + valley);
    }
  }
  return p;
}

void run(benchmark::State& state, const std::string& mode, const std::vector<std::string>& answers) {
  const fs::path folder = fs::temp_directory_path() / ("ridgecraft-surface-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const auto params = site_params(folder, mode);
  for (auto _ : state) {
    rc::pipeline::ScriptedBuildUi ui(answers);
    rc::pipeline::worker_build_3d(params, ui);
    const auto items = ui.log_items();
    if (items.back().first != "done") state.SkipWithError(items.back().second.c_str());
  }
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (name.ends_with(".dxf")) state.counters[name.substr(0, 2) + "_MB"] = static_cast<double>(fs::file_size(e.path())) / 1e6;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  fs::remove_all(folder);
}

// The 2D plan alone: the frame, the stroke font, the plan and both drawings saved.
void BM_PlanAlone(benchmark::State& state) { run(state, "none", {"3405", "V1"}); }
// The surface without mesh or terraces: boundary, contours, 2 m grid.
void BM_ContoursOnly(benchmark::State& state) { run(state, "contour", {"3405", "V1", "no", "1", "no", "no"}); }
// With the clipped mesh.
void BM_ContoursAndMesh(benchmark::State& state) { run(state, "contour", {"3405", "V1", "yes", "1", "no", "no"}); }
// The whole build of the figure: mesh, contours every 1 m, terraces every 2 m.
void BM_WholeContourBuild(benchmark::State& state) {
  run(state, "contour", {"3405", "V1", "yes", "1", "yes", "2,0.7"});
}

BENCHMARK(BM_PlanAlone)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ContoursOnly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ContoursAndMesh)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WholeContourBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
