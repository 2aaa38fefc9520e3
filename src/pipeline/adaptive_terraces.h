// Slope-adaptive terraces: benches and batters cut along the slope of each
// feature, after a split of the slope into sub-plots.
#pragma once

#include <optional>

#include "design/terrace_params.h"
#include "pipeline/build_context.h"
#include "pipeline/surface.h"

namespace rc::pipeline {

// Once per build, in mode "contour" after the fixed terraces were declined:
// asks whether to cut adaptive terraces and, after a yes, their parameters
// (TerraceParamsDialog). Nothing when the user said no or cancelled the
// dialog (the build goes on without them).
std::optional<design::TerraceParams> ask_adaptive_terraces(BuildContext& ctx);

// The adaptive terraces of the current feature, after its 2 m grid.
void run_adaptive_terraces(BuildContext& ctx, const SurfaceFeature& feature, const design::TerraceParams& params);

}  // namespace rc::pipeline
