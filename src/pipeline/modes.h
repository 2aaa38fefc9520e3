// The build modes: each mode is a step of the build run that draws into the
// build's drawings and writes its own reports.
#pragma once

#include "pipeline/build_context.h"

namespace rc::pipeline {

// Runs the branch of ctx.p.mode; a mode without a branch does nothing and
// the build goes on to save its drawings.
void run_mode(BuildContext& ctx);

// The KML overlays of the modes that have them ("contour",
// "generate_straight_rows"), written after the closing box.
void run_overlays(BuildContext& ctx);

}  // namespace rc::pipeline
