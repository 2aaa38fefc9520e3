// Speed of the automatic route on a 100 ha parcel (1 km square) at 2 m,
// 501 x 501 nodes, with a corridor of 20 m on either side of a click line of
// about 1.5 km (target: graph, search and spline together under 1 s on one
// core). Each stage is timed apart, then the whole router.
//
// Then the ten-scenario route set on the same parcel and clicks, with its
// corridor of 120 m (target: the ten scenarios under 3 s in total on one
// core): the set as it runs (one scan, the graph weighed anew for each
// scenario), and for comparison ten routers each made afresh.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "geo/geos.h"
#include "numeric/terrain.h"
#include "routing/contour_router.h"
#include "routing/route_smoothing.h"
#include "routing/scenario_set.h"

namespace rc::routing::bench {
namespace {

constexpr int kNodes = 501;  // 0, 2, ..., 1000 m

// Rolling hills, 40 m from valley to crest.
const numeric::TerrainGrid& parcel_grid() {
  static const numeric::TerrainGrid g = [] {
    numeric::TerrainGrid t;
    t.XI = numeric::Grid(kNodes, kNodes);
    t.YI = numeric::Grid(kNodes, kNodes);
    t.ZI = numeric::Grid(kNodes, kNodes);
    for (int r = 0; r < kNodes; ++r) {
      for (int c = 0; c < kNodes; ++c) {
        const double x = 2.0 * c;
        const double y = 2.0 * r;
        t.XI(r, c) = x;
        t.YI(r, c) = y;
        t.ZI(r, c) = 300 + 12 * std::sin(x / 130.0) * std::cos(y / 170.0) + 8 * std::sin((x + y) / 90.0) + 0.01 * y;
      }
    }
    return t;
  }();
  return g;
}

// Three clicks, 863 m + 629 m.
const std::vector<geo::XY> kClicks{{30, 50}, {520, 760}, {970, 320}};

geo::Geom parcel(const geo::Geos& g) {
  const std::vector<geo::XY> ring{{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}};
  return g.polygon(ring);
}

void BM_CorridorGraph(benchmark::State& state) {
  const geo::Geos g;
  const geo::Geom poly = parcel(g);
  for (auto _ : state) {
    const CorridorGraph graph = contour_graph(kClicks, parcel_grid(), poly, nullptr);
    benchmark::DoNotOptimize(graph.edge_count());
  }
  const CorridorGraph graph = contour_graph(kClicks, parcel_grid(), poly, nullptr);
  state.counters["nodes"] = static_cast<double>(graph.node_count());
  state.counters["edges"] = static_cast<double>(graph.edge_count());
}
BENCHMARK(BM_CorridorGraph)->Unit(benchmark::kMillisecond);

std::vector<GridNode> click_nodes() {
  std::vector<GridNode> n;
  for (const geo::XY& p : kClicks) n.push_back(nearest_grid_node(p, parcel_grid()));
  return n;
}

void BM_RouteSearch(benchmark::State& state) {
  const geo::Geos g;
  const CorridorGraph graph = contour_graph(kClicks, parcel_grid(), parcel(g), nullptr);
  for (auto _ : state) {
    const RoutePath route = graph.route_through(click_nodes());
    benchmark::DoNotOptimize(route.nodes.data());
  }
  state.counters["route_nodes"] = static_cast<double>(graph.route_through(click_nodes()).nodes.size());
}
BENCHMARK(BM_RouteSearch)->Unit(benchmark::kMillisecond);

void BM_SmoothTrack(benchmark::State& state) {
  const geo::Geos g;
  const CorridorGraph graph = contour_graph(kClicks, parcel_grid(), parcel(g), nullptr);
  std::vector<geo::XYZ> raw;
  for (const GridNode& n : graph.route_through(click_nodes()).nodes) raw.push_back(node_point(parcel_grid(), n));
  for (auto _ : state) {
    const auto track = smooth_track(raw, kRouteSmoothing);
    benchmark::DoNotOptimize(track.data());
  }
  state.counters["route_nodes"] = static_cast<double>(raw.size());
}
BENCHMARK(BM_SmoothTrack)->Unit(benchmark::kMillisecond);

void BM_WholeRouter(benchmark::State& state) {
  const geo::Geos g;
  const geo::Geom poly = parcel(g);
  for (auto _ : state) {
    const RouteResult r = calculate_contour_path(kClicks, parcel_grid(), poly, [](const std::string&) {});
    benchmark::DoNotOptimize(r.route);
  }
}
BENCHMARK(BM_WholeRouter)->Unit(benchmark::kMillisecond);

void BM_ScenarioGraph(benchmark::State& state) {
  const geo::Geos g;
  const geo::Geom poly = parcel(g);
  for (auto _ : state) {
    ScenarioRouter router(kClicks, parcel_grid(), poly);
    benchmark::DoNotOptimize(router.route(kScenarioTable[0]));
    state.counters["nodes"] = static_cast<double>(router.graph()->node_count());
    state.counters["edges"] = static_cast<double>(router.graph()->edge_count());
  }
}
BENCHMARK(BM_ScenarioGraph)->Unit(benchmark::kMillisecond);

void BM_TenScenarios(benchmark::State& state) {
  const geo::Geos g;
  const geo::Geom poly = parcel(g);
  for (auto _ : state) {
    const auto routes = generate_10_scenarios(kClicks, parcel_grid(), poly, [](const std::string&) {});
    state.counters["routes"] = static_cast<double>(routes.size());
  }
}
BENCHMARK(BM_TenScenarios)->Unit(benchmark::kMillisecond);

void BM_TenScenariosEachAfresh(benchmark::State& state) {
  const geo::Geos g;
  const geo::Geom poly = parcel(g);
  for (auto _ : state) {
    const ScenarioRoute afresh = [&](const WeightScenario& s) {
      return calculate_optimal_paths_v2(kClicks, parcel_grid(), poly, s);
    };
    const auto routes = run_scenarios(kScenarioTable, afresh, [](const std::string&) {});
    state.counters["routes"] = static_cast<double>(routes.size());
  }
}
BENCHMARK(BM_TenScenariosEachAfresh)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rc::routing::bench
