/*
 * Builds the texts of the two terrace dialogs and turns the filled-in fields back into parameter
 * records. Rows are matched by position alone, so the labels and presets of a form must keep the
 * order in which its reader indexes the numbers.
 */
#include "design/terrace_params.h"

#include "base/numtext.h"

namespace rc::design {

ParamsForm contour_params_form(double def_interval, double def_ratio) {
  return {"Cài đặt thông số cắt tầng cố định",
          {"Khoảng cách tầng (m):", "Tỷ lệ băng phẳng (0-1):"},
          {base::format_real(def_interval), base::format_real(def_ratio)},
          "Lỗi",
          "Vui lòng nhập số hợp lệ!"};
}

ParamsForm terrace_params_form() {
  return {"Cài đặt thông số San lấp thích ứng",
          {"Bề rộng băng tối thiểu (m):", "Bề rộng Taluy tối thiểu (m):", "Góc nghiêng Taluy mục tiêu (độ):",
           "Offset Z hiển thị (m):"},
          {"3.0", "3.0", "60", "3.0"},
          "Lỗi nhập liệu",
          "Vui lòng chỉ nhập số (ví dụ: 3.0)"};
}

namespace {

// Every field as a number, or nothing when one is not.
std::optional<std::vector<double>> read_numbers(std::span<const std::string> fields, size_t count) {
  // Checked first, so that callers may index the result up to count - 1 without a test of their
  // own.
  if (fields.size() != count) return std::nullopt;
  std::vector<double> out;
  for (const std::string& f : fields) {
    const std::optional<double> v = read_param_number(f);
    if (!v) return std::nullopt;
    out.push_back(*v);
  }
  return out;
}

}  // namespace

std::optional<ContourParams> read_contour_params(std::span<const std::string> fields) {
  const auto v = read_numbers(fields, 2);
  // Written as a negated comparison so that NaN is refused too: NaN > 0 is false, just as 0 > 0
  // is.
  if (!v || !((*v)[0] > 0)) return std::nullopt;
  return ContourParams{(*v)[0], (*v)[1]};
}

std::optional<TerraceParams> read_terrace_params(std::span<const std::string> fields) {
  const auto v = read_numbers(fields, 4);
  if (!v) return std::nullopt;
  // Filled by position, so reordering the members of TerraceParams would silently swap values.
  return TerraceParams{(*v)[0], (*v)[1], (*v)[2], (*v)[3]};
}

}  // namespace rc::design
