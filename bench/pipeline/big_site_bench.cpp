// Whole builds on big generated sites (tools/site), whose cost should follow
// the selected features rather than the size of the height file:
//  - BM_SmallParcelOnBigSite/<kind>: a 20 ha parcel in the middle of a
//    1600 ha site sampled every 5 m (641,601 samples), beside the same parcel
//    on the site cut to its surroundings (the same samples near it, 30 m
//    beyond its box), built in the same run. The time is the big site's
//    build, "cut_ms" the cut site's and "ratio" the one over the other. Kind
//    0: the mesh, contours every metre and fixed terraces every 2 m; kind 1:
//    contours every metre and the adaptive terraces (the dialog's presets);
//  - BM_HugeParcelContours: a 10,000 ha parcel sampled every 250 m, contours
//    every metre, neither mesh nor terraces;
//  - BM_WholeParcelFixed/<threads>: a 1600 ha parcel sampled every 5 m
//    (947,376 samples), contours and fixed terraces every metre, on one
//    thread (1) or on all the pool's threads (0).
// Each counts the error items it put; a build that does not end with its
// final item fails the benchmark. Peak memory is the process's high-water
// mark: run one benchmark per process (--benchmark_filter) for a figure of
// its own.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/work_pool.h"
#include "site/hill_site.h"
#include "site_builds.h"

namespace {

using namespace rc::bench;

const std::vector<std::string> kMeshFixed = {"3405", "V1", "yes", "1", "yes", "2,0.7"};
const std::vector<std::string> kContours = {"3405", "V1", "no", "1", "no", "no"};

void BM_SmallParcelOnBigSite(benchmark::State& state) {
  rc::site::HillSiteSpec spec;
  spec.hectares = 20;
  spec.site_hectares = 1600;
  const rc::site::HillSite big = rc::site::make_hill_site(spec);
  spec.cut_to_parcel = true;
  const rc::site::HillSite cut = rc::site::make_hill_site(spec);
  const std::vector<std::string>& answers = state.range(0) == 0 ? kMeshFixed : kAdaptiveAnswers;
  for (auto _ : state) {
    const BuildOutcome on_cut = build_site(cut, answers);
    const BuildOutcome on_big = build_site(big, answers);
    state.SetIterationTime(on_big.seconds);
    state.counters["cut_ms"] = on_cut.seconds * 1000;
    state.counters["ratio"] = on_big.seconds / on_cut.seconds;
    state.counters["errors"] = on_big.errors + on_cut.errors;
    check_ended(state, on_cut);
    check_ended(state, on_big);
  }
  state.counters["samples"] = static_cast<double>(big.samples.size());
  state.counters["cut_samples"] = static_cast<double>(cut.samples.size());
  peak_memory(state);
}
BENCHMARK(BM_SmallParcelOnBigSite)->DenseRange(0, 1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_HugeParcelContours(benchmark::State& state) {
  rc::site::HillSiteSpec spec;
  spec.hectares = 10'000;
  spec.spacing = 250;
  const rc::site::HillSite site = rc::site::make_hill_site(spec);
  for (auto _ : state) {
    const BuildOutcome b = build_site(site, kContours);
    state.SetIterationTime(b.seconds);
    state.counters["errors"] = b.errors;
    check_ended(state, b);
  }
  peak_memory(state);
}
BENCHMARK(BM_HugeParcelContours)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_WholeParcelFixed(benchmark::State& state) {
  rc::site::HillSiteSpec spec;
  spec.hectares = 1600;
  const rc::site::HillSite site = rc::site::make_hill_site(spec);
  rc::base::WorkPool::shared().set_thread_limit(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    const BuildOutcome b = build_site(site, kFixedAnswers);
    state.SetIterationTime(b.seconds);
    state.counters["errors"] = b.errors;
    check_ended(state, b);
  }
  rc::base::WorkPool::shared().set_thread_limit(0);
  state.counters["samples"] = static_cast<double>(site.samples.size());
  peak_memory(state);
}
BENCHMARK(BM_WholeParcelFixed)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
