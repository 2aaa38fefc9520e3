// The longitudinal profile: its numbers, its report byte for byte, its 3D
// polyline read back with ezdxf, its chart read back with GDAL, and the ways
// the step and the build end early.
#include "pipeline/line_profile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>

#include "base/strings.h"
#include "base/unicode.h"
#include "pipeline/line_report.h"
#include "pipeline/mode_fixture.h"
#include "support/test_support.h"

namespace rc::test {
namespace {

namespace fs = std::filesystem;

const std::string kNamemask = "Khu_đồi_Site_2024-05-01-101500";
const std::string kLayer = "3D-LINE_3D_" + kNamemask;
const std::string kReport = "_LINE_REPORT_" + kNamemask + ".txt";
const std::string kChart = "_PROFILE_" + kNamemask + ".png";

// Terrain rising 1 m per metre eastwards: heights along the x axis are
// exact.
double ramp(double x, double) { return 100 + x; }

std::string report_of(const ModeRun& run) { return base::read_file(run.dir / kReport); }

TEST(ProfileStats, LengthsHeightsAndTheGradientOfTheHeightRange) {
  const struct {
    const char* name;
    std::vector<geo::XYZ> pts;
    double total_3d, plan, z_max, z_min, end_diff, gradient;
    std::vector<double> distances;
  } cases[] = {
      // Climbs 10 m and comes back: no end-to-end difference, but the range
      // of 10 m over 10 m of plan is a gradient of 100 %.
      {"up and down", {{0, 0, 100}, {5, 0, 110}, {10, 0, 100}}, 2 * std::sqrt(125.0), 10, 110, 100, 0, 100, {0, 5, 10}},
      {"coinciding", {{1, 1, 5}, {1, 1, 5}}, 0, 0, 5, 5, 0, 0, {0, 0}},
      {"steps in both axes", {{0, 0, 3}, {3, 4, 3}, {3, 4, 15}}, 5 + 12, 5, 15, 3, 12, 240, {0, 5, 5}},
      // Ends 15 m below its start: the end-to-end difference is a height,
      // whichever way the line runs.
      {"down a slope", {{0, 0, 110}, {6, 8, 104}, {12, 16, 95}}, std::sqrt(136.0) + std::sqrt(181.0), 20, 110, 95, 15,
       75, {0, 10, 20}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const pipeline::ProfileStats s = pipeline::profile_stats(c.pts);
    EXPECT_DOUBLE_EQ(s.total_dist_3d, c.total_3d);
    EXPECT_DOUBLE_EQ(s.cum_dist_2d, c.plan);
    EXPECT_DOUBLE_EQ(s.z_max, c.z_max);
    EXPECT_DOUBLE_EQ(s.z_min, c.z_min);
    EXPECT_DOUBLE_EQ(s.z_diff, c.z_max - c.z_min);
    EXPECT_DOUBLE_EQ(s.end_diff, c.end_diff);
    EXPECT_DOUBLE_EQ(s.gradient, c.gradient);
    EXPECT_EQ(s.distances_2d, c.distances);
    ASSERT_EQ(s.z_values.size(), c.pts.size());
    EXPECT_EQ(s.z_values.back(), c.pts.back().z);
  }
}

TEST(ProfileReport, CellsArePaddedInCodePointsAndNeverCut) {
  const std::vector<geo::XYZ> pts{{-1234567.891, 98765432.1, -0.004}, {12, 3, 4}};
  const auto lines = pipeline::line_report_lines("Tuyến", "01/02/2024 03:04:05", pts, pipeline::profile_stats(pts));
  ASSERT_EQ(lines.size(), 15u);
  // A value wider than its column keeps every character; -0.004 with two
  // decimals is written "-0.00", as the report's number rule gives.
  EXPECT_EQ(lines[13], "0     | 0.00               | -1234567.89  | 98765432.10  | -0.00     ");
  EXPECT_EQ(lines[11], "STT   | Khoảng cách (m)    | X (m)        | Y (m)        | Z (m)     ");
  EXPECT_EQ(base::code_point_count(lines[11]), 5 + 3 + 18 + 3 + 12 + 3 + 12 + 3 + 10u);
}

// The same line drawn from its east end runs down the ramp: the report gives
// the end-to-end difference as the same height, not a negative one.
TEST(Profile, ALineRunningDownhillReportsItsEndToEndDifferenceAsAHeight) {
  ModeRun run({}, local_line("Tuyến xuống", {{3.5, 0}, {0, 0}}), lattice(-3, 8, -3, 3, ramp), "line");
  pipeline::build_line_profile(*run.ctx);
  const std::vector<std::string> lines = base::split(report_of(run), "\r\n");
  ASSERT_GE(lines.size(), 17u) << report_of(run);
  EXPECT_EQ(lines[7], "- Chênh cao đầu cuối: 3.50 m");
  EXPECT_EQ(lines[13], "0     | 0.00               | 3.50         | 0.00         | 103.50    ");
  EXPECT_EQ(lines[16], "3     | 3.50               | 0.00         | 0.00         | 100.00    ");
}

// A 3.5 m line on the ramp: four points at 0.00, 1.17, 2.33 and 3.50.
TEST(Profile, ThreeAndAHalfMetresGiveFourPointsAndTheWholeReport) {
  ModeRun run({}, local_line("Tuyến thử", {{0, 0}, {3.5, 0}}), lattice(-3, 8, -3, 3, ramp), "line");
  pipeline::build_line_profile(*run.ctx);

  const std::string text = report_of(run);
  EXPECT_NE(text.substr(0, 3), "\xEF\xBB\xBF") << "no byte-order mark";
  ASSERT_GE(text.size(), 2u);
  EXPECT_NE(text.substr(text.size() - 2), "\r\n") << "no line break after the last row";
  EXPECT_EQ(base::replace_all(text, "\r\n", "").find('\n'), std::string::npos) << "every line break is CR LF";
  const std::vector<std::string> lines = base::split(text, "\r\n");
  const std::vector<std::string> expected = {
      "--- BÁO CÁO CHI TIẾT TUYẾN 3D: Tuyến thử ---",
      "",  // the date, checked below
      "",
      "I. THÔNG SỐ TỔNG QUÁT:",
      "- Chiều dài thực tế (3D): 4.95 m",
      "- Cao độ lớn nhất: 103.50 m",
      "- Cao độ nhỏ nhất: 100.00 m",
      "- Chênh cao đầu cuối: 3.50 m",
      "- Độ dốc trung bình: 100.00 %",
      "",
      "II. DỮ LIỆU CAO ĐỘ CHI TIẾT DỌC TUYẾN:",
      "STT   | Khoảng cách (m)    | X (m)        | Y (m)        | Z (m)     ",
      std::string(70, '-'),
      "0     | 0.00               | 0.00         | 0.00         | 100.00    ",
      "1     | 1.17               | 1.17         | 0.00         | 101.17    ",
      "2     | 2.33               | 2.33         | 0.00         | 102.33    ",
      "3     | 3.50               | 3.50         | 0.00         | 103.50    ",
  };
  ASSERT_EQ(lines.size(), expected.size()) << text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i == 1) {
      EXPECT_TRUE(std::regex_match(lines[i], std::regex("Ngày thực hiện: \\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d")))
          << lines[i];
    } else {
      EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
    }
  }

  EXPECT_EQ(run.items(), (std::vector<std::pair<std::string, std::string>>{
                             {"log", "--- Đang lấy mẫu trắc dọc cho 4 điểm ---"},
                             {"log", "--- Đã hoàn thành trích xuất trắc dọc tuyến ---"}}));
  const auto events = run.ui.events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().type, "info_box");
  EXPECT_EQ(events.back().title, "Hoàn thành");
  EXPECT_EQ(events.back().text, "Đã xuất báo cáo và bảng cao độ chi tiết!\nFile: " + kReport);
  EXPECT_TRUE(fs::exists(run.dir / kChart));
}

TEST(Profile, CoincidingVerticesGiveTwoPointsAndAGradientOfZero) {
  ModeRun run({}, local_line("Tuyến thử", {{2, 1}, {2, 1}}), lattice(-3, 8, -3, 3, ramp), "line");
  pipeline::build_line_profile(*run.ctx);
  const std::vector<std::string> lines = base::split(report_of(run), "\r\n");
  ASSERT_EQ(lines.size(), 15u);
  EXPECT_EQ(lines[4], "- Chiều dài thực tế (3D): 0.00 m");
  EXPECT_EQ(lines[8], "- Độ dốc trung bình: 0.00 %");
  EXPECT_EQ(lines[13], "0     | 0.00               | 2.00         | 1.00         | 102.00    ");
  EXPECT_EQ(lines[14], "1     | 0.00               | 2.00         | 1.00         | 102.00    ");
}

// The polylines of a line and of a parcel, read back together.
TEST(Profile, PolylineOnItsLayerAlongTheLineOrTheRing) {
  ModeRun line({}, local_line("Tuyến thử", {{0, 0}, {3.5, 0}}), lattice(-3, 8, -3, 8, ramp), "line");
  ModeRun parcel({}, local_polygon("Lô 1", {{0, 0}, {4, 0}, {4, 3}, {0, 3}}), lattice(-3, 8, -3, 8, ramp), "line");
  pipeline::build_line_profile(*line.ctx);
  pipeline::build_line_profile(*parcel.ctx);
  const auto dxf = read_back_all({line.save_drawing(), parcel.save_drawing()});

  const Json* layer = find_layer(dxf[0], kLayer);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->at("color").get<double>(), 4);
  const auto on_layer = entities_on(dxf[0], kLayer);
  ASSERT_EQ(on_layer.size(), 1u);
  EXPECT_EQ(on_layer[0]->at("type").get<std::string>(), "POLYLINE");
  EXPECT_TRUE(on_layer[0]->at("is_3d").get<bool>());
  EXPECT_EQ(on_layer[0]->at("color").get<double>(), 256);
  const auto pts = vertices(*on_layer[0]);
  ASSERT_EQ(pts.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    const double x = i < 3 ? 3.5 * i / 3 : 3.5;
    EXPECT_NEAR(pts[i].x, x, kDrawnTolerance);
    EXPECT_NEAR(pts[i].y, 0, kDrawnTolerance);
    EXPECT_NEAR(pts[i].z, 100 + x, kDrawnTolerance);
  }

  const auto ring = entities_on(dxf[1], kLayer);
  ASSERT_EQ(ring.size(), 1u);
  const auto rpts = vertices(*ring[0]);
  ASSERT_EQ(rpts.size(), 15u);  // 4 + 3 + 4 + 3 pieces and the closing vertex
  EXPECT_EQ(rpts.front().x, rpts.back().x);
  EXPECT_EQ(rpts.front().y, rpts.back().y);
  EXPECT_NE(report_of(parcel).find("14    | 14.00 "), std::string::npos);
}

TEST(ProfileChart, LineAndFillReadBackThroughGdal) {
  const auto wavy = [](double x, double) { return 120 + 6 * std::sin(x / 9.0); };
  ModeRun run({}, local_line("Đường lên đồi Ấp Bắc", {{0, 0}, {80, 0}}), lattice(-3, 83, -2, 2, wavy), "line");
  pipeline::build_line_profile(*run.ctx);
  const fs::path png = run.dir / kChart;
  fs::copy_file(png, kept_picture("profile_chart.png"), fs::copy_options::overwrite_existing);
  std::string err;
  const RasterImage img = read_image_with_gdal(png, &err);
  ASSERT_EQ(img.width, 1800) << err;
  ASSERT_EQ(img.height, 900);

  // The same chart drawn again tells where its data lie in the picture.
  std::vector<geo::XYZ> pts;
  for (int i = 0; i <= 80; ++i) {
    const double x = i;
    const double x0 = std::floor(x), z0 = wavy(x0, 0), z1 = wavy(x0 + 1, 0);
    pts.push_back({x, 0, z0 + (x - x0) * (z1 - z0)});
  }
  const pipeline::ProfileStats stats = pipeline::profile_stats(pts);
  const plot::ChartPicture pic = plot::draw_line_chart(pipeline::profile_chart("Đường lên đồi Ấp Bắc", stats));
  for (size_t i = 0; i < pts.size(); i += 4) {
    const int x = static_cast<int>(std::lround(pic.px(stats.distances_2d[i])));
    const int y = static_cast<int>(std::lround(pic.py(stats.z_values[i])));
    EXPECT_EQ(img.hex(x, y), "#d32f2f") << "point " << i;
  }
  // Between the line and 2 m below the lowest point, in a column between
  // grid lines: the fill, #ef5350 at 0.2 over white (give or take one step
  // of rounding), except where horizontal grid lines cross; white below.
  const auto is_fill = [](const std::string& hex) {
    const int want[3] = {0xef, 0x53, 0x50};
    for (int i = 0; i < 3; ++i) {
      if (std::abs(std::stoi(hex.substr(1 + 2 * i, 2), nullptr, 16) - (255 - 0.2 * (255 - want[i]))) > 1) return false;
    }
    return true;
  };
  const int x = static_cast<int>(std::lround(pic.px(41)));
  const int top = static_cast<int>(std::lround(pic.py(stats.z_values[41]))) + 8;
  const int bottom = static_cast<int>(std::lround(pic.py(stats.z_min - 2))) - 2;
  int filled = 0;
  for (int y = top; y < bottom; ++y) filled += is_fill(img.hex(x, y));
  EXPECT_GT(filled, (bottom - top) * 8 / 10);
  EXPECT_EQ(img.hex(x, bottom + 8), "#ffffff");
}

TEST(ProfileChart, AChartThatCannotBeSavedIsPassedOverInSilence) {
  ModeRun run({}, local_line("Tuyến thử", {{0, 0}, {3.5, 0}}), lattice(-3, 8, -3, 3, ramp), "line");
  // A folder holding a file takes the chart's name: the rename fails.
  fs::create_directory(run.dir / kChart);
  { std::ofstream(run.dir / kChart / "x.txt") << "x"; }
  pipeline::build_line_profile(*run.ctx);
  EXPECT_TRUE(fs::is_directory(run.dir / kChart));
  EXPECT_TRUE(fs::exists(run.dir / kReport));
  EXPECT_TRUE(run.texts("error").empty());
  EXPECT_EQ(run.ui.events().back().title, "Hoàn thành");
}

TEST(ProfileEnds, FailuresOfTheStepItself) {
  // Samples that cannot be triangulated: the build must end at once.
  ModeRun few({}, local_line("Tuyến thử", {{0, 0}, {3.5, 0}}), {{0, 0, 1}, {1, 1, 2}}, "line");
  try {
    pipeline::build_line_profile(*few.ctx);
    ADD_FAILURE() << "no stop";
  } catch (const pipeline::BuildStop& stop) {
    EXPECT_EQ(stop.kind, "error");
    EXPECT_EQ(stop.text.rfind("Lỗi nội suy cao độ: ", 0), 0u) << stop.text;
    EXPECT_NE(stop.text.find("ba điểm"), std::string::npos) << stop.text;
  }
  EXPECT_EQ(few.items(),
            (std::vector<std::pair<std::string, std::string>>{{"log", "--- Đang lấy mẫu trắc dọc cho 4 điểm ---"}}));
  EXPECT_FALSE(fs::exists(few.dir / kReport));

  // A point, or a line of one point, gives no line: a plain failure for the
  // build's outer handler.
  for (geo::KmlFeature f : {point("Cột", {kAnchorLon, kAnchorLat}), local_line("Cột", {{1, 0}})}) {
    ModeRun dot({}, f, lattice(-3, 8, -3, 3, ramp), "line");
    EXPECT_THROW(pipeline::build_line_profile(*dot.ctx), std::runtime_error)
        << (f.geometry.kind == geo::GeomKind::Point ? "a point" : "a line");
    EXPECT_TRUE(dot.items().empty());
  }

  // A report that cannot be written: the same.
  ModeRun blocked({}, local_line("Tuyến thử", {{0, 0}, {3.5, 0}}), lattice(-3, 8, -3, 3, ramp), "line");
  fs::create_directory(blocked.dir / kReport);
  { std::ofstream(blocked.dir / kReport / "x.txt") << "x"; }
  EXPECT_THROW(pipeline::build_line_profile(*blocked.ctx), std::runtime_error);
}

// Whole builds: how each end reaches the user and what stays on disk.
std::vector<std::string> files_in(const fs::path& dir) { return folder_files(dir); }

pipeline::BuildParams profile_build(const fs::path& folder, geo::KmlFeature f, const std::vector<geo::XYZ>& samples) {
  pipeline::BuildParams p = params_for({point("MOC_00", {kAnchorLon, kAnchorLat}), std::move(f)}, folder, {1}, "line");
  for (const geo::XYZ& s : samples) {
    p.lons.push_back(s.x + kAnchorLon);
    p.lats.push_back(s.y + kAnchorLat);
    p.alts.push_back(s.z);
  }
  return p;
}

TEST(ProfileBuild, FailedInterpolationEndsTheBuildWithItsErrorAndNoDrawing) {
  ScratchDir dir;
  BuildRun run({"4326", "V1"});
  run_build(run, profile_build(dir.path(), local_line("Tuyến thử", {{0, 0}, {3.5, 0}}),
                               {{0, 0, 1}, {1, 1, 2}, {2, 2, 3}}));  // all on one line
  ASSERT_FALSE(run.items.empty());
  EXPECT_EQ(run.items.back().first, "error");
  EXPECT_EQ(run.items.back().second.rfind("Lỗi nội suy cao độ: ", 0), 0u) << run.items.back().second;
  EXPECT_TRUE(run.texts("done").empty()) << "no final item after this error";
  EXPECT_TRUE(files_in(dir.path()).empty());
}

TEST(ProfileBuild, AReportThatCannotBeWrittenEndsThroughTheOuterHandler) {
  ScratchDir dir;
  fs::create_directory(dir / kReport);
  { std::ofstream(dir / kReport / "x.txt") << "x"; }
  BuildRun run({"4326", "V1"});
  run_build(run, profile_build(dir.path(), local_line("Tuyến thử", {{0, 0}, {3.5, 0}}), lattice(-3, 8, -3, 3, ramp)));
  // The build's failure item ends it; no drawing is saved.
  ASSERT_FALSE(run.items.empty());
  EXPECT_EQ(run.items.back().first, "error");
  EXPECT_EQ(run.items.back().second.rfind("Lỗi luồng phụ: ", 0), 0u) << run.items.back().second;
  EXPECT_NE(run.items.back().second.find(kReport), std::string::npos) << run.items.back().second;
  EXPECT_TRUE(run.texts("done").empty());
  EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{kReport}) << "no drawing saved";
}

}  // namespace
}  // namespace rc::test
