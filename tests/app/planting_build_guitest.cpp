// A planting build started from the step 2 window, its dialog answered in
// the real window: after the closing box, the KML overlay's log lines, an
// error box when the user's KML went bad while the build ran, and the final
// box. A modal box left open fails the test through the fixture's watchdog.
#include <gtest/gtest.h>

#include "app/row_planting_dialog.h"
#include "app/step2_window.h"
#include "base/files.h"
#include "base/strings.h"
#include "step_fixture.h"

namespace rc::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using S2 = Step2Window;

const char* const kFinal = "--- ĐÃ HOÀN THÀNH TÁC VỤ ---";

class PlantingBuildTest : public StepTest {
 protected:
  // Runs a planting build of "Lô A" from the step 2 window. While the
  // planting dialog is open, `meanwhile` may change the user's KML (the
  // build has read it by then). Returns the project folder.
  fs::path build(const std::function<void(const fs::path& kml)>& meanwhile, size_t boxes_expected) {
    show_window();
    kml_ = copy_fixture("parcels.kml");
    std::vector<pipeline::BuildParams> launched;
    app.step_windows().set_launch_inspector([&](const pipeline::BuildParams& p) { launched.push_back(p); });

    const std::string win = open_step2(kml_);
    EXPECT_FALSE(win.empty());
    if (win.empty()) return {};
    click_row(win + S2::kTree, 0);  // "Lô A"
    tk.call(win + S2::mode_radio(4), "invoke");

    test::Steps answers(tk, {answer_prompt("3405"), answer_prompt("V1"), [&] {
                               const auto w = mapped_window_of_class(RowPlantingParamsDialog::kClass);
                               if (!w) return false;
                               if (meanwhile) meanwhile(kml_);
                               for (const auto& [row, text] : typed_) {
                                 tk.call(*w + RowPlantingParamsDialog::field_path(row), "delete", 0, "end");
                                 tk.call(*w + RowPlantingParamsDialog::field_path(row), "insert", 0, text);
                               }
                               tk.call(*w + RowPlantingParamsDialog::kConfirm, "invoke");
                               return true;
                             }});
    boxes_ = std::make_unique<test::BoxAnswerer>(tk, std::vector<std::string>{});
    tk.call(win + S2::kConfirm, "invoke");
    EXPECT_TRUE(test::pump_until(tk, [&] { return boxes_->seen().size() >= boxes_expected; }, 60s))
        << "boxes seen: " << boxes_->seen().size() << "\n"
        << log_text();
    EXPECT_TRUE(test::pump_until(tk, [&] { return app.step_windows().running_builds() == 0; }, 20s));
    test::pump_for(tk, 150ms);
    EXPECT_TRUE(answers.done());
    EXPECT_EQ(launched.size(), 1u);
    if (launched.size() != 1) return {};
    namemask_ = launched[0].namemask;
    return base::path_from_utf8(launched[0].output_folder);
  }

  // Each box seen: its title and icon, then its text up to the first line
  // break.
  std::vector<std::string> box_titles() const {
    std::vector<std::string> out;
    for (const auto& b : boxes_->seen()) out.push_back(b.title + "/" + b.icon + "/" + b.message.substr(0, b.message.find('\n')));
    return out;
  }
  std::string overlay_name() const { return "ZELK_3D_KML_" + namemask_ + ".kml"; }
  std::string hybrid_name() const { return "HYBRID_ORIGINAL_PLUS_" + namemask_ + ".kml"; }

  // The overlay's lines of the log view, in order.
  std::vector<std::string> overlay_log_lines() {
    std::vector<std::string> out;
    bool in = false;
    for (const std::string& line : base::split(log_text(), "\n")) {
      if (line == "> Đang khởi tạo KML thực địa từ dữ liệu băng thích ứng cho đa đối tượng...") in = true;
      if (in && !line.empty()) out.push_back(line);
    }
    return out;
  }

  fs::path kml_;
  std::string namemask_;
  std::vector<std::pair<int, std::string>> typed_;  // typed over the dialog's entries: row, text
  std::unique_ptr<test::BoxAnswerer> boxes_;
};

const std::string kClosingBox = "Thành công/info/Đã xuất file báo cáo và 3D hoàn chỉnh!";

TEST_F(PlantingBuildTest, EndsWithTheOverlayLinesAfterTheClosingBoxThenTheFinalBox) {
  const fs::path folder = build({}, 2);
  EXPECT_EQ(box_titles(), (std::vector<std::string>{kClosingBox, std::string("Thành công/info/") + kFinal}));
  EXPECT_EQ(overlay_log_lines(),
            (std::vector<std::string>{"> Đang khởi tạo KML thực địa từ dữ liệu băng thích ứng cho đa đối tượng...",
                                      "> Đã tích hợp xong KML cho 1 lô đất.",
                                      "> Đang sao chép và trộn dữ liệu vào nền KML gốc...",
                                      "> --- XUẤT KML HYBRID THÀNH CÔNG: " + hybrid_name() + " ---",
                                      "> --- XUẤT KML THÀNH CÔNG: " + overlay_name() + " ---", "> " + std::string(kFinal)}));
  EXPECT_EQ(cursor(), "");
  // The merged copy: the user's KML whole, the rows at the end of its Document.
  const std::string hybrid = base::read_file(folder / base::path_from_utf8(hybrid_name()));
  EXPECT_NE(hybrid.find("<name>Thửa [exec ls] $x {y}</name>"), std::string::npos);
  EXPECT_NE(hybrid.find("<name>QUY HOẠCH MỚI</name>"), std::string::npos);
  EXPECT_NE(hybrid.find("<Style id=\"style_rows_Lô_A\">"), std::string::npos);
  EXPECT_NE(base::read_file(folder / base::path_from_utf8(overlay_name())).find("<name>L1-H1</name>"),
            std::string::npos);
  EXPECT_TRUE(tk.background_errors().empty());
}

// Its only parcel refused (rows 0.0001 m apart, no beds): the parcel's error
// box, then a second error box saying nothing was built and why, never a
// "Thành công" box; the cursor comes back and the empty project folder goes.
TEST_F(PlantingBuildTest, AParcelRefusedWholeEndsInAnErrorBoxNotInSuccess) {
  typed_ = {{2, "0"}, {4, "0.0001"}};  // bed_width, row_spacing
  const fs::path folder = build({}, 2);
  ASSERT_EQ(boxes_->seen().size(), 2u) << log_text();
  const std::string refusal = "Lỗi phân luống cho Lô A: khoảng cách hàng 0.0001 m quá nhỏ so với lô";
  EXPECT_EQ(boxes_->seen()[0].title, "Lỗi");
  EXPECT_EQ(boxes_->seen()[0].message.rfind(refusal, 0), 0u) << boxes_->seen()[0].message;
  EXPECT_EQ(boxes_->seen()[1].title, "Lỗi");
  EXPECT_EQ(boxes_->seen()[1].icon, "error");
  EXPECT_EQ(boxes_->seen()[1].message,
            "Không dựng được đối tượng nào trong các đối tượng đã chọn, nên không có bản vẽ nào được lưu. Lỗi đầu tiên: " +
                boxes_->seen()[0].message);
  EXPECT_EQ(log_text().find("Thành công"), std::string::npos) << log_text();
  EXPECT_EQ(cursor(), "");
  EXPECT_FALSE(folder.empty());
  EXPECT_FALSE(fs::exists(folder));
}

// The KML removed while the build runs: no copy can be made, which the log
// says; the overlay is still written and the build ends as usual.
TEST_F(PlantingBuildTest, InputRemovedMidBuildIsLoggedAndTheBuildStillEnds) {
  const fs::path folder = build([](const fs::path& kml) { fs::remove(kml); }, 2);
  EXPECT_EQ(box_titles(), (std::vector<std::string>{kClosingBox, std::string("Thành công/info/") + kFinal}));
  EXPECT_EQ(overlay_log_lines(),
            (std::vector<std::string>{"> Đang khởi tạo KML thực địa từ dữ liệu băng thích ứng cho đa đối tượng...",
                                      "> Đã tích hợp xong KML cho 1 lô đất.",
                                      "> Không tìm thấy file gốc để sao chép bản Hybrid.",
                                      "> --- XUẤT KML THÀNH CÔNG: " + overlay_name() + " ---", "> " + std::string(kFinal)}));
  EXPECT_TRUE(fs::exists(folder / base::path_from_utf8(overlay_name())));
  EXPECT_FALSE(fs::exists(folder / base::path_from_utf8(hybrid_name())));
  EXPECT_EQ(cursor(), "");
}

// The KML cut short while the build runs: the export's error box, then the
// final box; the copy stays the user's bytes as they are.
TEST_F(PlantingBuildTest, InputBrokenMidBuildShowsTheExportErrorThenTheFinalBox) {
  std::string broken;
  const fs::path folder = build(
      [&](const fs::path& kml) {
        broken = base::read_file(kml).substr(0, 300);
        base::write_file_atomic(kml, broken);
      },
      3);
  ASSERT_EQ(boxes_->seen().size(), 3u) << log_text();
  EXPECT_EQ(box_titles()[0], kClosingBox);
  EXPECT_EQ(boxes_->seen()[1].title, "Lỗi");
  EXPECT_EQ(boxes_->seen()[1].icon, "error");
  EXPECT_EQ(boxes_->seen()[1].message.rfind("Lỗi xuất KML: ", 0), 0u) << boxes_->seen()[1].message;
  EXPECT_EQ(box_titles()[2], std::string("Thành công/info/") + kFinal);
  const auto lines = overlay_log_lines();
  ASSERT_EQ(lines.size(), 5u) << log_text();
  EXPECT_EQ(lines[2], "> Đang sao chép và trộn dữ liệu vào nền KML gốc...");
  EXPECT_EQ(lines[3], "> " + boxes_->seen()[1].message);
  EXPECT_EQ(lines[4], "> " + std::string(kFinal));
  EXPECT_EQ(base::read_file(folder / base::path_from_utf8(hybrid_name())), broken);
  EXPECT_TRUE(fs::exists(folder / base::path_from_utf8(overlay_name())));
  EXPECT_EQ(cursor(), "");
}

}  // namespace
}  // namespace rc::app
