// Slope-adaptive terraces: benches and batters cut along the slope of each
// feature, after a split of the slope into sub-plots.
//
// Records for the KML overlay: after a feature's last sub-plot its records
// are stored as `alldata` (an AllPlotsData, plots_data.h) in the feature's
// entry of ctx.fatherof_all_plots_data, under SurfaceFeature::clean_id: a map
// from the sub-plot's index in the splitter's list (from 0; a sub-plot with
// no sample inside has no entry) to its SubPlotRecord, whose `floors` are the
// FloorInfo level records, top level first. A level's `z` is its true height;
// its `points_outer` and `points_inner` carry the drawn height (z plus the
// display offset), piece after piece, without the pieces' boundaries.
#pragma once

#include <optional>
#include <string>

#include "design/terrace_params.h"
#include "pipeline/build_context.h"
#include "pipeline/surface.h"

namespace rc::pipeline {

// Once per build, in mode "contour" after the fixed terraces were declined:
// asks whether to cut adaptive terraces and, after a yes, their parameters
// (TerraceParamsDialog). Nothing when the user said no or cancelled the
// dialog; a cancelled dialog is logged, and the build goes on without them.
std::optional<design::TerraceParams> ask_adaptive_terraces(BuildContext& ctx);

// The suffix of the drawings' and the report's names:
// "_wb-{W_BENCH}-ws-{W_SLOPE_TARGET}-A-{ANGLE_TARGET}-ZO-{Z_OFFSET}", each in
// its shortest text (the presets give "_wb-3.0-ws-3.0-A-60.0-ZO-3.0").
std::string adaptive_info(const design::TerraceParams& params);

// The adaptive terraces of the current feature, after its 2 m grid: the
// lifted boundary, the split into sub-plots, the bench search in each, the
// records and the report. A failure anywhere puts one "error" item and ends
// this feature's adaptive work; the build goes on.
void run_adaptive_terraces(BuildContext& ctx, const SurfaceFeature& feature, const design::TerraceParams& params);

}  // namespace rc::pipeline
