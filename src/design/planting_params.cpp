/*
 * Builds the dialog's form from the field table and turns the typed texts into a planting record.
 * The table's order ties everything together: one index means the same entry in the presets, the
 * texts and the parsed numbers, so moving a row means moving the assignments too. A form starts
 * with the presets, set replaces texts without checking them, and apply_row_planting_form does all
 * the parsing and refusing.
 */
#include "design/planting_params.h"

#include "base/numtext.h"

namespace rc::design {

namespace {

// Whether the layout could run with these values: a sweep step and a row
// divisor above 0 wherever they are used.
bool layout_can_run(const RowPlantingParams& p) {
  if (!p.has_beds()) return p.row_spacing > 0;
  if (p.center_dist <= 0) return false;
  // A bed without usable width holds one centre row, so nothing divides by the spacing: width 1.0
  // with margin 0.5 leaves 0, and a row spacing of 0 passes.
  return p.usable_bed_width() <= 0 || p.row_spacing > 0;
}

}  // namespace

ParamsForm row_planting_params_form() {
  ParamsForm form{kRowPlantingTitle, {}, {}, kRowPlantingWarningTitle, kRowPlantingWarning};
  for (const RowPlantingField& f : kRowPlantingFields) {
    form.labels.emplace_back(f.label);
    form.presets.emplace_back(f.preset);
  }
  return form;
}

std::string row_planting_labels() {
  std::string out;
  for (const RowPlantingField& f : kRowPlantingFields) out += std::string(f.label) + "\n";
  return out + kRowColorLabel;
}

RowPlantingForm::RowPlantingForm() {
  for (size_t i = 0; i < texts.size(); ++i) texts[i] = kRowPlantingFields[i].preset;
}

bool RowPlantingForm::set(std::string_view key, std::string value) {
  if (key == "kml_color") {
    color = std::move(value);
    return true;
  }
  for (size_t i = 0; i < kRowPlantingFields.size(); ++i) {
    if (key == kRowPlantingFields[i].key) {
      texts[i] = std::move(value);
      return true;
    }
  }
  return false;
}

std::optional<RowPlantingParams> apply_row_planting_form(const RowPlantingForm& form) {
  std::array<double, 10> v{};
  // Entry 0 is the plant's free text, so parsing starts at 1 and v[0] stays unused.
  for (size_t i = 1; i < form.texts.size(); ++i) {
    const auto n = read_param_number(form.texts[i]);
    if (!n) return std::nullopt;
    v[i] = *n;
  }
  RowPlantingParams p;
  p.plant = form.texts[0];
  p.angle = v[1];
  p.bed_width = v[2];
  p.center_dist = v[3];
  p.row_spacing = v[4];
  p.plant_spacing = v[5];
  p.edge_margin = v[6];
  p.offset_border = v[7];
  p.first_row_dist = v[8];
  p.kml_width = v[9];
  p.kml_color = form.color;
  // This runs after parsing, so an unreadable edge margin refuses the form even without beds,
  // although its value would be replaced here.
  if (!p.has_beds()) {
    p.center_dist = p.row_spacing;
    p.edge_margin = 0;
  }
  if (!layout_can_run(p)) return std::nullopt;
  return p;
}

std::vector<std::string> describe(const RowPlantingParams& p) {
  using base::format_real;
  return {"plant=" + p.plant,
          "angle=" + format_real(p.angle),
          "bed_width=" + format_real(p.bed_width),
          "center_dist=" + format_real(p.center_dist),
          "row_spacing=" + format_real(p.row_spacing),
          "plant_spacing=" + format_real(p.plant_spacing),
          "edge_margin=" + format_real(p.edge_margin),
          "offset_border=" + format_real(p.offset_border),
          "first_row_dist=" + format_real(p.first_row_dist),
          "kml_width=" + format_real(p.kml_width),
          "kml_color=" + p.kml_color};
}

}  // namespace rc::design
