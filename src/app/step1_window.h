// Step 1's selection window "Cấu hình rải điểm ": the features of the chosen
// KML in a table, the scatter mode, and "TIẾP TỤC", which asks for the
// spacing and runs the batch of sample-point files (input/step1.h) on the GUI
// thread.
//
// The window is not modal and keeps no grab; it stays on top of other
// windows. It stays open after the warning for an empty selection, a
// cancelled or empty spacing and a refused spacing; the batch closes it.
#pragma once

#include <string>
#include <vector>

#include "app/step_windows.h"

namespace rc::app {

class Step1Window : public StepWindow {
 public:
  // Window class of the toplevel and the paths of its parts below it.
  static constexpr const char* kClass = "Step1Window";
  static constexpr const char* kTitleLabel = ".title_label";
  static constexpr const char* kTree = ".tree_frame.lb_tree";
  static constexpr const char* kScrollbar = ".tree_frame.scrollbar";
  static constexpr const char* kModeLabel = ".mode_label";
  static constexpr const char* kGridRadio = ".rb_frame.grid";
  static constexpr const char* kLineRadio = ".rb_frame.line";
  static constexpr const char* kContinue = ".continue_box.continue";

  Step1Window(Ridgecraft& app, StepWindows& owner, std::string top, std::string kml_path,
              std::vector<geo::KmlFeature> features);
  ~Step1Window() override;

  // The command of "TIẾP TỤC".
  void confirm_step1();
  // The scatter mode the radio buttons hold: "grid" or "line".
  std::string mode();

 private:
  std::string kml_path_;
  std::vector<geo::KmlFeature> features_;
  std::string mode_var_;
};

}  // namespace rc::app
