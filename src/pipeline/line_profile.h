// The build mode "line": the longitudinal profile of the first selected
// feature, sampled every metre: its 3D polyline, the text report with the
// table of every point, the PNG chart and the information box.
#pragma once

#include <string>

#include "pipeline/build_context.h"
#include "pipeline/line_report.h"
#include "plot/line_chart.h"

namespace rc::pipeline {

// Samples, draws and reports the profile; a feature left out of the build
// (its vertices do not convert) has none. When the heights cannot be
// interpolated the build ends at once with the "error" item "Lỗi nội suy
// cao độ: ..." (a BuildStop: nothing is saved). A chart that cannot be drawn
// or saved is passed over; other failures (a point feature, a report that
// cannot be written) reach the build's outer handler.
void build_line_profile(BuildContext& ctx);

// The chart "_PROFILE_{namemask}.png" of a profile: 12 x 6 in at 150 dpi,
// height against cumulative plan distance as a line in #d32f2f with circle
// markers of 3 pt, the area down to 2 m below the lowest point filled in
// #ef5350 at opacity 0.2, a dashed grid at the major and minor ticks, the
// title "Trắc dọc tuyến: {name_b}" in 14 pt and the axis labels.
plot::LineChart profile_chart(const std::string& name_b, const ProfileStats& stats);

}  // namespace rc::pipeline
