/*
 * Builds a modal form window and keeps the caller inside run() until that window is gone. The
 * constructor opens the toplevel and its content frame, add_entry() fills one grid row per call,
 * and run() adds the buttons and waits. A confirm click runs the caller's apply step, which can
 * read the entries through fields() and end in accept(), and only a true result destroys the
 * window.
 */
#include "app/params_dialog.h"

#include "app/style.h"
#include "gui/dialogs.h"

namespace rc::app {

// Widget names count from 1 while rows count from 0: row 0 gives ".container.e1" and
// ".container.l1".
std::string ParamsDialog::field_path(int row) { return std::string(kContainer) + ".e" + std::to_string(row + 1); }

std::string ParamsDialog::label_path(int row) { return std::string(kContainer) + ".l" + std::to_string(row + 1); }

ParamsDialog::ParamsDialog(gui::Interp& tk, const std::string& parent, const Shape& shape, design::ParamsForm form)
    : tk_(tk), shape_(shape), form_(std::move(form)) {
  // Held from before the toplevel exists until run() has seen it close.
  hold_.emplace();
  // Tk's root is "." itself, so it is dropped before joining; otherwise the path would start with
  // two dots.
  top_ = (parent == "." ? "" : parent) + "." + tk_.unique_name("params_dialog");
  tk_.call("toplevel", top_, "-class", shape_.window_class, "-background", style::WINDOW_BG);
  tk_.call("wm", "title", top_, form_.title);
  tk_.call("wm", "geometry", top_, std::to_string(shape_.width) + "x" + std::to_string(shape_.height));
  if (!shape_.resizable) tk_.call("wm", "resizable", top_, 0, 0);
  gui::make_modal(tk_, top_, parent);

  container_ = top_ + kContainer;
  tk_.call("ttk::frame", container_, "-style", style::FRAME_CARD);
  tk_.call("pack", container_, "-fill", "both", "-expand", 1, "-padx", 20, "-pady", 20);
}

ParamsDialog::~ParamsDialog() = default;

// Call it in row order, since fields() returns texts in call order. A row without a label or
// preset in the form throws std::out_of_range before any widget is made.
void ParamsDialog::add_entry(int row, const EntryLook& look) {
  const std::string& label_text = form_.labels.at(static_cast<size_t>(row));
  const std::string& preset = form_.presets.at(static_cast<size_t>(row));
  const std::string label = top_ + label_path(row);
  tk_.call("ttk::label", label, "-text", label_text, "-style", style::LABEL_CARD, "-font",
           look.label_font ? look.label_font : style::FONT_DEFAULT);
  tk_.call("grid", label, "-row", row, "-column", 0, "-sticky", "w", "-padx", look.padx, "-pady", look.pady);

  // The entry is entry_width pixels wide: a fixed-size frame around it.
  const std::string box = container_ + ".box" + std::to_string(row + 1);
  const std::string entry = top_ + field_path(row);
  tk_.call("ttk::frame", box, "-width", look.entry_width, "-height", 28, "-style", style::FRAME_CARD);
  // Without this the box would shrink or grow to the entry's own size and entry_width would have
  // no effect.
  tk_.call("pack", "propagate", box, 0);
  tk_.call("grid", box, "-row", row, "-column", 1, "-sticky", look.entry_sticky, "-padx",
           look.entry_pad.value_or(look.padx), "-pady", look.entry_pad.value_or(look.pady));
  // The entry is a child of the content frame, shown inside its box.
  tk_.call("ttk::entry", entry, "-font", style::FONT_DEFAULT);
  tk_.call("pack", entry, "-in", box, "-fill", "both", "-expand", 1);
  // Box and entry are siblings, so the entry must be above the box in stacking order to be
  // visible.
  tk_.call("raise", entry, box);
  tk_.call(entry, "insert", 0, preset);
  entries_.push_back(entry);
}

std::vector<std::string> ParamsDialog::fields() {
  std::vector<std::string> out;
  for (const std::string& e : entries_) out.push_back(tk_.call(e, "get").str());
  return out;
}

void ParamsDialog::warn() {
  gui::show_warning(tk_, shape_.warning_over_main_window ? "." : top_, form_.warning_title, form_.warning_text);
}

void ParamsDialog::run(const std::function<bool()>& apply) {
  const std::string buttons = top_ + ".buttons";
  tk_.call("ttk::frame", buttons);
  tk_.call("pack", buttons, "-fill", "x", "-pady", gui::Obj::list({shape_.strip_pady_top, shape_.strip_pady_bottom}));

  // Capturing apply by reference holds because run() does not return before the window has closed.
  // The existence check keeps a late click from reading destroyed entries.
  const gui::Command confirm = tk_.create_command(
      [this, &apply] {
        if (tk_.widget_exists(top_) && apply()) tk_.call("destroy", top_);
      },
      "params_confirm");
  const gui::Command cancel = tk_.create_command([this] { tk_.call("destroy", top_); }, "params_cancel");
  style::sized_button(tk_, buttons + ".confirm_box", "confirm", shape_.confirm_width, 28,
                      shape_.confirm_style ? shape_.confirm_style : style::BUTTON_CONFIRM, "XÁC NHẬN", confirm.name());
  // Packed to the right first, which puts a later cancel button on its left.
  tk_.call("pack", buttons + ".confirm_box", "-side", "right", "-padx", 20);
  if (shape_.cancel_width) {
    style::sized_button(tk_, buttons + ".cancel_box", "cancel", *shape_.cancel_width, 28,
                        shape_.cancel_style ? shape_.cancel_style : style::BUTTON_OUTLINE, "HỦY", cancel.name());
    tk_.call("pack", buttons + ".cancel_box", "-side", "right");
  }
  tk_.call("wm", "protocol", top_, "WM_DELETE_WINDOW", cancel.name());

  gui::wait_window(tk_, top_);
  hold_.reset();
}

}  // namespace rc::app
