// A contour-mode build started from the step 2 window: its questions, the
// interval prompt, the fixed terraces' dialog and the terrace box answered
// in the real windows, and its drawings and report in the project folder.
#include <gtest/gtest.h>

#include "app/step2_window.h"
#include "app/terrace_dialogs.h"
#include "base/strings.h"
#include "cad/dxf_readers.h"
#include "step_fixture.h"

namespace rc::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using S2 = Step2Window;

// Drives one whole contour build through the real windows and checks what it leaves behind. The
// answers are scripted before the confirm button is pressed: one queue serves the file dialog, the
// prompts and the terrace dialog, another the message boxes. The test then pumps Tk until five
// boxes have been seen and no build is running. The checks come after that: first the recorded
// prompts and boxes, then the folder named in the captured launch parameters, the 3D drawing and
// the log.
TEST_F(StepTest, ContourBuildFromTheWindowAsksThroughItsDialogsAndWritesTheTerraceReport) {
  show_window();
  const fs::path kml = copy_fixture("parcels.kml");
  const fs::path heights = copy_fixture("heights.txt");
  std::vector<pipeline::BuildParams> launched;
  // The test does not choose the output folder or the two masks, so it takes them from the
  // launched parameters to work out the file names it expects.
  app.step_windows().set_launch_inspector([&](const pipeline::BuildParams& p) { launched.push_back(p); });

  const std::string win = open_step2(kml);
  ASSERT_FALSE(win.empty());
  ASSERT_EQ(windows_of_class(S2::kClass).size(), 1u);
  click_row(win + S2::kTree, 0);  // "Lô A"
  tk.call(win + S2::mode_radio(0), "invoke");

  std::vector<std::string> prompts;
  std::string dialog_preset;
  // Answered strictly in this order. The 5 typed at the last prompt also arrives as the spacing
  // preset of the terrace dialog; typing 2 over it there lets the log checks tell the contour
  // interval from the terrace spacing.
  test::Steps answers(tk, {test::answer_file_dialog(tk, heights), answer_prompt("3405", &prompts),
                           answer_prompt("V1", &prompts), answer_prompt("5", &prompts), [&] {
                             const auto w = mapped_window_of_class(ContourParamsDialog::kClass);
                             if (!w) return false;
                             dialog_preset = tk.call(*w + ParamsDialog::field_path(0), "get").str();
                             tk.call(*w + ParamsDialog::field_path(0), "delete", 0, "end");
                             tk.call(*w + ParamsDialog::field_path(0), "insert", 0, "2");
                             tk.call(*w + ParamsDialog::kConfirm, "invoke");
                             return true;
                           }});
  // Mesh: yes; fixed terraces: yes; then the terrace box and the two boxes
  // of the end.
  test::BoxAnswerer boxes(tk, {"yes", "yes"});
  tk.call(win + S2::kConfirm, "invoke");
  ASSERT_TRUE(test::pump_until(tk, [&] { return boxes.seen().size() >= 5; }, 60s))
      << "boxes seen: " << boxes.seen().size() << "\n"
      << log_text();
  ASSERT_TRUE(test::pump_until(tk, [&] { return app.step_windows().running_builds() == 0; }, 20s));
  // Gives a stray sixth box time to appear, which the exact list of titles below would then catch.
  test::pump_for(tk, 150ms);

  EXPECT_TRUE(answers.done());
  EXPECT_EQ(prompts, (std::vector<std::string>{"Chọn hoặc nhập mã EPSG:", "Chọn hoặc nhập tiền tố dự án:",
                                               "Chọn hoặc nhập bước cho coutour ( tính bằng mét):"}));
  EXPECT_EQ(dialog_preset, "5.0");
  std::vector<std::string> titles;
  for (const auto& b : boxes.seen()) titles.push_back(b.title + "/" + b.icon);
  EXPECT_EQ(titles, (std::vector<std::string>{"Tùy chọn/question", "Tùy chọn/question", "Báo cáo/info",
                                              "Thành công/info", "Thành công/info"}));
  // Only the start is compared: rfind from position 0 gives 0 just when the message begins with
  // this text. The length that follows is left open.
  EXPECT_EQ(boxes.seen()[2].message.rfind("Đã tính toán xong!\n- Chênh cao: 80.0m\n- Tổng chiều dài băng: ", 0), 0u)
      << boxes.seen()[2].message;
  EXPECT_EQ(cursor(), "");

  ASSERT_EQ(launched.size(), 1u);
  const pipeline::BuildParams& p = launched[0];
  const fs::path folder = base::path_from_utf8(p.output_folder);
  const std::string stem = "contour_" + p.namemask + "_.dxf";
  // The whole listing is compared, so an extra file fails as much as an absent one. The row's name
  // "Lô A" has its space turned into an underscore in the report's name.
  EXPECT_EQ(entries(folder), (std::vector<std::string>{"2D_Result_" + stem, "3D_Result_" + stem,
                                                       "HYBRID_ORIGINAL_PLUS_" + p.namemask + ".kml",
                                                       "REPORT_contour_Lô_A.txt",
                                                       "THONG_KE_SO_DO_V1_" + p.timemask + ".csv",
                                                       "ZELK_3D_KML_" + p.namemask + ".kml"}));
  const test::Json summary = test::ezdxf_summary(folder / ("3D_Result_" + stem));
  ASSERT_TRUE(summary.contains("errors"));
  // Fixes count like errors: a drawing that needed repair on loading does not pass.
  EXPECT_EQ(summary.at("errors").size() + summary.at("fixes").size(), 0u) << test::audit_text(summary);
  const std::string log = log_text();
  // The ratio 0.7 was not typed in this test, so its line shows the dialog's preset reaching the
  // build next to the typed 2.0.
  for (const std::string& line : std::vector<std::string>{"> Đã thiết lập bước nhảy đồng mức: 5.0m\n",
                                 "> Lô A : Thông số cắt tầng: Khoảng cách=2.0m, Tỷ lệ phẳng=0.7\n",
                                 "> --- XUẤT KML THÀNH CÔNG: ZELK_3D_KML_" + p.namemask + ".kml ---\n",
                                 "> --- ĐÃ HOÀN THÀNH TÁC VỤ ---\n"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }
  EXPECT_TRUE(tk.background_errors().empty());
}

}  // namespace
}  // namespace rc::app
