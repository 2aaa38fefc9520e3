/*
 * Asks for one line of text in a modal window whose whole life fits inside the constructor: it
 * builds the widgets, then waits until the window is destroyed. Confirming and cancelling both end
 * that wait by destroying the window, and only confirming stores a result first, so callers can
 * read the result as soon as construction returns.
 */
#include "app/input_dialog.h"

#include "app/style.h"
#include "gui/dialogs.h"
#include "gui/modal.h"

namespace rc::app {

InputDialog::InputDialog(gui::Interp& tk, const std::string& parent, const std::string& title,
                         const std::string& prompt)
    : tk_(tk) {
  // Held to the end of the constructor, so it covers the wait as well as the building.
  gui::ModalHold hold;
  // The root's path is already a dot, so it is dropped to avoid a double one: "." gives ".name",
  // while ".a" gives ".a.name".
  top_ = (parent == "." ? "" : parent) + "." + tk_.unique_name("input_dialog");

  tk_.call("toplevel", top_, "-class", kClass, "-background", style::WINDOW_BG, "-padx", 20, "-pady", 10);
  tk_.call("wm", "title", top_, title);
  tk_.call("wm", "resizable", top_, 0, 0);
  // The parent may be a window kept above all others: the prompt must not
  // open hidden behind it.
  tk_.call("wm", "attributes", top_, "-topmost", 1);

  tk_.call("ttk::label", top_ + kLabel, "-text", prompt, "-wraplength", 300, "-justify", "left");
  tk_.call("pack", top_ + kLabel, "-anchor", "w", "-fill", "x", "-pady", gui::Obj::list({10, 10}));

  // The entry is 300 pixels wide: a fixed-size frame around it.
  const std::string entry_box = top_ + ".entry_box";
  tk_.call("ttk::frame", entry_box, "-width", 300, "-height", 30);
  // Without this the frame would shrink to fit its content and lose its 300 by 30 size.
  tk_.call("pack", "propagate", entry_box, 0);
  tk_.call("ttk::entry", top_ + kEntry, "-font", style::FONT_DEFAULT);
  tk_.call("pack", top_ + kEntry, "-fill", "both", "-expand", 1);
  tk_.call("pack", entry_box, "-fill", "x", "-pady", gui::Obj::list({0, 20}));

  const std::string buttons = top_ + ".buttons";
  tk_.call("ttk::frame", buttons);
  tk_.call("pack", buttons, "-fill", "x", "-pady", gui::Obj::list({0, 10}));

  // The local names hide the methods, hence the explicit this in the lambdas. Both commands must
  // outlive the wait below, as the buttons and key bindings call them by name.
  const gui::Command confirm = tk_.create_command([this] { this->confirm(); }, "input_confirm");
  const gui::Command cancel = tk_.create_command([this] { this->cancel(); }, "input_cancel");
  style::sized_button(tk_, buttons + ".confirm_box", "confirm", 140, 30, style::BUTTON_CONFIRM, "XÁC NHẬN",
                      confirm.name());
  style::sized_button(tk_, buttons + ".cancel_box", "cancel", 140, 30, style::BUTTON_CONFIRM, "HỦY", cancel.name());
  tk_.call("pack", buttons + ".confirm_box", "-side", "left");
  tk_.call("pack", buttons + ".cancel_box", "-side", "right");

  tk_.call("wm", "protocol", top_, "WM_DELETE_WINDOW", cancel.name());
  tk_.call("bind", top_, "<Return>", confirm.name());
  // Tk reports the keypad's Enter as a separate key from Return.
  tk_.call("bind", top_, "<KP_Enter>", confirm.name());
  tk_.call("bind", top_, "<Escape>", cancel.name());

  gui::make_modal(tk_, top_, parent);
  tk_.call("focus", top_ + kEntry);
  // Button and key events are handled inside this call; once it returns, the widgets no longer
  // exist.
  gui::wait_window(tk_, top_);
}

void InputDialog::confirm() {
  // A second event may arrive after the window is gone, and reading a destroyed entry would raise
  // a Tcl error.
  if (!tk_.widget_exists(top_)) return;
  // Read before the destroy, which takes the entry with it. The text is kept as typed, even when
  // empty.
  result = tk_.call(top_ + kEntry, "get").str();
  tk_.call("destroy", top_);
}

void InputDialog::cancel() {
  if (!tk_.widget_exists(top_)) return;
  tk_.call("destroy", top_);
}

}  // namespace rc::app
