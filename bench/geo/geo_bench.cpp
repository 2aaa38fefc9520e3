// The convex hull of a build's elevation samples (the area the heights
// cover): a GeoTIFF gives up to 20 million, a jittered lattice in projected
// metres. The plain sort against the hull of many points, which leaves out
// the points inside the polygon of their extremes first.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "geo/min_area_rect.h"

namespace {

using rc::geo::XY;

std::vector<XY> samples(std::size_t side) {
  std::vector<XY> pts;
  pts.reserve(side * side);
  for (std::size_t r = 0; r < side; ++r) {
    for (std::size_t c = 0; c < side; ++c) {
      pts.push_back({500000 + 6.0 * c + std::sin(r * 1.3 + c), 2300000 + 6.0 * r + std::cos(c * 0.7 + r)});
    }
  }
  return pts;
}

void BM_HullPlainSort(benchmark::State& state) {
  const std::vector<XY> pts = samples(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(rc::geo::convex_hull_ccw(pts));
  state.counters["samples"] = static_cast<double>(pts.size());
}
BENCHMARK(BM_HullPlainSort)->Arg(1000)->Arg(4472)->Unit(benchmark::kMillisecond);

void BM_HullOfMany(benchmark::State& state) {
  const std::vector<XY> pts = samples(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(rc::geo::convex_hull_of_many(pts));
  state.counters["samples"] = static_cast<double>(pts.size());
}
BENCHMARK(BM_HullOfMany)->Arg(1000)->Arg(4472)->Unit(benchmark::kMillisecond);

}  // namespace
