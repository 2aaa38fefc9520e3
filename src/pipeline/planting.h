// The planting mode ("generate_straight_rows"): asks for the planting
// parameters once, lays out beds and rows in every selected parcel, draws
// them with their labels into the 3D drawing, keeps each parcel's result in
// the build's batch_results and writes the planting reports.
#pragma once

#include "pipeline/build_context.h"

namespace rc::pipeline {

// The mode's step of the build. A cancelled dialog ends the build with
// ("done", "Hủy bỏ: Chưa nhập thông số phân luống.").
void run_planting_mode(BuildContext& ctx);

}  // namespace rc::pipeline
