// ParamsDialog: the pattern of the build's parameter dialogs.
//
// A modal window over the main window (of fixed size unless its shape says
// otherwise): a content frame
// `container` (margin 20, filling the window) holding labels in column 0 and
// fields in column 1, and below it a button strip with "XÁC NHẬN" at its
// right end and, when the dialog has one, the outlined "HỦY" directly to its
// left. "XÁC NHẬN" runs the dialog's apply step, which either stores the
// result and closes the window or shows the dialog's warning box and leaves
// the window open with what the user typed. "HỦY" and the window's close
// button close it without a result. No key is bound and no field takes the
// keyboard focus.
//
// A dialog derives from it, builds its fields in its constructor, then calls
// run(), which returns once the window has closed. GUI thread only; builds
// reach the dialogs through BuildUi.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "design/params_form.h"
#include "gui/modal.h"
#include "gui/tcl.h"

namespace rc::app {

class ParamsDialog {
 public:
  // Paths of the parts below the toplevel.
  static constexpr const char* kContainer = ".container";
  static constexpr const char* kConfirm = ".buttons.confirm_box.confirm";
  static constexpr const char* kCancel = ".buttons.cancel_box.cancel";
  // Paths of the field and of the label in `row` (from 0) below the toplevel.
  static std::string field_path(int row);
  static std::string label_path(int row);

  ParamsDialog(const ParamsDialog&) = delete;
  ParamsDialog& operator=(const ParamsDialog&) = delete;

 protected:
  struct Shape {
    const char* window_class;
    int width;
    int height;
    int confirm_width;
    std::optional<int> cancel_width;  // nothing: the dialog has no "HỦY"
    int strip_pady_top = 0;            // space above the button strip
    int strip_pady_bottom = 20;
    bool resizable = false;
    const char* confirm_style = nullptr;  // nothing: the accent blue
    const char* cancel_style = nullptr;   // nothing: outlined
    // The warning box of a refused entry belongs to the main window rather
    // than to the dialog (it still shows above the dialog, which stays open).
    bool warning_over_main_window = false;
  };
  // How a labelled entry sits in its row.
  struct EntryLook {
    const char* label_font = nullptr;  // nothing: the default font
    int padx = 10;
    int pady = 10;
    const char* entry_sticky = "";  // "" centred in its cell, "e" against its right edge
    int entry_width = 120;
    std::optional<int> entry_pad = std::nullopt;  // gaps around the entry; nothing: padx and pady as the label
  };

  // Opens the toplevel (modal, transient for parent, not resizable unless the
  // shape says so, titled as the form says) with its content frame.
  ParamsDialog(gui::Interp& tk, const std::string& parent, const Shape& shape, design::ParamsForm form);
  ~ParamsDialog();

  // The form's label and an entry preset to its preset text in `row` of the
  // content frame.
  void add_entry(int row, const EntryLook& look);
  // The entries' texts as typed, in row order.
  std::vector<std::string> fields();
  // The apply step's end: stores a record read from the fields, or, when
  // they gave none, shows the form's warning box over the dialog.
  template <class Record>
  bool accept(std::optional<Record>& result, std::optional<Record> record) {
    if (!record) {
      warn();
      return false;
    }
    result = std::move(record);
    return true;
  }

  // Adds the button strip and waits until the window is closed. `apply` runs
  // on each "XÁC NHẬN" and returns true once it has stored the result.
  void run(const std::function<bool()>& apply);

  gui::Interp& tk_;
  std::string top_;
  std::string container_;

 private:
  void warn();

  Shape shape_;
  design::ParamsForm form_;
  std::vector<std::string> entries_;
  std::optional<gui::ModalHold> hold_;
};

}  // namespace rc::app
