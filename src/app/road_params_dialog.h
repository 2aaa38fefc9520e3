// RoadParamsDialog: the design parameters of a 3D road, asked at the start
// of the road mode.
//
// A ParamsDialog that the user may resize, with the bed width and the
// side-slope ratio as entries, the choice of what the selected line is
// ("Tim đường" centre line, "Mép biên" edge) and of the height mode ("Tối ưu
// độ dốc (Mượt)", "Bám sát Line gốc (Thực tế)"), and one button, "XÁC NHẬN".
// Confirming with two numbers stores the record in `result` and closes the
// window; a field that is not a number brings the warning "Nhập số liệu sai
// rồi bạn!", owned by the main window, and leaves the dialog open as typed.
// There is no "HỦY": the window's close button leaves `result` empty. The
// constructor returns once the window has closed. GUI thread only; builds
// reach it through BuildUi::ask_road_params.
#pragma once

#include <optional>
#include <string>

#include "app/params_dialog.h"
#include "design/road_params.h"

namespace rc::app {

class RoadParamsDialog : public ParamsDialog {
 public:
  static constexpr const char* kClass = "RoadParamsDialog";
  // Paths of the parts below the toplevel (the entries are field_path(0)
  // and field_path(1)).
  static constexpr const char* kPosHeading = ".container.pos_heading";
  static constexpr const char* kCenterRadio = ".container.center";
  static constexpr const char* kEdgeRadio = ".container.edge";
  static constexpr const char* kModeHeading = ".container.mode_heading";
  static constexpr const char* kOptimizeRadio = ".container.optimize";
  static constexpr const char* kFollowRadio = ".container.follow";

  // parent: the main window, owner of the dialog and of its warning box.
  RoadParamsDialog(gui::Interp& tk, const std::string& parent);
  ~RoadParamsDialog();

  std::optional<design::RoadParams> result;

 private:
  struct Choice;
  void add_choice(int row, const Choice& choice, const std::string& var);

  std::string line_pos_;     // Tcl variable of the first choice
  std::string height_mode_;  // Tcl variable of the second choice
};

}  // namespace rc::app
