// A whole build started from the step 2 window: its prompts answered in the
// real dialogs, its files in the project folder, the area list in the result
// table, and its two boxes in order.
#include <gtest/gtest.h>

#include <regex>

#include "app/step2_window.h"
#include "base/strings.h"
#include "cad/dxf_readers.h"
#include "step_fixture.h"

namespace rc::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using S2 = Step2Window;

// Drives one line build through the real windows and then checks everything it leaves behind. The
// helpers that answer the file dialog, the two prompts and the message boxes are installed before
// the confirm button is invoked, since the build meets them while the test is only pumping events.
// The parameters caught at launch supply the time mask and output folder, from which the expected
// file names are put together. Checks on files, table and log come after the build has ended, when
// nothing is still being written.
TEST_F(StepTest, LineBuildFromTheWindowWritesItsDrawingsAndReportAndFillsTheTable) {
  show_window();
  const fs::path kml = copy_fixture("parcels.kml");
  const fs::path heights = copy_fixture("heights.txt");
  std::vector<pipeline::BuildParams> launched;
  app.step_windows().set_launch_inspector([&](const pipeline::BuildParams& p) { launched.push_back(p); });

  const std::string win = open_step2(kml);
  ASSERT_FALSE(win.empty());
  ASSERT_EQ(windows_of_class(S2::kClass).size(), 1u);
  click_row(win + S2::kTree, 1);  // "Đường 1"
  tk.call(win + S2::mode_radio(1), "invoke");

  std::vector<std::string> prompts;
  std::vector<std::string> cursors;
  // The order matters: the heights file is chosen first, then the EPSG code, then the prefix. The
  // cursor is sampled at the EPSG prompt, while the build is under way.
  test::Steps answers(
      tk, {test::answer_file_dialog(tk, heights), answer_prompt("9210", &prompts, [&] { cursors.push_back(cursor()); }),
           answer_prompt("V1", &prompts)});
  test::BoxAnswerer boxes(tk, {});
  tk.call(win + S2::kConfirm, "invoke");
  ASSERT_TRUE(test::pump_until(
      tk, [&] { return boxes.seen().size() >= 3; }, 60s))
      << "boxes seen: " << boxes.seen().size() << "\n"
      << log_text();
  // Three boxes seen does not by itself say that the build is over, so the running count is
  // awaited as well.
  ASSERT_TRUE(test::pump_until(
      tk, [&] { return app.step_windows().running_builds() == 0; }, 20s));
  // The wait above accepts three or more boxes; this pause gives a surplus box time to open, so
  // that the exact count below means something.
  test::pump_for(tk, 150ms);

  EXPECT_TRUE(answers.done());
  EXPECT_EQ(prompts, (std::vector<std::string>{"Chọn hoặc nhập mã EPSG:", "Chọn hoặc nhập tiền tố dự án:"}));
  EXPECT_EQ(cursors, std::vector<std::string>{"watch"});
  EXPECT_EQ(cursor(), "");

  ASSERT_EQ(launched.size(), 1u);
  const pipeline::BuildParams& p = launched[0];
  EXPECT_EQ(p.mode, "line");
  // The mask joins the KML's stem, the row's name with its space turned into "_", and the time
  // mask, which is taken from the launch because it cannot be predicted.
  EXPECT_EQ(p.namemask, "parcels_Đường_1_" + p.timemask);
  // The mask is followed by one more "_" before the extension: "line_parcels_Đường_1_" + time mask
  // + "_.dxf".
  const std::string stem = "line_" + p.namemask + "_.dxf";

  // The profile's box naming its report, the build's own box naming the 3D
  // drawing, then the final item's box.
  const std::string report_name = "_LINE_REPORT_" + p.namemask + ".txt";
  ASSERT_EQ(boxes.seen().size(), 3u);
  EXPECT_EQ(boxes.seen()[0].title, "Hoàn thành");
  EXPECT_EQ(boxes.seen()[0].icon, "info");
  EXPECT_EQ(boxes.seen()[0].message, "Đã xuất báo cáo và bảng cao độ chi tiết!\nFile: " + report_name);
  EXPECT_EQ(boxes.seen()[1].title, "Thành công");
  EXPECT_EQ(boxes.seen()[1].icon, "info");
  EXPECT_EQ(boxes.seen()[1].message, "Đã xuất file báo cáo và 3D hoàn chỉnh!\nFile: 3D_Result_" + stem);
  EXPECT_EQ(boxes.seen()[2].title, "Thành công");
  EXPECT_EQ(boxes.seen()[2].message, "--- ĐÃ HOÀN THÀNH TÁC VỤ ---");

  const fs::path folder = base::path_from_utf8(p.output_folder);
  const std::string csv_name = "THONG_KE_SO_DO_V1_" + p.timemask + ".csv";
  // The whole folder is compared, so a leftover temporary file fails too. The names stand in byte
  // order: digits, then capitals, then "_".
  EXPECT_EQ(entries(folder), (std::vector<std::string>{"2D_Result_" + stem, "3D_Result_" + stem, csv_name,
                                                       report_name, "_PROFILE_" + p.namemask + ".png"}));

  // Both drawings pass ezdxf's audit and open in GDAL.
  for (const std::string& name : {"2D_Result_" + stem, "3D_Result_" + stem}) {
    SCOPED_TRACE(name);
    const test::Json summary = test::ezdxf_summary(folder / name);
    // A drawing that could not be read has no "errors" entry; stopping here shows the read error
    // instead of failing on the lookup below.
    ASSERT_TRUE(summary.contains("errors"))
        << (summary.contains("read_error") ? summary.at("read_error").get<std::string>() : "");
    EXPECT_EQ(summary.at("errors").size(), 0u) << test::audit_text(summary);
    const auto r = test::run_command({"ogrinfo", "-ro", "-so", (folder / name).string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
  }
  EXPECT_FALSE(test::ogr_features(folder / ("2D_Result_" + stem), true).empty());

  // The area list: one row per polygon or line, in file order; the point has
  // none. Each row stands in the statistics file too.
  const auto rows = table_rows(app.tree());
  ASSERT_EQ(rows.size(), 4u);
  // The last name is full of Tcl syntax and must reach the table as plain text, neither run nor
  // substituted.
  const std::vector<std::pair<std::string, std::string>> named = {
      {"Lô A", "Đồi chè"}, {"Đường 1", ""}, {"Lô B", ""}, {"Thửa [exec ls] $x {y}", ""}};
  const std::string csv = base::read_file(folder / csv_name);
  // The statistics file has to begin with the UTF-8 byte order mark.
  EXPECT_EQ(csv.rfind("\xEF\xBB\xBF", 0), 0u);
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(named[i].first);
    ASSERT_EQ(rows[i].size(), 5u);
    EXPECT_EQ(rows[i][0], std::to_string(i + 1));
    EXPECT_EQ(rows[i][1], "");
    EXPECT_EQ(rows[i][2], named[i].first);
    // Row 1 is the line and shows a length with one decimal, such as "123.4 m"; the polygons show
    // an area with two, such as "1.25 ha".
    const std::regex value(i == 1 ? "[0-9]+\\.[0-9] m" : "[0-9]+\\.[0-9]{2} (ha|m2)");
    EXPECT_TRUE(std::regex_match(rows[i][3], value)) << rows[i][3];
    EXPECT_EQ(rows[i][4], named[i].second);
    // The same formatted value must stand in the file, so table and statistics cannot round
    // differently.
    EXPECT_NE(csv.find(rows[i][3]), std::string::npos) << rows[i][3];
  }

  const std::string log = log_text();
  for (const std::string line :
       {"> Sử dụng mã EPSG: 9210\n", "> Tiền tố phiên bản: V1\n", "> --- ĐÃ HOÀN THÀNH TÁC VỤ ---\n"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }
  EXPECT_NE(log.find("> --- ĐÃ XUẤT BÁO CÁO PHÂN NHÓM: " + csv_name + " ---\n"), std::string::npos) << log;
  // An error raised inside a Tk callback does not surface as an exception in the test, so the
  // collected ones are checked here.
  EXPECT_TRUE(tk.background_errors().empty());
}

}  // namespace
}  // namespace rc::app
