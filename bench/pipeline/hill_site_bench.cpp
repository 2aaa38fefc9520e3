// Whole surface builds on generated hilly sites (tools/site): a parcel of
// 100, 400 or 1,600 ha over one Gaussian hill per 2 ha, heights on a 5 m lattice,
// contours every metre, no mesh.
//  - BM_AdaptiveVsFixed/<ha>/<seed>: the slope-adaptive terraces (the terrace
//    dialog's presets) beside the fixed-interval terraces (its presets) on the
//    same site; the time is the adaptive build's, "fixed_ms" the fixed
//    build's and "ratio" the one over the other;
//  - BM_AdaptiveOutlier/<case>: the adaptive build of the 100 ha site with one
//    sample 1,000 m or 10,000 m too high, or at -9999 (what height services
//    give for a gap);
//  - BM_AdaptiveHuge: a 10,000 ha parcel sampled every 250 m.
// Each run counts the sub-plots and levels it drew and the error items it
// put. Peak memory is the process's high-water mark: run one benchmark per
// process (--benchmark_filter) for a figure of its own.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "site/hill_site.h"
#include "site_builds.h"

namespace {

using namespace rc::bench;

void BM_AdaptiveVsFixed(benchmark::State& state) {
  rc::site::HillSiteSpec spec;
  spec.hectares = static_cast<double>(state.range(0));
  spec.seed = static_cast<std::uint32_t>(state.range(1));
  const rc::site::HillSite site = rc::site::make_hill_site(spec);
  for (auto _ : state) {
    const BuildOutcome fixed = build_site(site, kFixedAnswers);
    const BuildOutcome adaptive = build_site(site, kAdaptiveAnswers);
    state.SetIterationTime(adaptive.seconds);
    state.counters["fixed_ms"] = fixed.seconds * 1000;
    state.counters["ratio"] = adaptive.seconds / fixed.seconds;
    state.counters["levels"] = adaptive.levels;
    state.counters["errors"] = adaptive.errors;
    check_ended(state, fixed);
    check_ended(state, adaptive);
  }
  peak_memory(state);
}
BENCHMARK(BM_AdaptiveVsFixed)
    ->Args({100, 1})
    ->Args({100, 2})
    ->Args({100, 3})
    ->Args({400, 1})
    ->Args({400, 2})
    ->Args({1600, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The site's adaptive build, timed: its levels, its error items, the peak
// memory.
void time_adaptive(benchmark::State& state, const rc::site::HillSite& site) {
  for (auto _ : state) {
    const BuildOutcome adaptive = build_site(site, kAdaptiveAnswers);
    state.SetIterationTime(adaptive.seconds);
    state.counters["levels"] = adaptive.levels;
    state.counters["errors"] = adaptive.errors;
    check_ended(state, adaptive);
  }
  peak_memory(state);
}

// Argument: 0 a sample 1,000 m too high, 1 one 10,000 m too high, 2 one at -9999.
void BM_AdaptiveOutlier(benchmark::State& state) {
  rc::site::HillSiteSpec spec;
  spec.hectares = 100;
  spec.seed = 1;
  const double outliers[] = {1000, 10000, -9999};
  spec.outlier = outliers[state.range(0)];
  spec.outlier_is_height = state.range(0) == 2;
  const rc::site::HillSite site = rc::site::make_hill_site(spec);
  time_adaptive(state, site);
}
BENCHMARK(BM_AdaptiveOutlier)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_AdaptiveHuge(benchmark::State& state) {
  rc::site::HillSiteSpec spec;
  spec.hectares = 10'000;
  spec.seed = 1;
  spec.spacing = 250;
  const rc::site::HillSite site = rc::site::make_hill_site(spec);
  time_adaptive(state, site);
}
BENCHMARK(BM_AdaptiveHuge)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
