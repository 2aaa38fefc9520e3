/*
 * Holds the adaptive report to its exact bytes, to its file name and to what a failed write leaves
 * on disk. report_of supplies one fixed header and kHead is the text that header must produce, so
 * a value changed in one needs its line changed in the other. crlf joins the expected lines as the
 * report does. The sub-plot map is handed over by pointer and has to outlive the report. The text
 * tests compare with literals, while the write test compares the file with adaptive_report_text
 * itself.
 */
#include "pipeline/adaptive_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/files.h"
#include "support/test_support.h"

namespace rc::pipeline {
namespace {

FloorInfo floor_of(int idx, double z, double length, double h, double w, geo::XY a, geo::XY b) {
  FloorInfo f;
  f.floor_idx = idx;
  f.z = z;
  f.length = length;
  f.h = h;
  f.w = w;
  f.start_xy = a;
  f.end_xy = b;
  return f;
}

AdaptiveReport report_of(const AllPlotsData& plots) {
  AdaptiveReport r;
  r.map_name = "Khu đồi";
  r.name_b = "Đồi Chè 2";
  r.now = "05/01/2024 09:03:07";
  // The limits print as 89.06 and 61.07 and their difference, 27.9891, as 27.99. The area of
  // 25886.4 m2 is 2.58864 ha and prints as 2.5886.
  r.z_max = 89.064;
  r.z_min = 61.0749;
  r.area_2d = 25886.4;
  // Set apart from the map: the header says 3 whether plots holds two records or none.
  r.sub_plot_count = 3;
  r.W_BENCH = 3;
  r.ANGLE_TARGET = 60;
  r.total_terrace_length = 2189.085;
  r.all_plots_data = &plots;
  return r;
}

// Nothing follows the last line, so a report ending in a line break would fail the comparison.
std::string crlf(const std::vector<std::string>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) out += lines[i] + (i + 1 < lines.size() ? "\r\n" : "");
  return out;
}

const std::vector<std::string> kHead = {
    "--- BÁO CÁO KỸ THUẬT SAN LẤP THÍCH ỨNG PHÂN KHU (V6.4) ---",
    "SƠ ĐỒ: Khu đồi",
    "Khu: Đồi Chè 2 | NGÀY: 05/01/2024 09:03:07",
    std::string(60, '='),
    "",
    "1. THÔNG SỐ ĐỊA HÌNH TỔNG THỂ:",
    "- Cao độ: 89.06m -> 61.07m (Chênh: 27.99m)",
    "- Tổng diện tích khu vực: 2.5886 ha",
    "- Số lượng phân khu sinh ra theo thông số thích ứng địa hình: 3 phân khu",
    "",
    "2. THÔNG SỐ THIẾT KẾ SAN LẤP MỤC TIÊU:",
    "- Bề rộng băng yêu cầu: 3.0 m",
    "- Góc Taluy mục tiêu: 60.0°",
    "- Tổng chiều dài băng hình thành (toàn khu): 2189.09 m",
    std::string(60, '-'),
    "",
    "3. CHI TIẾT THEO TỪNG PHÂN KHU:",
};

TEST(AdaptiveReport, SectionsAndTablesLineForLine) {
  AllPlotsData plots;
  SubPlotRecord a;
  a.area = 8848.776;
  a.z_range = {89.064, 68.27};
  // Halves of the last digit fall either way, by the double actually stored: 85.455 prints 85.45
  // and 49.555 prints 49.55, but 55.545 prints 55.55. Rounding the decimal text instead would
  // break these rows.
  a.floors.push_back(floor_of(1, 85.455, 55.66, 2.7, 3.1, {49.555, 55.545}, {49.55, 55.55}));
  // Zero slope height and width print as 0.00 rather than blank, and -196.333 keeps its sign as
  // -196.33.
  a.floors.push_back(floor_of(12, 71.66, 232.34, 0, 0, {9.99, 74.95}, {-196.333, 56.69}));
  plots.emplace(0, a);
  SubPlotRecord b;  // index 2: the sub-plot 1 had no sample
  b.area = 1569.0;
  b.z_range = {71.3, 66.0};
  // A point wider than its column is written whole.
  b.floors.push_back(floor_of(1, 68.2, 40.04, 2.2, 0.5, {1234567890123.25, 2.5}, {1.0, 2.0}));
  // The section number is the map's key, not a running count, so [02] follows [00].
  plots.emplace(2, b);

  std::vector<std::string> want = kHead;
  const std::vector<std::string> body = {
      ">>> PHÂN KHU [00] <<<",
      " - Diện tích: 8848.78 m2 (0.8849 ha)",
      " - Phạm vi cao độ: 89.06m -> 68.27m",
      " - Số tầng băng: 2",
      " --------------------",
      "  Tầng     Cao độ     Dài(m)     H-Taluy âm W-Taluy âm Điểm đầu(X,Y)             Điểm cuối(X,Y)           ",
      "  1        85.45      55.7       2.70       3.10       49.55,55.55               49.55,55.55              ",
      "  12       71.66      232.3      0.00       0.00       9.99,74.95                -196.33,56.69            ",
      "",
      ">>> PHÂN KHU [02] <<<",
      " - Diện tích: 1569.00 m2 (0.1569 ha)",
      " - Phạm vi cao độ: 71.30m -> 66.00m",
      " - Số tầng băng: 1",
      " --------------------",
      "  Tầng     Cao độ     Dài(m)     H-Taluy âm W-Taluy âm Điểm đầu(X,Y)             Điểm cuối(X,Y)           ",
      "  1        68.20      40.0       2.20       0.50       1234567890123.25,2.50     1.00,2.00                ",
      "",
      std::string(60, '='),
      "--- KẾT THÚC BÁO CÁO ---",
  };
  want.insert(want.end(), body.begin(), body.end());
  EXPECT_EQ(adaptive_report_text(report_of(plots)), crlf(want));
}

TEST(AdaptiveReport, WithoutSubPlotRecordsOnlyTheGeneralSections) {
  // An empty map rather than a null pointer: the closing rule then follows the heading of section
  // 3 at once.
  const AllPlotsData none;
  std::vector<std::string> want = kHead;
  want.push_back(std::string(60, '='));
  want.push_back("--- KẾT THÚC BÁO CÁO ---");
  EXPECT_EQ(adaptive_report_text(report_of(none)), crlf(want));
}

// Every refused character becomes one underscore, with no merging of neighbours. "../.." turns
// into ".._..": the dots stay, but without the slash they no longer climb out of the folder.
TEST(AdaptiveReport, NameKeepsTheFeatureNameButWhatAFileNameCannotHold) {
  struct Case {
    const char* name;
    const char* want;
  };
  const Case cases[] = {
      {"Đồi Chè 2", "REPORT_ADAPTIVE_contour_Đồi Chè 2__wb-3.0-ws-3.0-A-60.0-ZO-3.0.txt"},
      {"A/B", "REPORT_ADAPTIVE_contour_A_B__wb-3.0-ws-3.0-A-60.0-ZO-3.0.txt"},
      {"<a>:\"b\"\\c|d?e*f\tg\x01h", "REPORT_ADAPTIVE_contour__a___b__c_d_e_f_g_h__wb-3.0-ws-3.0-A-60.0-ZO-3.0.txt"},
      {"../..", "REPORT_ADAPTIVE_contour_.._..__wb-3.0-ws-3.0-A-60.0-ZO-3.0.txt"},
  };
  for (const Case& c : cases) {
    // The suffix brings its own leading underscore and the function puts another before it, hence
    // the two in front of wb.
    EXPECT_EQ(adaptive_report_name("contour", c.name, "_wb-3.0-ws-3.0-A-60.0-ZO-3.0"), c.want) << c.name;
  }
}

TEST(AdaptiveReport, WrittenWholeOrNotAtAll) {
  const AllPlotsData none;
  const AdaptiveReport r = report_of(none);
  test::ScratchDir dir;
  write_adaptive_report(dir / "R.txt", r);
  // Read back as bytes, this also shows that the line ends were written unchanged.
  EXPECT_EQ(base::read_file(dir / "R.txt"), adaptive_report_text(r));

  // A folder where the report should go: the rename fails, nothing is left.
  std::filesystem::create_directory(dir / "busy.txt");
  EXPECT_THROW(write_adaptive_report(dir / "busy.txt", r), std::runtime_error);
  EXPECT_THROW(write_adaptive_report(dir / "missing" / "R.txt", r), std::runtime_error);
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
  // Directory iteration has no fixed order. The whole listing is compared so that a leftover
  // temporary file under any name would show.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"R.txt", "busy.txt"}));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "busy.txt"));
}

}  // namespace
}  // namespace rc::pipeline
