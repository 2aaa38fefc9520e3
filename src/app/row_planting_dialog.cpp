/*
 * Lays out the planting form as a two-column grid, entries first and the colour row beneath them,
 * then hands over to run with apply as the confirm callback. The colour has no entry of its own:
 * current_color_ holds it, the button displays it, the chooser replaces it and apply copies it
 * into the form next to the typed texts. Entry texts stay in the widgets until apply collects them
 * with fields().
 */
#include "app/row_planting_dialog.h"

#include "app/style.h"
#include "gui/dialogs.h"

namespace rc::app {

namespace {

constexpr int kInputWidth = 150;
constexpr int kInputHeight = 28;
constexpr int kCellPadX = 10;
constexpr int kCellPadY = 8;
// Entry rows count from 0, so ten entries fill rows 0 to 9 and the colour takes row 10. If a field
// is added to kRowPlantingFields, this must grow too, or both would share a grid cell and the path
// label_path(10).
constexpr int kColorRow = 10;
const char* const kColorText = "#000000";
const char* const kColorHover = "#CCCCCC";

// The widget set's default button width.
constexpr int kButtonWidth = 140;

}  // namespace

RowPlantingParamsDialog::RowPlantingParamsDialog(gui::Interp& tk, const std::string& parent)
    : ParamsDialog(tk, parent,
                   {kClass, 600, 680, kButtonWidth, kButtonWidth, 20, 20, true, style::BUTTON_CONFIRM_GREEN,
                    style::BUTTON, true},
                   design::row_planting_params_form()) {
  // The inputs take the spare width, each against the right edge of its cell.
  tk_.call("grid", "columnconfigure", container_, 1, "-weight", 1);
  const EntryLook look{style::FONT_12, kCellPadX, kCellPadY, "e", kInputWidth};
  for (int row = 0; row < static_cast<int>(design::kRowPlantingFields.size()); ++row) add_entry(row, look);
  add_color_button(kColorRow);
  // Comes last, so that the entries and the colour button exist before apply can be called.
  run([this] { return apply(); });
}

void RowPlantingParamsDialog::add_color_button(int row) {
  const std::string label = top_ + label_path(row);
  tk_.call("ttk::label", label, "-text", design::kRowColorLabel, "-style", style::LABEL_CARD, "-font",
           style::FONT_12);
  tk_.call("grid", label, "-row", row, "-column", 0, "-sticky", "w", "-padx", kCellPadX, "-pady", kCellPadY);

  // The button is 150 pixels wide: a fixed-size frame around it.
  const std::string box = container_ + ".color_box";
  tk_.call("frame", box, "-width", kInputWidth, "-height", kInputHeight);
  // With propagation on, the frame would take the button's requested size and ignore the width and
  // height given above.
  tk_.call("pack", "propagate", box, 0);
  choose_ = tk_.create_command([this] { choose_color(); }, "planting_color");
  tk_.call("button", top_ + kColorButton, "-command", choose_.name(), "-foreground", kColorText, "-activeforeground",
           kColorText, "-activebackground", kColorHover, "-relief", "flat", "-borderwidth", 0, "-highlightthickness",
           0, "-font", style::FONT_DEFAULT);
  tk_.call("pack", top_ + kColorButton, "-fill", "both", "-expand", 1);
  tk_.call("grid", box, "-row", row, "-column", 1, "-sticky", "e", "-padx", kCellPadX, "-pady", kCellPadY);
  show_color();
}

void RowPlantingParamsDialog::show_color() {
  // One string serves as caption and as background, so it must be a colour Tk can parse; otherwise
  // configure raises an error.
  tk_.call(top_ + kColorButton, "configure", "-text", current_color_, "-background", current_color_);
}

void RowPlantingParamsDialog::choose_color() {
  // The chooser is not the planting dialog's child: it belongs to the main window.
  if (auto picked = gui::ask_color(tk_, ".", design::kRowColorChooserTitle, current_color_)) {
    current_color_ = *picked;
    // The dialog may have been closed while the chooser was open; configuring the destroyed button
    // would then raise a Tcl error.
    if (tk_.widget_exists(top_)) show_color();
  }
}

bool RowPlantingParamsDialog::apply() {
  design::RowPlantingForm form;
  const std::vector<std::string> typed = fields();
  // std::copy does not check the target, so fields() must return no more strings than form.texts
  // has places.
  std::copy(typed.begin(), typed.end(), form.texts.begin());
  form.color = current_color_;
  return accept(result, design::apply_row_planting_form(form));
}

}  // namespace rc::app
