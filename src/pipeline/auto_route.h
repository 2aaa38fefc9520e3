// The automatic route of mode "auto_route": waypoints clicked on a height
// map of the feature's 2 m grid, and the route found through them.
#pragma once

#include "pipeline/build_context.h"
#include "pipeline/surface.h"

namespace rc::pipeline {

// The route of the current feature, after its 2 m grid.
void launch_auto_route(BuildContext& ctx, const SurfaceFeature& feature);

}  // namespace rc::pipeline
