// Fixed-interval terraces: flat benches at every multiple of a height step,
// each drawn as its inner edge (the ground at the bench height) and its outer
// edge (where the ground has risen by the flat share of the step), with a
// report and a summary box per feature.
#pragma once

#include <optional>
#include <vector>

#include "design/terrace_params.h"
#include "pipeline/build_context.h"
#include "pipeline/surface.h"

namespace rc::pipeline {

// Once per build, before the features: ContourParamsDialog preset to the
// contour interval and 0.7. Nothing when the user cancelled it (the features
// then use the interval and 0.7).
std::optional<design::ContourParams> ask_fixed_terrace_params(BuildContext& ctx, double interval);

// The bench heights: the multiples of spacing from the one at or below z_min
// up to the first at or above z_max. Throws std::runtime_error when the
// spacing is not a positive number or would give more than
// kMaxContourLevels benches.
std::vector<double> bench_levels(double z_min, double z_max, double spacing);

// The terrace lines, report and box of the current feature. Its own failures
// are reported as an "error" item; the build goes on.
void cut_fixed_terraces(BuildContext& ctx, const SurfaceOptions& options, const SurfaceFeature& feature);

}  // namespace rc::pipeline
