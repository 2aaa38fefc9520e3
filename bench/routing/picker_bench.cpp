// Speed of the route picker on a 500 x 500 grid (a 1 km square at 2 m) with
// a few plan features: the first image on screen (figure drawn off-screen,
// put into the photo, the window mapped and drawn; target under 0.3 s) and
// one wheel step (view changed, figure drawn again at the new limits and
// shown; target under 0.1 s). The figure's drawing alone is timed beside
// them. Needs a display: run it under xvfb-run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "gui/tcl.h"
#include "numeric/terrain.h"
#include "plot/canvas.h"
#include "routing/picker_window.h"

namespace rc::routing::bench {
namespace {

constexpr int kNodes = 500;

const numeric::TerrainGrid& grid() {
  static const numeric::TerrainGrid g = [] {
    numeric::TerrainGrid t;
    t.XI = numeric::Grid(kNodes, kNodes);
    t.YI = numeric::Grid(kNodes, kNodes);
    t.ZI = numeric::Grid(kNodes, kNodes);
    for (int r = 0; r < kNodes; ++r) {
      for (int c = 0; c < kNodes; ++c) {
        t.XI(r, c) = 2.0 * c;
        t.YI(r, c) = 2.0 * r;
        t.ZI(r, c) = 300 + 12 * std::sin(c / 65.0) * std::cos(r / 85.0) + 8 * std::sin((r + c) / 45.0);
      }
    }
    return t;
  }();
  return g;
}

PickerScene scene() {
  PickerScene s;
  s.grid = &grid();
  s.working_ring = {{0, 0}, {998, 0}, {998, 998}, {0, 998}, {0, 0}};
  for (int i = 0; i < 20; ++i) {
    const double x = 40.0 + 45 * i;
    s.plan.push_back({"Lô " + std::to_string(i + 1),
                      {geo::GeomKind::Polygon, {{x, 100}, {x + 40, 100}, {x + 40, 900}, {x, 900}, {x, 100}}}});
  }
  s.plan.push_back({"Suối", {geo::GeomKind::LineString, {{0, 500}, {300, 620}, {700, 430}, {998, 560}}}});
  return s;
}

gui::Interp& tk() {
  static gui::Interp interp;
  return interp;
}

void BM_PickerFirstImageOnScreen(benchmark::State& state) {
  const PickerScene s = scene();
  for (auto _ : state) {
    PickerWindow w(tk(), ".", s);
    while (!tk().call("winfo", "viewable", w.canvas()).to_bool()) tk().do_one_event(true);
    tk().call("update", "idletasks");
    state.PauseTiming();
    tk().call("destroy", w.toplevel());
    tk().call("update");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PickerFirstImageOnScreen)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PickerZoomStep(benchmark::State& state) {
  const PickerScene s = scene();
  PickerWindow w(tk(), ".", s);
  while (!tk().call("winfo", "viewable", w.canvas()).to_bool()) tk().do_one_event(true);
  tk().call("update");
  const plot::Rect map = w.model().map();
  int i = 0;
  for (auto _ : state) {
    const char* event = (i++ % 2) ? "<Button-5>" : "<Button-4>";
    tk().call("event", "generate", w.canvas(), event, "-x", static_cast<int>(map.x + map.w / 3), "-y",
              static_cast<int>(map.y + map.h / 2));
    tk().call("update", "idletasks");
  }
  state.counters["redraws"] = w.redraws();
}
BENCHMARK(BM_PickerZoomStep)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_PickerFigureDrawOnly(benchmark::State& state) {
  const PickerScene s = scene();
  const plot::HeightMapFigure fig = picker_figure(s);
  const ViewLimits v = first_view(s);
  const plot::Canvas c(15, 12, 76);
  const plot::HeightMapLayout l = plot::lay_out_height_map(c, fig, {v.left, v.right}, {v.bottom, v.top});
  for (auto _ : state) plot::draw_height_map(c, fig, l, {v.left, v.right}, {v.bottom, v.top});
  state.counters["pixels"] = c.width() * c.height();
}
BENCHMARK(BM_PickerFigureDrawOnly)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rc::routing::bench
