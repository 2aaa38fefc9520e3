// The KML overlays of a build, written after the closing box in the modes
// that have them ("contour", "generate_straight_rows"): the build's results
// for viewing on a virtual globe, "ZELK_3D_KML_{namemask}.kml", and a copy of
// the user's own KML with those results merged in under the folder
// "QUY HOẠCH MỚI", "HYBRID_ORIGINAL_PLUS_{namemask}.kml".
#pragma once

#include <string>
#include <string_view>

#include "pipeline/build_context.h"

namespace rc::pipeline {

// Writes both files into the project folder. In "contour" the overlay holds
// the adaptive terrace edges with a label per level and the natural contours
// of every feature of fatherof_all_plots_data; in "generate_straight_rows"
// the rows of every parcel of batch_results with parcel and row labels.
// Failures do not end the build: they put one "error" item ("Lỗi xuất KML: "
// and the error), and what was written before stays (each file appears whole
// or not at all).
void export_kml_overlays(BuildContext& ctx);

// A KML colour (alpha, blue, green, red) made from a "#RRGGBB" text: "ff"
// and the blue, green and red pairs, their letter case kept ("#1a2b3c" gives
// "ff3c2b1a"). Leading "#" characters are dropped first.
std::string kml_color_from_rgb(std::string_view rgb);

}  // namespace rc::pipeline
