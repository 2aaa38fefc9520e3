#include "app/terrace_dialogs.h"

#include "app/style.h"

namespace rc::app {

ContourParamsDialog::ContourParamsDialog(gui::Interp& tk, const std::string& parent, double def_interval,
                                         double def_ratio)
    : ParamsDialog(tk, parent, {kClass, design::contour_params_form(def_interval, def_ratio).title, 400, 250, 100, 80}) {
  const design::ParamsForm form = design::contour_params_form(def_interval, def_ratio);
  const EntryLook look{nullptr, 10, 15, "", 120};
  e1_ = add_entry(0, form.labels[0], form.presets[0], look);
  e2_ = add_entry(1, form.labels[1], form.presets[1], look);
  run([this] { return apply(); });
}

bool ContourParamsDialog::apply() {
  const design::ParamsForm form = design::contour_params_form(0, 0);
  const std::string fields[] = {entry_text(e1_), entry_text(e2_)};
  const auto params = design::read_contour_params(fields);
  if (!params) {
    warn(form.warning_title, form.warning_text);
    return false;
  }
  result = params;
  return true;
}

TerraceParamsDialog::TerraceParamsDialog(gui::Interp& tk, const std::string& parent)
    : ParamsDialog(tk, parent, {kClass, design::terrace_params_form().title, 500, 350, 120, 100}) {
  const design::ParamsForm form = design::terrace_params_form();
  // The fields take the spare width, each entry against the right edge.
  tk_.call("grid", "columnconfigure", container_, 1, "-weight", 1);
  const EntryLook look{style::FONT_12, 10, 10, "e", 120};
  for (size_t i = 0; i < form.labels.size(); ++i) {
    entries_.push_back(add_entry(static_cast<int>(i), form.labels[i], form.presets[i], look));
  }
  run([this] { return apply(); });
}

bool TerraceParamsDialog::apply() {
  const design::ParamsForm form = design::terrace_params_form();
  std::vector<std::string> fields;
  for (const std::string& e : entries_) fields.push_back(entry_text(e));
  const auto params = design::read_terrace_params(fields);
  if (!params) {
    warn(form.warning_title, form.warning_text);
    return false;
  }
  result = params;
  return true;
}

}  // namespace rc::app
