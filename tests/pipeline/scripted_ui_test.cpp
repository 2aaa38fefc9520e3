// The scripted user's answers to the terrace dialogs.
#include "pipeline/scripted_ui.h"

#include <gtest/gtest.h>

namespace rc::pipeline {
namespace {

struct DialogCase {
  const char* name;
  std::vector<std::string> answers;
  std::optional<std::pair<double, double>> result;
  std::string answer_text;  // the recorded answer ("null" when cancelled)
  bool defaulted;
  int warnings;
};

TEST(ScriptedBuildUi, ContourDialogTakesItsFieldsFromOneAnswer) {
  const DialogCase cases[] = {
      {"typed", {"5,0.7"}, std::pair{5.0, 0.7}, "5,0.7", false, 0},
      {"blanks_around_fields", {" 2 , 0.5 "}, std::pair{2.0, 0.5}, "2,0.5", false, 0},
      {"presets", {"<default>"}, std::pair{1.0, 0.7}, "1.0,0.7", false, 0},
      {"run_out", {}, std::pair{1.0, 0.7}, "1.0,0.7", true, 0},
      {"cancelled", {"<cancel>"}, std::nullopt, "null", false, 0},
      {"refused_then_typed", {"0,0.7", "x,1", "", "3,1.5"}, std::pair{3.0, 1.5}, "3,1.5", false, 3},
      {"refused_then_run_out", {"-1,0.7"}, std::pair{1.0, 0.7}, "1.0,0.7", true, 1},
      {"refused_then_cancelled", {"1;0.7", "<cancel>"}, std::nullopt, "null", false, 1},
  };
  for (const DialogCase& c : cases) {
    ScriptedBuildUi ui(c.answers);
    const auto got = ui.ask_contour_params(1.0, 0.7);
    ASSERT_EQ(got.has_value(), c.result.has_value()) << c.name;
    if (got) {
      EXPECT_EQ(got->spacing, c.result->first) << c.name;
      EXPECT_EQ(got->flat_ratio, c.result->second) << c.name;
    }
    const auto events = ui.events();
    ASSERT_EQ(events.size(), static_cast<size_t>(c.warnings) + 1) << c.name;
    for (int i = 0; i < c.warnings; ++i) {
      EXPECT_EQ(events[static_cast<size_t>(i)].type, "warning_box") << c.name;
      EXPECT_EQ(events[static_cast<size_t>(i)].title, "Lỗi") << c.name;
      EXPECT_EQ(events[static_cast<size_t>(i)].text, "Vui lòng nhập số hợp lệ!") << c.name;
    }
    const std::string expected_json =
        R"({"type":"ask_contour_params","title":"Cài đặt thông số cắt tầng cố định","text":"Khoảng cách tầng (m):\nTỷ lệ băng phẳng (0-1):","values":["1.0","0.7"],"answer":)" +
        (c.answer_text == "null" ? std::string("null") : "\"" + c.answer_text + "\"") +
        (c.defaulted ? ",\"defaulted\":true}" : "}");
    EXPECT_EQ(to_json_line(events.back()), expected_json) << c.name;
  }
}

TEST(ScriptedBuildUi, TerraceDialogTakesFourFields) {
  ScriptedBuildUi ui({"3,3,60", "2.5,4,45,1", "<default>"});
  const auto first = ui.ask_terrace_params();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->W_BENCH, 2.5);
  EXPECT_EQ(first->W_SLOPE_TARGET, 4.0);
  EXPECT_EQ(first->ANGLE_TARGET, 45.0);
  EXPECT_EQ(first->Z_OFFSET, 1.0);
  const auto second = ui.ask_terrace_params();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->ANGLE_TARGET, 60.0);
  const auto events = ui.events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].type, "warning_box");
  EXPECT_EQ(events[0].title, "Lỗi nhập liệu");
  EXPECT_EQ(events[0].text, "Vui lòng chỉ nhập số (ví dụ: 3.0)");
  EXPECT_EQ(events[1].type, "ask_terrace_params");
  EXPECT_EQ(events[1].values, (std::vector<std::string>{"3.0", "3.0", "60", "3.0"}));
  EXPECT_EQ(events[1].answer, "2.5,4,45,1");
  EXPECT_EQ(events[2].answer, "3.0,3.0,60,3.0");
}

}  // namespace
}  // namespace rc::pipeline
