// SmartInputDialog: the shared prompt for one short text.
//
// A modal window with a prompt and an editable combo box offering a few
// usual answers (the first preset); "XÁC NHẬN" confirms a non-empty text,
// "HỦY" and the window's close button cancel. The constructor shows the
// dialog and returns once it has closed; `result` then holds the stripped,
// non-empty text, or nothing. No keys are bound (Enter does not confirm,
// Escape does not cancel). GUI thread only; builds reach it through
// BuildUi::ask_text.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "gui/tcl.h"

namespace rc::app {

class SmartInputDialog {
 public:
  // Window class of the dialog's toplevel (to find it on screen) and the
  // paths of its parts below the toplevel.
  static constexpr const char* kClass = "SmartInputDialog";
  static constexpr const char* kCombo = ".container.combo_box.combo";
  static constexpr const char* kLabel = ".container.label";
  static constexpr const char* kConfirm = ".buttons.confirm_box.confirm";
  static constexpr const char* kCancel = ".buttons.cancel_box.cancel";

  SmartInputDialog(gui::Interp& tk, const std::string& parent, const std::string& title,
                   const std::string& label_text, const std::vector<std::string>& default_values);

  // The confirm button's command: stores the stripped text and closes the
  // dialog; an empty text leaves it open.
  void on_confirm();

  std::optional<std::string> result;

 private:
  gui::Interp& tk_;
  std::string top_;
  std::string combo_;
};

}  // namespace rc::app
