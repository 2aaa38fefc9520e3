#include "app/terrace_dialogs.h"

#include "app/style.h"

namespace rc::app {

ContourParamsDialog::ContourParamsDialog(gui::Interp& tk, const std::string& parent, double def_interval,
                                         double def_ratio)
    : ParamsDialog(tk, parent, {kClass, 400, 250, 100, 80}, design::contour_params_form(def_interval, def_ratio)) {
  // No column weights: the grid keeps its natural size in the top-left corner.
  const EntryLook look{nullptr, 10, 15, "", 120};
  add_entry(0, look);
  add_entry(1, look);
  run([this] { return accept(result, design::read_contour_params(fields())); });
}

TerraceParamsDialog::TerraceParamsDialog(gui::Interp& tk, const std::string& parent)
    : ParamsDialog(tk, parent, {kClass, 500, 350, 120, 100}, design::terrace_params_form()) {
  // The fields take the spare width, each entry against the right edge.
  tk_.call("grid", "columnconfigure", container_, 1, "-weight", 1);
  const EntryLook look{style::FONT_12, 10, 10, "e", 120};
  for (int row = 0; row < 4; ++row) add_entry(row, look);
  run([this] { return accept(result, design::read_terrace_params(fields())); });
}

}  // namespace rc::app
