// Speed of the build's check for far-off height samples on a 400 ha parcel
// sampled every 5 m (the generated hills, about 230,000 samples): with the
// build's nearest-sample lookup given, and with the lookup made for it. A
// fixed-terrace build of that parcel takes about 4 s; the check must stay
// within 5 % of it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "numeric/far_off_samples.h"
#include "numeric/nearest.h"
#include "site/hill_site.h"

namespace rc::numeric::bench {
namespace {

struct Site {
  std::vector<geo::XY> xy;
  std::vector<double> z;
  std::vector<std::size_t> all;
};

const Site& site() {
  static const Site s = [] {
    site::HillSiteSpec spec;
    spec.hectares = 400;
    spec.seed = 3;
    const site::HillSite hill = site::make_hill_site(spec);
    double minx = 1e300, maxx = -1e300, miny = 1e300, maxy = -1e300;
    for (const geo::XY& p : hill.parcel_ring) {
      minx = std::min(minx, p.x), maxx = std::max(maxx, p.x), miny = std::min(miny, p.y), maxy = std::max(maxy, p.y);
    }
    Site out;
    for (double y = miny - 30; y <= maxy + 30; y += spec.spacing) {
      for (double x = minx - 30; x <= maxx + 30; x += spec.spacing) {
        out.xy.push_back({x, y});
        out.z.push_back(hill.terrain.at(x, y));
      }
    }
    for (std::size_t i = 0; i < out.z.size(); ++i) out.all.push_back(i);
    return out;
  }();
  return s;
}

void BM_FarOffCheck(benchmark::State& state) {
  const Site& s = site();
  const NearestLookup lookup(s.xy, s.z);
  for (auto _ : state) benchmark::DoNotOptimize(find_far_off_samples(lookup, s.xy, s.z, s.all));
  state.SetItemsProcessed(state.iterations() * static_cast<long>(s.z.size()));
}
BENCHMARK(BM_FarOffCheck)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FarOffCheckWithItsLookup(benchmark::State& state) {
  const Site& s = site();
  for (auto _ : state) {
    const NearestLookup lookup(s.xy, s.z);
    benchmark::DoNotOptimize(find_far_off_samples(lookup, s.xy, s.z, s.all));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(s.z.size()));
}
BENCHMARK(BM_FarOffCheckWithItsLookup)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace rc::numeric::bench
