// The KML overlay of a 100 ha terrace build: 200,000 edge points (10
// sub-plots of 20 levels, each level an outer and an inner edge of 500
// points with a gap every 100 points) written as the overlay and merged into
// a 5 MB input KML, on one core.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "base/files.h"
#include "base/numtext.h"
#include "pipeline/build_context.h"
#include "pipeline/kml_overlay.h"
#include "pipeline/scripted_ui.h"

namespace {

namespace fs = std::filesystem;
using rc::geo::XYZ;

constexpr int kSubPlots = 10;
constexpr int kLevels = 20;
constexpr int kEdgePoints = 500;  // per edge; two edges per level

// A user's KML of `bytes` bytes or a little more: parcels of 100 vertices.
std::string input_kml(std::size_t bytes) {
  // Each pass appends one whole parcel and the size is tested only before it, so the text
  // overshoots `bytes` by less than one parcel plus the closing tags.
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>"
      "<name>Khu đồi lớn</name>\n<Folder><name>Ranh giới</name>\n";
  for (int i = 0; out.size() < bytes; ++i) {
    out += "<Placemark><name>Lô " + std::to_string(i) + "</name><description>Đồi chè</description>\n"
           "<Polygon><outerBoundaryIs><LinearRing><coordinates>\n";
    // Parcels fill rows of 100 by integer division: parcel 250 is column 50 of row 2, centred at
    // 105.825, 21.001. The 0.0002 radius stays under half the 0.0005 pitch, so neighbours do not
    // touch.
    const double lon = 105.80 + (i % 100) * 0.0005;
    const double lat = 21.00 + (i / 100) * 0.0005;
    for (int k = 0; k <= 100; ++k) {
      // At k = 100 the remainder brings the angle back to 0, so the last vertex is written exactly
      // as the first and the ring closes.
      const double a = (k % 100) * 2 * 3.141592653589793 / 100;
      out += rc::base::format_real(lon + 0.0002 * std::cos(a)) + "," + rc::base::format_real(lat + 0.0002 * std::sin(a)) +
             ",0 ";
    }
    out += "\n</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark>\n";
  }
  return out + "</Folder></Document></kml>\n";
}

// One edge: 500 points 2 m apart along a wavy contour, a 6 m gap every
// 100 points.
std::vector<XYZ> edge(double y0, double z) {
  std::vector<XYZ> pts;
  pts.reserve(kEdgePoints);
  double x = 0;
  for (int i = 0; i < kEdgePoints; ++i) {
    // The i > 0 test keeps the first point from counting as a gap. Gaps fall at i = 100, 200, 300
    // and 400, giving five runs, and x ends at 496 * 2 + 4 * 6 = 1016.
    x += (i % 100 == 0 && i > 0) ? 6.0 : 2.0;
    pts.push_back({x, y0 + 3.0 * std::sin(x / 40.0), z});
  }
  return pts;
}

// The context is constructed on `ui`, so `ui` is declared first and destroyed last. Holding the
// pair on the heap keeps `ui` at one address when make_site returns.
struct Site {
  rc::pipeline::ScriptedBuildUi ui;
  std::unique_ptr<rc::pipeline::BuildContext> ctx;
};

std::unique_ptr<Site> make_site(const fs::path& folder, bool with_input) {
  auto site = std::make_unique<Site>();
  rc::pipeline::BuildParams p;
  p.mode = "contour";
  p.kml_path = with_input ? (folder / "Khu đồi.kml").string() : "";
  p.output_folder = (folder / "project").string();
  p.namemask = "Khu_đồi_bench";
  site->ctx = std::make_unique<rc::pipeline::BuildContext>(std::move(p), site->ui);
  site->ctx->frame.emplace(site->ctx->proj_ctx, "3405");
  // The anchor is the corner where input_kml starts its parcels, which places the local edges in
  // the same area as the input.
  site->ctx->frame->set_anchor(105.8, 21.0);
  rc::pipeline::AllPlotsData all;
  for (int s = 0; s < kSubPlots; ++s) {
    for (int l = 0; l < kLevels; ++l) {
      // Levels 5 m apart with the inner edge 3 m further on take 98 m, which fits the 100 m step
      // between sub-plots. Sub-plot 1, l = 2 gives y = 110 and z = 196.6.
      const double y = s * 100.0 + l * 5.0;
      rc::pipeline::FloorInfo f;
      f.floor_idx = l + 1;
      f.z = 200.0 - l * 1.7;
      f.points_outer = edge(y, f.z + 3.0);
      f.points_inner = edge(y + 3.0, f.z + 3.0);
      all[s].floors.push_back(std::move(f));
    }
  }
  site->ctx->fatherof_all_plots_data.entry("Đồi_A").alldata = std::move(all);
  return site;
}

void run(benchmark::State& state, bool with_input) {
  const fs::path folder = fs::temp_directory_path() / "ridgecraft-kml-overlay-bench";
  // Leftovers of an interrupted run must go first, because the size counters below take in
  // whatever lies in the project folder.
  fs::remove_all(folder);
  fs::create_directories(folder / "project");
  if (with_input) rc::base::write_file_atomic(folder / "Khu đồi.kml", input_kml(5u << 20));
  auto site = make_site(folder, with_input);
  for (auto _ : state) {
    rc::pipeline::export_kml_overlays(*site->ctx);
    // The log keeps growing over the iterations, so only its last item tells how this export
    // ended; rfind from position 0 matches it as a prefix.
    if (site->ui.log_items().back().second.rfind("--- XUẤT KML THÀNH CÔNG", 0) != 0) {
      state.SkipWithError("the overlay was not written");
    }
  }
  for (const auto& e : fs::directory_iterator(folder / "project")) {
    // The key is the first six bytes of the file name, so files that share them would share one
    // counter.
    state.counters[e.path().filename().string().substr(0, 6) + "_MB"] =
        static_cast<double>(fs::file_size(e.path())) / (1 << 20);
  }
  if (with_input) state.counters["input_MB"] = static_cast<double>(fs::file_size(folder / "Khu đồi.kml")) / (1 << 20);
  fs::remove_all(folder);
}

void BM_Overlay200kPointsMergedInto5MB(benchmark::State& state) { run(state, true); }
void BM_Overlay200kPointsAlone(benchmark::State& state) { run(state, false); }

BENCHMARK(BM_Overlay200kPointsMergedInto5MB)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Overlay200kPointsAlone)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
