// The road dialog's fields read into the road record: what is accepted and
// what the dialog refuses with its warning.
#include "design/road_params.h"

#include <gtest/gtest.h>

namespace rc::design {
namespace {

TEST(RoadParams, FormShowsTheDialogsTextsAndPresets) {
  const ParamsForm f = road_params_form();
  EXPECT_EQ(f.title, "Thiết kế Đường 3D ZELK");
  EXPECT_EQ(f.labels, (std::vector<std::string>{"Bề rộng nền đường (m):", "Tỷ lệ mái taluy (1:m):",
                                                "Line đã chọn là:", "Chế độ cao độ:"}));
  EXPECT_EQ(f.presets, (std::vector<std::string>{"4.0", "0.75", "center", "optimize"}));
  EXPECT_EQ(f.warning_title, "Lỗi");
  EXPECT_EQ(f.warning_text, "Nhập số liệu sai rồi bạn!");
  // The presets confirmed at once give the record's defaults.
  EXPECT_EQ(read_road_params(f.presets), RoadParams{});
}

TEST(RoadParams, FieldsReadByTheNumberRuleWithoutRange) {
  const struct {
    std::vector<std::string> fields;
    std::optional<RoadParams> expected;
  } cases[] = {
      {{"6", "1.5", "center", "optimize"}, RoadParams{6, 1.5, "center", "optimize"}},
      {{"4.0", "0.75", "edge", "follow"}, RoadParams{4, 0.75, "edge", "follow"}},
      {{" 2 ", "\t1e-1", "edge", "optimize"}, RoadParams{2, 0.1, "edge", "optimize"}},
      // No range: 0 and negative values pass.
      {{"-3", "0", "center", "follow"}, RoadParams{-3, 0, "center", "follow"}},
      // Refused: a decimal comma, an emptied entry, a unit, the words for
      // infinity and not-a-number.
      {{"4.0", "0,75", "center", "optimize"}, std::nullopt},
      {{"", "0.75", "center", "optimize"}, std::nullopt},
      {{"4 m", "0.75", "center", "optimize"}, std::nullopt},
      {{"inf", "0.75", "center", "optimize"}, std::nullopt},
      {{"4", "nan", "center", "optimize"}, std::nullopt},
      // Choices the dialog does not offer, and wrong counts of fields.
      {{"4", "0.75", "left", "optimize"}, std::nullopt},
      {{"4", "0.75", "center", "smooth"}, std::nullopt},
      {{"4", "0.75", "Center", "optimize"}, std::nullopt},
      {{"4", "0.75", "center"}, std::nullopt},
      {{"4", "0.75", "center", "optimize", "x"}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_road_params(c.fields), c.expected) << c.fields[0] << "," << c.fields[1];
  }
}

}  // namespace
}  // namespace rc::design
