// The road parameter record that RoadParamsDialog gives the 3D road, the
// dialog's form and how its fields become the record (shared by the Tk
// dialog and the scripted user, so both accept and refuse the same entries).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "design/params_form.h"

namespace rc::design {

struct RoadParams {
  double width = 4.0;             // width of the road bed, metres
  double slope = 0.75;            // side-slope ratio m of 1:m (1 m of rise per m metres outward)
  std::string pos = "center";     // "center": the line is the centre line; "edge": its left edge
  std::string mode = "optimize";  // "optimize": heights evened towards a steady grade; "follow": terrain
  bool operator==(const RoadParams&) const = default;
};

// RoadParamsDialog's form: the two entries ("4.0", "0.75") and the two
// choices ("center", "optimize") in that order, labelled by their texts and
// group headings; the warning on a bad number is "Lỗi" / "Nhập số liệu sai
// rồi bạn!".
ParamsForm road_params_form();

// The record of the four fields (width, slope, pos, mode): the numbers read
// by read_param_number (no range), pos "center" or "edge", mode "optimize"
// or "follow". Nothing when a number does not read, a choice is not one of
// the dialog's, or the count of fields is not four.
std::optional<RoadParams> read_road_params(std::span<const std::string> fields);

}  // namespace rc::design
