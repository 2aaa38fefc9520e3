// The 2D plan of every feature, the area list and the statistics CSV.
#pragma once

#include <string>

#include "pipeline/build_context.h"

namespace rc::pipeline {

// Asks for the project prefix, draws every feature of the KML into the 2D
// drawing (outline blocks, point markers, name and area tags, compass),
// fills the result table and leaves the area list and the plan's features
// in local metres in the context.
void draw_2d_plan(BuildContext& ctx);

// Writes THONG_KE_SO_DO_{safe_v_name}_{timemask}.csv into the project
// folder when the area list has rows; a failure is reported as an "error"
// item and the build goes on.
void write_statistics_csv(BuildContext& ctx);

// The CSV's file name and bytes (now: the time of writing, "%d/%m/%Y %H:%M:%S").
std::string statistics_csv_name(const BuildContext& ctx);
std::string statistics_csv_text(const BuildContext& ctx, const std::string& now);

}  // namespace rc::pipeline
