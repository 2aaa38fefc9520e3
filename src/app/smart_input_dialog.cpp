/*
 * Asks for one text and blocks until the answer is in: the constructor builds the window, connects
 * the buttons and then sits in wait_window until top_ is destroyed. Both the confirm and the
 * cancel command end by destroying top_. Since on_confirm alone writes result, and does so first,
 * the caller tells a confirmed text from a cancelled prompt by whether result is set.
 */
#include "app/smart_input_dialog.h"

#include "app/style.h"
#include "base/strings.h"
#include "gui/dialogs.h"
#include "gui/modal.h"

namespace rc::app {

SmartInputDialog::SmartInputDialog(gui::Interp& tk, const std::string& parent, const std::string& title,
                                   const std::string& label_text, const std::vector<std::string>& default_values)
    : tk_(tk) {
  // Lives until the constructor returns, so it spans the building of the window as well as the
  // wait.
  gui::ModalHold hold;
  // Tk's root is already a dot: "." must add nothing, or the path would start with two dots. A
  // parent ".a" gives ".a." plus the unique name.
  top_ = (parent == "." ? "" : parent) + "." + tk_.unique_name("smart_input");
  combo_ = top_ + kCombo;

  tk_.call("toplevel", top_, "-class", kClass, "-background", style::WINDOW_BG);
  tk_.call("wm", "title", top_, title);
  tk_.call("wm", "geometry", top_, "400x220");
  make_modal(tk_, top_, parent);
  tk_.call("wm", "resizable", top_, 0, 0);

  const std::string container = top_ + ".container";
  tk_.call("ttk::frame", container, "-style", style::FRAME_CARD);
  tk_.call("pack", container, "-fill", "both", "-expand", 1, "-padx", 20, "-pady", 20);
  const std::string label = top_ + kLabel;
  // Long prompts wrap instead of being cut off at the dialog's fixed width.
  tk_.call("ttk::label", label, "-text", label_text, "-font", style::FONT_DIALOG_LABEL, "-style", style::LABEL_CARD,
           "-wraplength", 340, "-justify", "center");
  tk_.call("pack", label, "-pady", gui::Obj::list({10, 5}));

  // The combo box is 300 pixels wide: a fixed-size frame around it.
  const std::string combo_box = container + ".combo_box";
  tk_.call("ttk::frame", combo_box, "-width", 300, "-height", 28, "-style", style::FRAME_CARD);
  tk_.call("pack", "propagate", combo_box, 0);
  tk_.call("ttk::combobox", combo_, "-values", gui::Obj::list(default_values), "-font", style::FONT_DEFAULT);
  tk_.call("pack", combo_, "-fill", "both", "-expand", 1);
  tk_.call("pack", combo_box, "-pady", 10);
  // With no presets the box starts blank; front() on an empty vector would be undefined.
  if (!default_values.empty()) tk_.call(combo_, "set", default_values.front());

  const std::string buttons = top_ + ".buttons";
  tk_.call("ttk::frame", buttons);
  tk_.call("pack", buttons, "-fill", "x", "-pady", gui::Obj::list({0, 20}));

  // Both commands are locals, yet they outlast the buttons that call them, because the constructor
  // does not return before the window has gone.
  const gui::Command confirm = tk_.create_command([this] { on_confirm(); }, "smart_confirm");
  const gui::Command cancel = tk_.create_command([this] { tk_.call("destroy", top_); }, "smart_cancel");
  style::sized_button(tk_, buttons + ".confirm_box", "confirm", 120, 28, style::BUTTON_CONFIRM, "XÁC NHẬN",
                      confirm.name());
  tk_.call("pack", buttons + ".confirm_box", "-side", "right", "-padx", 20);
  style::sized_button(tk_, buttons + ".cancel_box", "cancel", 100, 28, style::BUTTON_OUTLINE, "HỦY", cancel.name());
  tk_.call("pack", buttons + ".cancel_box", "-side", "right");
  tk_.call("wm", "protocol", top_, "WM_DELETE_WINDOW", cancel.name());

  gui::wait_window(tk_, top_);
}

void SmartInputDialog::on_confirm() {
  // The text must be read before the window is destroyed, as the combo box goes with it. " 5 " is
  // stored as "5", while blanks alone strip to nothing and leave the dialog open.
  const std::string text(base::strip(tk_.call(combo_, "get").str()));
  if (text.empty()) return;
  result = text;
  tk_.call("destroy", top_);
}

}  // namespace rc::app
