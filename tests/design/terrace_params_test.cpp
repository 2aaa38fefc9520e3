// The terrace dialogs' fields: what counts as a number, what each dialog
// refuses, and what it shows before the user types.
#include "design/terrace_params.h"

#include <gtest/gtest.h>

namespace rc::design {
namespace {

// One filling of the contour dialog: fields holds the raw text, spacing first and flat ratio
// second, and name labels a failure.
struct FieldsCase {
  const char* name;
  std::vector<std::string> fields;
  std::optional<std::pair<double, double>> contour;  // nothing: refused
};

TEST(ContourParams, FieldsAreNumbersAndTheSpacingIsAboveZero) {
  // Only the spacing has a range check: a ratio of 1.5 or -0.2 passes, while a spacing of 0 or -1
  // is refused. -0.0 compares equal to zero, so it is refused too, but 5e-324, the smallest
  // positive double, must survive parsing. 1e400 exceeds the largest double, about 1.8e308, and is
  // refused like typed infinity.
  const FieldsCase cases[] = {
      {"presets", {"5.0", "0.7"}, std::pair{5.0, 0.7}},
      {"blanks_around", {"  2 ", "\t0.5 "}, std::pair{2.0, 0.5}},
      {"exponent_and_sign", {"+1e1", "-2E-1"}, std::pair{10.0, -0.2}},
      {"ratio_out_of_range_kept", {"1", "1.5"}, std::pair{1.0, 1.5}},
      {"ratio_zero_kept", {"1", "0"}, std::pair{1.0, 0.0}},
      {"smallest_spacing_above_zero", {"5e-324", "0.7"}, std::pair{5e-324, 0.7}},
      {"spacing_zero", {"0", "0.7"}, std::nullopt},
      {"spacing_negative_zero", {"-0.0", "0.7"}, std::nullopt},
      {"spacing_negative", {"-1", "0.7"}, std::nullopt},
      {"decimal_comma", {"0,5", "0.7"}, std::nullopt},
      {"empty", {"", "0.7"}, std::nullopt},
      {"unit", {"2m", "0.7"}, std::nullopt},
      {"infinity", {"inf", "0.7"}, std::nullopt},
      {"ratio_not_a_number", {"2", "nan"}, std::nullopt},
      {"overflow", {"1e400", "0.7"}, std::nullopt},
      {"too_few_fields", {"2"}, std::nullopt},
      {"too_many_fields", {"2", "0.7", "1"}, std::nullopt},
  };
  for (const FieldsCase& c : cases) {
    const auto got = read_contour_params(c.fields);
    // Acceptance must agree before the values are read; a case refused on both sides has nothing
    // to compare, so the loop moves on.
    ASSERT_EQ(got.has_value(), c.contour.has_value()) << c.name;
    if (!got) continue;
    // Exact equality: the parsed text must round to the same double as the literal in the table.
    EXPECT_EQ(got->spacing, c.contour->first) << c.name;
    EXPECT_EQ(got->flat_ratio, c.contour->second) << c.name;
  }
}

TEST(TerraceParams, FourNumbersOfAnySign) {
  // Feeding the form's own presets to the reader proves that a user who changes nothing gets
  // accepted values.
  const auto defaults = read_terrace_params(terrace_params_form().presets);
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->W_BENCH, 3.0);
  EXPECT_EQ(defaults->W_SLOPE_TARGET, 3.0);
  EXPECT_EQ(defaults->ANGLE_TARGET, 60.0);
  EXPECT_EQ(defaults->Z_OFFSET, 3.0);

  // Unlike the contour spacing, zero and negative numbers pass here, and blanks around a number
  // are ignored.
  const std::vector<std::string> signed_values = {"0", "-1.5", " 90 ", "1e-3"};
  const auto v = read_terrace_params(signed_values);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->W_BENCH, 0.0);
  EXPECT_EQ(v->W_SLOPE_TARGET, -1.5);
  EXPECT_EQ(v->ANGLE_TARGET, 90.0);
  EXPECT_EQ(v->Z_OFFSET, 0.001);

  // A unit sign, an empty field, a decimal comma, and one field too few or too many. Each list
  // keeps at least three entries because the failure message reads bad[0] to bad[2].
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"3.0", "3.0", "60°", "3.0"}, {"3.0", "", "60", "3.0"}, {"3,0", "3.0", "60", "3.0"},
           {"3.0", "3.0", "60"}, {"3.0", "3.0", "60", "3.0", "1"}}) {
    EXPECT_FALSE(read_terrace_params(bad)) << bad[0] << "|" << bad[1] << "|" << bad[2];
  }
}

TEST(ParamsForms, TitlesLabelsPresetsAndWarnings) {
  // Presets are text made from the arguments: a whole 5 gains a decimal as "5.0", while 0.5 and
  // 2.25 keep just the digits they need.
  const ParamsForm c = contour_params_form(5, 0.7);
  EXPECT_EQ(c.title, "Cài đặt thông số cắt tầng cố định");
  EXPECT_EQ(c.labels, (std::vector<std::string>{"Khoảng cách tầng (m):", "Tỷ lệ băng phẳng (0-1):"}));
  EXPECT_EQ(c.presets, (std::vector<std::string>{"5.0", "0.7"}));
  EXPECT_EQ(c.warning_title, "Lỗi");
  EXPECT_EQ(c.warning_text, "Vui lòng nhập số hợp lệ!");
  EXPECT_EQ(contour_params_form(0.5, 0.7).presets[0], "0.5");
  EXPECT_EQ(contour_params_form(2.25, 0.7).presets[0], "2.25");

  const ParamsForm t = terrace_params_form();
  EXPECT_EQ(t.title, "Cài đặt thông số San lấp thích ứng");
  EXPECT_EQ(t.labels, (std::vector<std::string>{"Bề rộng băng tối thiểu (m):", "Bề rộng Taluy tối thiểu (m):",
                                                "Góc nghiêng Taluy mục tiêu (độ):", "Offset Z hiển thị (m):"}));
  // Compared as text, so the angle has to read "60" and not "60.0".
  EXPECT_EQ(t.presets, (std::vector<std::string>{"3.0", "3.0", "60", "3.0"}));
  EXPECT_EQ(t.warning_title, "Lỗi nhập liệu");
  EXPECT_EQ(t.warning_text, "Vui lòng chỉ nhập số (ví dụ: 3.0)");
}

}  // namespace
}  // namespace rc::design
