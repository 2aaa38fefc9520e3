// The parameters of the two terrace dialogs of the surface mode "contour",
// and how the texts of their fields become those parameters.
//
// The Tk dialogs (app/) and the scripted user of headless builds read the
// fields through the same functions here, so both accept and refuse the
// same entries.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "design/params_form.h"

namespace rc::design {

// The fixed-interval terraces (ContourParamsDialog): the vertical spacing
// between terrace levels in metres and the flat-bench ratio, the share of
// the spacing at which a bench's outer edge is traced above its level.
struct ContourParams {
  double spacing = 0;     // t_interval
  double flat_ratio = 0;  // flat_ratio
};

// The slope-adaptive terraces (TerraceParamsDialog), with the dialog's presets.
struct TerraceParams {
  double W_BENCH = 3.0;         // minimum bench width, metres
  double W_SLOPE_TARGET = 3.0;  // minimum batter width, metres
  double ANGLE_TARGET = 60.0;   // target batter angle, degrees
  double Z_OFFSET = 3.0;        // display height offset, metres
};

// ContourParamsDialog's form: the presets are the shortest texts of the two
// numbers (an interval of 1 shows "1.0").
ParamsForm contour_params_form(double def_interval, double def_ratio);
// TerraceParamsDialog's form: presets "3.0", "3.0", "60", "3.0".
ParamsForm terrace_params_form();

// The record of the fields' texts, in row order, or nothing when a field
// holds no number (or the count of fields is not the dialog's). The spacing
// of the fixed terraces must also be above 0: no bench heights can be formed
// from a spacing of 0 or less, so the dialog refuses it like a bad number.
std::optional<ContourParams> read_contour_params(std::span<const std::string> fields);
std::optional<TerraceParams> read_terrace_params(std::span<const std::string> fields);

}  // namespace rc::design
