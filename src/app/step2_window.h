// Step 2's selection window "Cấu hình Dựng 3D ": the features of the chosen
// KML in a table, the five build modes, and "XÁC NHẬN DỰNG 3D", which closes
// the window, asks for the elevation file (except in the planting mode) and
// launches the build (input/step2.h).
//
// The window is not modal and keeps no grab; it stays on top of other
// windows. With nothing selected the confirm button only logs and the window
// stays open.
#pragma once

#include <string>
#include <vector>

#include "app/step_windows.h"

namespace rc::app {

class Step2Window : public StepWindow {
 public:
  // Window class of the toplevel and the paths of its parts below it.
  static constexpr const char* kClass = "Step2Window";
  static constexpr const char* kTitleLabel = ".title_label";
  static constexpr const char* kTree = ".tree_frame.lb_tree";
  static constexpr const char* kScrollbar = ".tree_frame.scroll";
  static constexpr const char* kModeLabel = ".mode_label";
  static constexpr const char* kModeFrame = ".mode_frame";
  static constexpr const char* kConfirm = ".confirm";
  // The radio button of the mode at position i (0 to 4) of input::kBuildModes.
  static std::string mode_radio(int i) { return std::string(kModeFrame) + ".mode" + std::to_string(i); }

  Step2Window(Ridgecraft& app, StepWindows& owner, std::string top, std::string timemask, std::string kml_path,
              std::vector<geo::KmlFeature> features);
  ~Step2Window() override;

  // The command of "XÁC NHẬN DỰNG 3D".
  void confirm_build();
  // The build mode the radio buttons hold.
  std::string build_mode();

 private:
  std::string timemask_;
  std::string kml_path_;
  std::vector<geo::KmlFeature> features_;
  std::string mode_var_;
};

}  // namespace rc::app
