// The build mode "3dRoad": a road along the first selected feature, drawn
// into the 3D drawing as its centre line with design heights, the two
// pavement edges and the two daylight lines where the side slopes meet the
// terrain.
#pragma once

#include "pipeline/build_context.h"

namespace rc::pipeline {

// Asks for the road's parameters (RoadParamsDialog) and draws the road. A
// closed dialog skips the road without a word, and so does a feature left
// out of the build (its vertices do not convert); any failure is reported as
// one "error" item "Lỗi dựng đường 3D: ..." and the build goes on to save
// its drawings, keeping what the road had drawn.
void build_road_3d(BuildContext& ctx);

}  // namespace rc::pipeline
