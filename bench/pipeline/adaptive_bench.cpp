// Slope-adaptive terraces of one feature: a 25 ha parcel (500 m square) over
// a hill with two summits on a tilted plane, about 44 m of relief, the 2 m
// grid and 5 m elevation samples; the presets of the terrace dialog.
//  - BM_AdaptiveFeature25ha: the whole adaptive step of the feature (lifted
//    boundary, split into sub-plots, bench search, records, report);
//  - BM_BenchSearch25ha: the bench search of every sub-plot alone, with the
//    contour levels traced ("traces"), asked for ("lookups") and the time
//    per trace;
//  - BM_SubPlotLevel: one level of one sub-plot traced through its window and
//    clipped, against the whole grid traced and clipped as the plain routine
//    does (the same pieces).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "design/contour_pieces.h"
#include "design/sub_plots.h"
#include "pipeline/adaptive_terraces.h"
#include "pipeline/bench_search.h"
#include "pipeline/build_context.h"
#include "pipeline/scripted_ui.h"
#include "vectortext/stroke_font.h"

namespace {

namespace fs = std::filesystem;
using rc::geo::XY;

double hill(double x, double y) {
  const auto bump = [](double dx, double dy, double r) { return std::exp(-(dx * dx + dy * dy) / (r * r)); };
  return 100 + 0.02 * x + 0.01 * y + 34 * bump(x - 170, y - 260, 150) + 27 * bump(x - 360, y - 230, 120);
}

const rc::vectortext::StrokeFont& font() {
  static const rc::vectortext::StrokeFont f = rc::vectortext::build_stroke_font();
  return f;
}

// A build's context holding the feature as the surface step leaves it.
struct Site {
  fs::path folder = fs::temp_directory_path() / "ridgecraft-adaptive-bench";
  rc::pipeline::ScriptedBuildUi ui;
  std::unique_ptr<rc::pipeline::BuildContext> ctx;
  rc::pipeline::SurfaceFeature feature;

  Site() {
    fs::create_directories(folder);
    rc::pipeline::BuildParams p;
    p.mode = "contour";
    p.kml_path = (folder / "Khu đồi.kml").string();
    p.output_folder = folder.string();
    ctx = std::make_unique<rc::pipeline::BuildContext>(std::move(p), ui);
    ctx->font = font();
    ctx->name_b = "Đồi hai đỉnh";
    ctx->clearn_selected_name = "Đồi_hai_đỉnh";
    const std::vector<XY> ring{{0, 0}, {500, 0}, {500, 500}, {0, 500}, {0, 0}};
    ctx->p_poly = ctx->geos.polygon(ring);
    ctx->grid_s = rc::numeric::grid_layout(ctx->p_poly.bounds(), 2.0);
    for (size_t i = 0; i < ctx->grid_s.ZI.size(); ++i) {
      ctx->grid_s.ZI.values()[i] = hill(ctx->grid_s.XI.values()[i], ctx->grid_s.YI.values()[i]);
    }
    for (double y = -2.5; y <= 502.5; y += 5) {
      for (double x = -2.5; x <= 502.5; x += 5) {
        ctx->p_xy_local.push_back({x, y});
        ctx->p.alts.push_back(hill(x, y));
      }
    }
    feature.clean_id = ctx->clearn_selected_name;
    for (size_t k = 0; k + 1 < ring.size(); ++k) feature.poly_pts.push_back(ring[k]);
    for (const XY& q : feature.poly_pts) feature.base_boundary_3d.push_back({q.x, q.y, hill(q.x, q.y)});
  }
  ~Site() { fs::remove_all(folder); }

  std::vector<rc::geo::Geom> sub_plots() {
    const rc::geo::Geom clean_poly = ctx->p_poly.buffer(0.01);
    double z_max = -INFINITY, z_min = INFINITY;
    for (double z : ctx->p.alts) z_max = std::max(z_max, z), z_min = std::min(z_min, z);
    const rc::design::SplitContext split{ctx->grid_s, ctx->name_b, ctx->clearn_selected_name, ctx->doc.modelspace(),
                                         [](const std::string&, const std::string&) {}};
    return rc::design::generate_sub_plots_by_branchnew(split, clean_poly, z_max, z_min, 1);
  }
};

void BM_AdaptiveFeature25ha(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Site site;
    state.ResumeTiming();
    rc::pipeline::run_adaptive_terraces(*site.ctx, site.feature, rc::design::TerraceParams{});
    state.PauseTiming();
    const auto& data = site.ctx->fatherof_all_plots_data.entry(site.feature.clean_id).alldata;
    if (!data) state.SkipWithError("the adaptive step failed");
    size_t levels = 0;
    for (const auto& [idx, plot] : *data) levels += plot.floors.size();
    state.counters["sub_plots"] = static_cast<double>(data->size());
    state.counters["levels"] = static_cast<double>(levels);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AdaptiveFeature25ha)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BenchSearch25ha(benchmark::State& state) {
  Site site;
  const std::vector<rc::geo::Geom> plots = site.sub_plots();
  std::size_t traces = 0, lookups = 0;
  for (auto _ : state) {
    rc::pipeline::BenchSearch search{site.ctx->geos,
                                     site.ctx->grid_s,
                                     site.ctx->font,
                                     site.ctx->doc,
                                     site.ctx->name_b,
                                     site.ctx->clearn_selected_name,
                                     site.ctx->p_xy_local,
                                     site.ctx->p.alts,
                                     rc::pipeline::BenchParams(rc::design::TerraceParams{}),
                                     [](const std::string&, const std::string&) {}};
    for (size_t i = 0; i < plots.size(); ++i) rc::pipeline::search_benches(search, plots[i], static_cast<int>(i));
    traces = search.traces;
    lookups = search.lookups;
  }
  state.counters["sub_plots"] = static_cast<double>(plots.size());
  state.counters["traces"] = static_cast<double>(traces);
  state.counters["lookups"] = static_cast<double>(lookups);
  state.counters["per_trace"] = benchmark::Counter(static_cast<double>(traces) * state.iterations(),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BenchSearch25ha)->Unit(benchmark::kMillisecond)->Iterations(3);

// One sub-plot's level: argument 0 traces through the sub-plot's window,
// argument 1 the whole grid.
void BM_SubPlotLevel(benchmark::State& state) {
  Site site;
  const std::vector<rc::geo::Geom> plots = site.sub_plots();
  // The largest sub-plot, at levels across its slope.
  const rc::geo::Geom* plot = &plots.front();
  for (const auto& p : plots) {
    if (p.area() > plot->area()) plot = &p;
  }
  rc::numeric::ContourAxes ax;
  double z = 110.05;
  std::size_t pieces = 0;
  for (auto _ : state) {
    if (state.range(0) == 0) {
      rc::design::PolygonContours contours(site.ctx->grid_s, *plot, "offset");
      pieces += contours.at(z).size();
    } else {
      pieces += rc::design::get_all_contour_segments(site.ctx->grid_s, z, ax, *plot, "offset").size();
      ax.clear();
    }
    z += 0.1;
    if (z > 135) z = 110.05;
  }
  state.counters["pieces"] = static_cast<double>(pieces) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SubPlotLevel)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
