// InputDialog: the plain prompt for one typed text (a prompt, one entry and
// the buttons "XÁC NHẬN" and "HỦY"). Step 1 asks for its spacing with it.
//
// The dialog is modal: it holds the application's grab and the modal gate
// (gui/modal.h), stays above its parent (which may itself be kept on top of
// other windows) and returns from its constructor once it has closed.
// Enter confirms, Escape cancels, and so do the buttons; the window's close
// button cancels. `result` then holds the entry's text exactly as typed (it
// may be empty), or nothing when the user cancelled. GUI thread only.
#pragma once

#include <optional>
#include <string>

#include "gui/tcl.h"

namespace rc::app {

class InputDialog {
 public:
  // Window class of the dialog's toplevel (to find it on screen) and the
  // paths of its parts below the toplevel.
  static constexpr const char* kClass = "InputDialog";
  static constexpr const char* kLabel = ".label";
  static constexpr const char* kEntry = ".entry_box.entry";
  static constexpr const char* kConfirm = ".buttons.confirm_box.confirm";
  static constexpr const char* kCancel = ".buttons.cancel_box.cancel";

  InputDialog(gui::Interp& tk, const std::string& parent, const std::string& title, const std::string& prompt);
  InputDialog(const InputDialog&) = delete;
  InputDialog& operator=(const InputDialog&) = delete;

  std::optional<std::string> result;

 private:
  void confirm();
  void cancel();

  gui::Interp& tk_;
  std::string top_;
};

}  // namespace rc::app
