// The automatic route of mode "auto_route": waypoints clicked on a height
// map of the feature's 2 m grid, and the route found through them.
#pragma once

#include <vector>

#include "pipeline/build_context.h"
#include "pipeline/surface.h"
#include "routing/route_record.h"

namespace rc::pipeline {

// Each route on its own layer "3D-ROAD-SCENARIO-" + its name, the i-th
// route's layer with colour i % 7 + 1 (a layer made earlier keeps its
// colour), as one open 3D polyline; logs each route drawn.
void draw_route_records(BuildContext& ctx, const std::vector<routing::RouteRecord>& results);

// The route of the current feature, after its 2 m grid.
void launch_auto_route(BuildContext& ctx, const SurfaceFeature& feature);

}  // namespace rc::pipeline
