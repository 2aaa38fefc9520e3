// The two terrace parameter dialogs of the surface mode "contour".
//
// ContourParamsDialog asks for the fixed-interval terraces' spacing and
// flat-bench ratio; TerraceParamsDialog for the slope-adaptive terraces' bench
// width, batter width, batter angle and display height offset. Each is a
// ParamsDialog: the constructor shows it and returns once it has closed, and
// `result` then holds the confirmed record, or nothing after "HỦY" or the
// window's close button. A field that is not a number (and, for the fixed
// terraces, a spacing of 0 or less) shows the dialog's warning box and keeps
// it open. GUI thread only; builds reach them through BuildUi.
#pragma once

#include <optional>
#include <string>

#include "app/params_dialog.h"
#include "design/terrace_params.h"

namespace rc::app {

class ContourParamsDialog : public ParamsDialog {
 public:
  static constexpr const char* kClass = "ContourParamsDialog";

  ContourParamsDialog(gui::Interp& tk, const std::string& parent, double def_interval, double def_ratio);

  std::optional<design::ContourParams> result;
};

class TerraceParamsDialog : public ParamsDialog {
 public:
  static constexpr const char* kClass = "TerraceParamsDialog";

  TerraceParamsDialog(gui::Interp& tk, const std::string& parent);

  std::optional<design::TerraceParams> result;
};

}  // namespace rc::app
