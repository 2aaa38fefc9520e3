// Speed of the terrain numerics on the sizes that matter:
//  - 1 million samples interpolated onto a 2 m grid of 25 million nodes
//    (target: under 1.5 s on one core; the triangulation is timed apart, on
//    random samples and on samples as elevation services return them: a
//    lattice of longitudes and latitudes, projected);
//  - one contour level traced on a 2000 x 2000 grid (target: under 30 ms).
// Beside each, a floor: the cheapest pass over the same memory (writing the
// output grid once; reading the height grid once), the machine's limit for
// the operation.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

#include "bench_data.h"
#include "numeric/contour.h"
#include "numeric/delaunay.h"
#include "numeric/nearest.h"
#include "numeric/terrain.h"
#include "site/sample_lattice.h"

namespace rc::numeric::bench {
namespace {

constexpr std::size_t kSamples = 1'000'000;
constexpr double kSide = 10'000.0;           // metres
constexpr std::size_t kGridNodes = 5'001;    // per axis: 0, 2, ..., 10 000 m

const Samples& big_samples() {
  static const Samples s = samples(kSamples, kSide);
  return s;
}

const LinearInterpolator& big_interpolator() {
  static const LinearInterpolator lin(big_samples().xy, big_samples().z);
  return lin;
}

void BM_DelaunayBuild_1M(benchmark::State& state) {
  const Samples& s = big_samples();
  for (auto _ : state) {
    LinearInterpolator lin(s.xy, s.z);
    benchmark::DoNotOptimize(lin.triangles().data());
  }
  state.counters["triangles"] = static_cast<double>(big_interpolator().triangles().size());
}
BENCHMARK(BM_DelaunayBuild_1M)->Unit(benchmark::kMillisecond)->Iterations(2);

// A 1000 x 1000 lattice of longitudes and latitudes 0.00009 degrees apart
// (about 10 m) near 105.5 E, 21 N, projected to VN-2000 / UTM 48N: nearly
// regular, so most of its squares are four points on a circle to Qhull's
// precision, and merged facets are the rule rather than the exception.
const Samples& lattice_samples() {
  static const Samples s = [] {
    Samples out;
    out.xy = site::projected_lattice(1000);
    for (const geo::XY& p : out.xy) out.z.push_back(terrain(p.x - out.xy.front().x, p.y - out.xy.front().y));
    return out;
  }();
  return s;
}

void BM_DelaunayBuild_1M_lattice(benchmark::State& state) {
  const Samples& s = lattice_samples();
  std::size_t triangles = 0;
  for (auto _ : state) {
    LinearInterpolator lin(s.xy, s.z);
    triangles = lin.triangles().size();
    benchmark::DoNotOptimize(lin.triangles().data());
  }
  state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_DelaunayBuild_1M_lattice)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_InterpolateGrid_1M_onto_25M(benchmark::State& state) {
  const LinearInterpolator& lin = big_interpolator();
  const auto xs = axis(0, 2.0, kGridNodes), ys = axis(0, 2.0, kGridNodes);
  Grid out(ys.size(), xs.size());
  for (auto _ : state) {
    lin.on_grid(xs, ys, out);
    benchmark::DoNotOptimize(out.data());
  }
  std::size_t missing = std::count_if(out.values().begin(), out.values().end(), [](double v) { return v != v; });
  state.counters["nodes"] = static_cast<double>(out.size());
  state.counters["missing"] = static_cast<double>(missing);
}
BENCHMARK(BM_InterpolateGrid_1M_onto_25M)->Unit(benchmark::kMillisecond)->Iterations(3);

// Floor: writing 25 million doubles once.
void BM_Floor_Write25M(benchmark::State& state) {
  Grid out(kGridNodes, kGridNodes);
  for (auto _ : state) {
    std::fill(out.values().begin(), out.values().end(), std::numeric_limits<double>::quiet_NaN());
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_Floor_Write25M)->Unit(benchmark::kMillisecond)->Iterations(5);

const NearestLookup& big_lookup() {
  static const NearestLookup near(big_samples().xy, big_samples().z);
  return near;
}

// Queries scattered at random over the square: a cache miss at nearly every
// step down the tree (the worst case).
void BM_NearestLookup_1M_samples_1M_random_queries(benchmark::State& state) {
  const NearestLookup& near = big_lookup();
  for (auto _ : state) {
    double sum = 0;
    for (std::size_t i = 0; i < 1'000'000; ++i) sum += near.height_at({unit(7 * i) * kSide, unit(7 * i + 1) * kSide});
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_NearestLookup_1M_samples_1M_random_queries)->Unit(benchmark::kMillisecond)->Iterations(2);

// Queries as the daylight search makes them: 26 points out to 38.5 m on each
// side of a road centre point, every metre along a 20 km winding road.
void BM_NearestLookup_daylight_search_20km(benchmark::State& state) {
  const NearestLookup& near = big_lookup();
  for (auto _ : state) {
    double sum = 0;
    for (int m = 0; m < 20'000; ++m) {
      const double t = m * 0.45e-3;
      const geo::XY c{500 + m * 0.45, 5000 + 3000 * std::sin(t)};
      for (int side = -1; side <= 1; side += 2)
        for (int k = 0; k < 26; ++k) sum += near.height_at({c.x, c.y + side * (1.0 + 1.5 * k)});
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_NearestLookup_daylight_search_20km)->Unit(benchmark::kMillisecond);

void BM_PointQueries_1M(benchmark::State& state) {
  const LinearInterpolator& lin = big_interpolator();
  for (auto _ : state) {
    double sum = 0;
    for (std::size_t i = 0; i < 1'000'000; ++i) sum += lin.at({unit(5 * i) * kSide, unit(5 * i + 1) * kSide});
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_PointQueries_1M)->Unit(benchmark::kMillisecond)->Iterations(2);

const ContourGrid& grid2000() {
  static const ContourGrid g = contour_grid(2000);
  return g;
}

void BM_TraceLevel_2000x2000(benchmark::State& state) {
  const ContourGrid& g = grid2000();
  std::size_t lines = 0, points = 0;
  for (auto _ : state) {
    const auto out = trace_level(g.X, g.Y, g.Z, 305.0);
    lines = out.size();
    points = 0;
    for (const auto& l : out) points += l.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_TraceLevel_2000x2000)->Unit(benchmark::kMillisecond);

// Floor: one read of the 4 million heights, comparing each with the level.
void BM_Floor_Read4M(benchmark::State& state) {
  const ContourGrid& g = grid2000();
  for (auto _ : state) {
    std::size_t above = 0;
    for (double z : g.Z.values()) above += z > 305.0;
    benchmark::DoNotOptimize(above);
  }
}
BENCHMARK(BM_Floor_Read4M)->Unit(benchmark::kMillisecond);

// A typical feature: 20 000 samples on a 10 m lattice, a filled 2 m grid
// over a box slightly larger than the lattice.
void BM_FilledGrid_Parcel(benchmark::State& state) {
  std::vector<geo::XY> xy;
  std::vector<double> z;
  for (int r = 0; r < 100; ++r)
    for (int c = 0; c < 200; ++c) {
      xy.push_back({10.0 * c, 10.0 * r});
      z.push_back(terrain(10.0 * c, 10.0 * r));
    }
  const SampleHeights h(xy, z);
  for (auto _ : state) {
    const TerrainGrid g = h.filled_grid({-15, -15, 2005, 1005}, 2.0);
    benchmark::DoNotOptimize(g.ZI.data());
  }
}
BENCHMARK(BM_FilledGrid_Parcel)->Unit(benchmark::kMillisecond);

// Samples as step 1 writes them for a parcel of about 1,000 ha at 10 m: the
// lattice strictly inside an octagon (100,000 nodes) and then its corners,
// which the Delaunay triangulation joins to the lattice by long slivers along
// every edge. The surface from them: the triangulation with its judgement of
// which triangles give heights, and the filled 2 m grid over the parcel,
// whose strip along the edges takes the fill.
std::pair<std::vector<geo::XY>, std::vector<double>> step1_parcel_samples() {
  constexpr double kRadius = 1'880.0, kStep = 10.0;
  std::vector<geo::XY> ring;
  for (int k = 0; k < 8; ++k) {
    const double a = k * std::numbers::pi / 4 + 0.3;
    ring.push_back({kRadius * std::cos(a), kRadius * std::sin(a)});
  }
  const auto inside = [&](geo::XY p) {
    for (int k = 0; k < 8; ++k) {
      const geo::XY a = ring[k], b = ring[(k + 1) % 8];
      if ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x) <= 0) return false;
    }
    return true;
  };
  std::vector<geo::XY> xy;
  std::vector<double> z;
  for (double y = -kRadius; y <= kRadius; y += kStep) {
    for (double x = -kRadius; x <= kRadius; x += kStep) {
      if (inside({x, y})) xy.push_back({x, y});
    }
  }
  xy.insert(xy.end(), ring.begin(), ring.end());
  for (const geo::XY& p : xy) z.push_back(terrain(p.x + kRadius, p.y + kRadius));
  return {xy, z};
}

void BM_Step1Samples_100k_Surface(benchmark::State& state) {
  const auto [xy, z] = step1_parcel_samples();
  state.counters["samples"] = static_cast<double>(xy.size());
  for (auto _ : state) {
    const SampleHeights h(xy, z);
    const TerrainGrid g = h.filled_grid({-1'880, -1'880, 1'880, 1'880}, 2.0);
    benchmark::DoNotOptimize(g.ZI.data());
  }
}
BENCHMARK(BM_Step1Samples_100k_Surface)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace rc::numeric::bench
