// The planting parameters and the rules of their dialog,
// RowPlantingParamsDialog: the ten entries, the colour, and what confirming
// makes of them. The window itself lives with the program's other windows;
// the scripted user of the headless driver fills the same form, so both
// refuse and accept exactly the same entries.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/params_form.h"

namespace rc::design {

// The planting parameters of a build (the dialog's result, the build's
// p_row): one record for every parcel of the run.
struct RowPlantingParams {
  std::string plant = "...";  // plant variety, exactly as typed; only printed in the reports
  double angle = 0;           // row direction, degrees counter-clockwise from east-west
  double bed_width = 3.0;     // bed top width, m; 0 or less: no beds
  double center_dist = 3.0;   // bed centre to bed centre, m (row_spacing without beds)
  double row_spacing = 1.0;   // row to row, m; also the step without beds
  double plant_spacing = 3.0; // plant to plant along a row, m; carried, never used
  double edge_margin = 0.5;   // outer row to bed edge at least, m (0 without beds)
  double offset_border = 1.5; // set-back of the planted area from the parcel border, m
  double first_row_dist = 2.0;  // first bed centre (first row) beyond the set-back, m
  double kml_width = 2.0;     // line width of the rows in the KML overlay
  std::string kml_color = "#00FF00";  // row colour in the overlay, "#" and red, green, blue in hex

  bool has_beds() const { return bed_width > 0; }
  // The width of a bed that rows may take: bed_width - 2 x edge_margin.
  double usable_bed_width() const { return bed_width - 2 * edge_margin; }
};

// The dialog's texts.
inline constexpr const char* kRowPlantingTitle = "Cấu hình Phân luống & Hàng trồng";
inline constexpr const char* kRowColorLabel = "Màu hàng trồng (KML):";
inline constexpr const char* kRowColorChooserTitle = "Chọn màu hàng trồng";
inline constexpr const char* kDefaultRowColor = "#00FF00";
inline constexpr const char* kRowPlantingWarningTitle = "Lỗi";
inline constexpr const char* kRowPlantingWarning = "Vui lòng nhập số hợp lệ";

// One entry of the dialog, in row order: the record key it fills, its label
// and its preset text.
struct RowPlantingField {
  const char* key;
  const char* label;
  const char* preset;
};
inline constexpr std::array<RowPlantingField, 10> kRowPlantingFields = {{
    {"plant", "Giống cây trồng", "..."},
    {"angle", "Hướng hàng (độ so với Đông-Tây):", "0"},
    {"bed_width", "Bề rộng mặt luống (m) (0 = Không chia luống):", "3.0"},
    {"center_dist", "Khoảng cách Tim - Tim luống (m):", "3.0"},
    {"row_spacing", "Khoảng cách Hàng - Hàng (m):", "1.0"},
    {"plant_spacing", "Khoảng cách cây - cây trên hàng (m)", "3"},
    {"edge_margin", "Mép luống tối thiểu (hàng cách mép) (m):", "0.5"},
    {"offset_border", "Khoảng cách lùi biên lô (Offset biên) (m):", "1.5"},
    {"first_row_dist", "Hàng đầu tiên cách mép lô (m):", "2.0"},
    {"kml_width", "Độ dày nét vẽ (KML):", "2"},
}};

// The dialog's title, its ten entries' labels and presets, and its warning.
ParamsForm row_planting_params_form();

// The eleven labels in row order (the colour's last), one a line.
std::string row_planting_labels();

// What the open dialog holds: the ten entries' texts (the presets at first)
// and the chosen colour ("#00FF00" until one is picked).
struct RowPlantingForm {
  RowPlantingForm();
  std::array<std::string, 10> texts;
  std::string color = kDefaultRowColor;

  // Types value into the entry of key ("plant" ... "kml_width"), or picks
  // it as the colour for "kml_color". False for any other key.
  bool set(std::string_view key, std::string value);
};

// Confirming the dialog: the record, or nothing when the dialog refuses the
// entries (it then shows its warning, "Vui lòng nhập số hợp lệ", and stays
// open with the texts as typed).
//  - Every entry but the plant must read as a number (read_param_number:
//    blanks around it allowed, a point as the decimal separator, so "1,5" is
//    refused, and no words for infinity or not-a-number).
//  - Without beds (bed width 0 or less) the centre distance becomes the row
//    spacing and the edge margin 0, whatever was typed there.
//  - Entries that would make the layout endless or divide by zero are
//    refused: a row spacing of 0 or less where rows are spaced by it (without
//    beds, or beds with a usable width above 0) and a bed centre distance of 0
//    or less with beds. Elsewhere no range is checked.
std::optional<RowPlantingParams> apply_row_planting_form(const RowPlantingForm& form);

// The record as "key=value" texts in key order (numbers as the reports write
// them): how the headless driver shows what a build received.
std::vector<std::string> describe(const RowPlantingParams& p);

}  // namespace rc::design
