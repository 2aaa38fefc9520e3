/*
 * Supplies the road dialog's texts and turns its four fields, taken in the same order, into a
 * record.
 */
#include "design/road_params.h"

namespace rc::design {

ParamsForm road_params_form() {
  return {"Thiết kế Đường 3D ZELK",
          {"Bề rộng nền đường (m):", "Tỷ lệ mái taluy (1:m):", "Line đã chọn là:", "Chế độ cao độ:"},
          {"4.0", "0.75", "center", "optimize"},
          "Lỗi",
          "Nhập số liệu sai rồi bạn!"};
}

std::optional<RoadParams> read_road_params(std::span<const std::string> fields) {
  // The count is checked first because the fields are then read by fixed index.
  if (fields.size() != 4) return std::nullopt;
  const std::optional<double> width = read_param_number(fields[0]);
  const std::optional<double> slope = read_param_number(fields[1]);
  const std::string& pos = fields[2];
  const std::string& mode = fields[3];
  if (!width || !slope) return std::nullopt;
  // Choices must match exactly, so "Center" is refused.
  if (pos != "center" && pos != "edge") return std::nullopt;
  if (mode != "optimize" && mode != "follow") return std::nullopt;
  return RoadParams{*width, *slope, pos, mode};
}

}  // namespace rc::design
