// Whole builds of generated hilly sites (tools/site) for the benchmarks: the
// site's parcel as the only feature, selected, and the scripted answers of
// the build's prompts in order.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "site/hill_site.h"

namespace rc::bench {

struct BuildOutcome {
  double seconds = 0;
  int levels = 0;      // adaptive terrace levels drawn
  int errors = 0;      // "error" items
  bool ended = false;  // the last item is the final "done"
};

// The answers of a surface build's prompts (EPSG code, name, mesh?, contour
// interval, fixed terraces?, then the terrace dialog or the adaptive
// question and its dialog) for the builds the benchmarks compare.
inline const std::vector<std::string> kFixedAnswers = {"3405", "V1", "no", "1", "yes", "<default>"};
inline const std::vector<std::string> kAdaptiveAnswers = {"3405", "V1", "no", "1", "no", "yes", "<default>"};

// Runs the build in a fresh temporary folder, removed afterwards; the time is
// the build's alone.
BuildOutcome build_site(const site::HillSite& site, const std::vector<std::string>& answers);

// Fails the benchmark when the build did not end with its final item.
void check_ended(benchmark::State& state, const BuildOutcome& b);

// The process's peak memory so far as the counter "peak_MB".
void peak_memory(benchmark::State& state);

}  // namespace rc::bench
