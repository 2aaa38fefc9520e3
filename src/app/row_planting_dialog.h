// RowPlantingParamsDialog: the planting parameters of a build in the
// "generate_straight_rows" mode: ten entries (plant variety, row direction,
// bed and row spacings, set-backs, the overlay's line width) and a colour
// button that opens Tk's colour chooser for the overlay's row colour.
//
// A ParamsDialog that the user may resize, with the dark green "XÁC NHẬN"
// and a filled "HỦY". Confirming reads the entries and the colour through
// design::apply_row_planting_form: refused entries show the warning box "Lỗi"
// / "Vui lòng nhập số hợp lệ", owned by the main window, and keep the dialog
// open as typed. "HỦY" and the window's close button leave `result` empty.
// GUI thread only; builds reach it through BuildUi::ask_row_planting_params.
#pragma once

#include <optional>
#include <string>

#include "app/params_dialog.h"
#include "design/planting_params.h"

namespace rc::app {

class RowPlantingParamsDialog : public ParamsDialog {
 public:
  static constexpr const char* kClass = "RowPlantingParamsDialog";
  // The colour button below the toplevel.
  static constexpr const char* kColorButton = ".container.color_box.color";

  RowPlantingParamsDialog(gui::Interp& tk, const std::string& parent);

  std::optional<design::RowPlantingParams> result;

 private:
  void add_color_button(int row);
  void choose_color();
  void show_color();
  bool apply();

  std::string current_color_ = design::kDefaultRowColor;
  gui::Command choose_;  // the colour button's command, alive as long as the dialog
};

}  // namespace rc::app
